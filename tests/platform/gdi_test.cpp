// Drawing: memory DCs and bitmaps, fills and brushes, block copies, and GBK text through
// pango, read back pixel by pixel from memory bitmaps.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "headless_fixture.h"
#include "platform/text_layouts.h"

namespace platform::testing {
namespace {

// A memory DC with a white bitmap of its own.
class Canvas {
 public:
  Canvas(int width, int height) : width_(width), height_(height) {
    dc_ = CreateCompatibleDC(0);
    bitmap_ = CreateCompatibleBitmap(dc_, width, height);
    old_ = SelectObject(dc_, bitmap_);
    FillRect(dc_, {0, 0, width, height}, GetStockObject(StockObject::WhiteBrush));
  }
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  Hdc dc() const { return dc_; }
  Hbitmap bitmap() const { return bitmap_; }

  // Bounding box of the pixels that are not white; empty when there are none.
  Rect Ink() const {
    Rect box{width_, height_, 0, 0};
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        if (GetPixel(dc_, x, y) == Rgb(255, 255, 255)) continue;
        box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
               std::max(box.bottom, y + 1)};
      }
    }
    return box.Empty() ? Rect{} : box;
  }
  int CountOf(Color c) const {
    int n = 0;
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) n += GetPixel(dc_, x, y) == c;
    }
    return n;
  }

 private:
  int width_, height_;
  Hdc dc_ = 0;
  Hbitmap bitmap_ = 0;
  Hgdiobj old_ = 0;
};

// Every test here draws on memory bitmaps, which need no display; the window system still
// runs so the calls are made as the program makes them.
using GdiTest = HeadlessTest;

TEST_F(GdiTest, ABitmapLivesInOneMemoryDcAtATime) {
  Hdc a = CreateCompatibleDC(0);
  Hdc b = CreateCompatibleDC(0);
  Hbitmap bitmap = CreateCompatibleBitmap(a, 8, 4);
  EXPECT_EQ(GetBitmapSize(bitmap), (Size{8, 4}));
  Hgdiobj stock = SelectObject(a, bitmap);
  EXPECT_NE(stock, Hgdiobj(0));
  EXPECT_EQ(SelectObject(b, bitmap), Hgdiobj(0));  // already in a
  EXPECT_FALSE(DeleteObject(bitmap));              // still selected
  EXPECT_EQ(SelectObject(a, stock), bitmap);
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_FALSE(DeleteObject(bitmap));
  EXPECT_EQ(SelectObject(a, bitmap), Hgdiobj(0));
  EXPECT_TRUE(DeleteObject(GetStockObject(StockObject::NullBrush)));  // stock: kept
  EXPECT_NE(GetStockObject(StockObject::NullBrush), Hgdiobj(0));
  EXPECT_TRUE(DeleteDC(a));
  EXPECT_TRUE(DeleteDC(b));
  EXPECT_FALSE(DeleteDC(a));
  EXPECT_EQ(CreateCompatibleBitmap(0, 0, 5), Hbitmap(0));
  EXPECT_EQ(CreateCompatibleBitmap(0, 40000, 40000), Hbitmap(0));
}

TEST_F(GdiTest, FillsTakeSolidSystemAndNullBrushes) {
  Canvas canvas(10, 10);
  FillRect(canvas.dc(), {0, 0, 5, 10}, GetSysColorBrush(COLOR_BTNFACE));
  EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE), Hbrush(16));
  Hbrush red = CreateSolidBrush(Rgb(255, 0, 0));
  FillRect(canvas.dc(), {5, 0, 10, 10}, red);
  FillRect(canvas.dc(), {0, 0, 10, 10}, GetStockObject(StockObject::NullBrush));
  EXPECT_EQ(GetPixel(canvas.dc(), 2, 2), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(GetPixel(canvas.dc(), 7, 7), Rgb(255, 0, 0));
  EXPECT_EQ(GetPixel(canvas.dc(), 10, 0), CLR_INVALID);
  EXPECT_EQ(GetPixel(canvas.dc(), -1, 0), CLR_INVALID);
  FrameRect(canvas.dc(), {2, 2, 8, 8}, red);
  EXPECT_EQ(GetPixel(canvas.dc(), 2, 4), Rgb(255, 0, 0));
  EXPECT_EQ(GetPixel(canvas.dc(), 3, 4), GetSysColor(COLOR_BTNFACE));
  DeleteObject(red);
}

TEST_F(GdiTest, BlockCopiesMovePixelsAsTheyAre) {
  Canvas from(4, 4), to(8, 8);
  Hbrush blue = CreateSolidBrush(Rgb(0, 0, 255));
  FillRect(from.dc(), {2, 2, 4, 4}, blue);
  DeleteObject(blue);
  EXPECT_TRUE(BitBlt(to.dc(), 4, 4, 4, 4, from.dc(), 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(to.dc(), 5, 5), Rgb(255, 255, 255));
  EXPECT_EQ(GetPixel(to.dc(), 6, 6), Rgb(0, 0, 255));
  EXPECT_EQ(GetPixel(to.dc(), 3, 3), Rgb(255, 255, 255));
  EXPECT_FALSE(BitBlt(to.dc(), 0, 0, 4, 4, from.dc(), 0, 0, 0x00EE0086));  // only SRCCOPY

  // Stretched: the blue quarter becomes the blue half.
  EXPECT_TRUE(StretchBlt(to.dc(), 0, 0, 8, 8, from.dc(), 0, 0, 4, 4, SRCCOPY));
  EXPECT_EQ(GetPixel(to.dc(), 6, 6), Rgb(0, 0, 255));
  EXPECT_EQ(GetPixel(to.dc(), 1, 1), Rgb(255, 255, 255));

  // Within one bitmap, overlapping areas copy as a snapshot.
  BitBlt(to.dc(), 1, 1, 7, 7, to.dc(), 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(to.dc(), 7, 7), Rgb(0, 0, 255));
}

constexpr const char* kYaHei = "\xce\xa2\xc8\xed\xd1\xc5\xba\xda";  // "微软雅黑" in GBK

TEST_F(GdiTest, TextIsPlacedAsTheFormatAsks) {
  Hfont font = CreateFont({kYaHei, -16, 400, 134});
  struct Case {
    const char* name;
    uint32_t format;
    // Where the ink's centre may lie, as fractions of the 200 x 60 rectangle.
    double minX, maxX, minY, maxY;
  };
  const Case cases[] = {
      {"left, vertically centred", DT_LEFT | DT_SINGLELINE | DT_VCENTER, 0.0, 0.25, 0.35, 0.65},
      {"centred both ways", DT_CENTER | DT_SINGLELINE | DT_VCENTER, 0.4, 0.6, 0.35, 0.65},
      {"right, at the bottom", DT_RIGHT | DT_SINGLELINE | DT_BOTTOM, 0.75, 1.0, 0.6, 1.0},
      {"from the top", DT_LEFT, 0.0, 0.25, 0.0, 0.35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(200, 60);
    SelectObject(canvas.dc(), font);
    SetBkMode(canvas.dc(), BkMode::Transparent);
    Rect r{0, 0, 200, 60};
    DrawText(canvas.dc(), "Hi \xd6\xd0\xce\xc4", &r, c.format);  // "Hi 中文"
    Rect ink = canvas.Ink();
    ASSERT_FALSE(ink.Empty());
    double cx = (ink.left + ink.right) / 2.0 / 200, cy = (ink.top + ink.bottom) / 2.0 / 60;
    EXPECT_GE(cx, c.minX);
    EXPECT_LE(cx, c.maxX);
    EXPECT_GE(cy, c.minY);
    EXPECT_LE(cy, c.maxY);
  }
  DeleteObject(font);
}

TEST_F(GdiTest, WordBreakWrapsFromTheTopAndClipsToTheRectangle) {
  Hfont font = CreateFont({kYaHei, -12, 400, 134});
  Canvas canvas(120, 200);
  SelectObject(canvas.dc(), font);
  // "视频内容经过第三方严格审核过滤" (15 characters): too wide for 60 pixels.
  const char* text =
      "\xca\xd3\xc6\xb5\xc4\xda\xc8\xdd\xbe\xad\xb9\xfd\xb5\xda\xc8\xfd\xb7\xbd\xd1\xcf\xb8\xf1"
      "\xc9\xf3\xba\xcb\xb9\xfd\xc2\xcb";
  Rect measure{10, 10, 70, 10};
  int height = DrawText(canvas.dc(), text, &measure, DT_WORDBREAK | DT_CALCRECT);
  TextMetrics tm = GetTextMetrics(canvas.dc());
  EXPECT_GE(tm.height, 12);
  EXPECT_LE(tm.height, 24);
  EXPECT_GE(height, 3 * tm.height);
  EXPECT_LE(measure.right, 70);
  EXPECT_EQ(measure.bottom, 10 + height);
  EXPECT_TRUE(canvas.Ink().Empty());  // measuring draws nothing

  Rect box{10, 10, 70, 40};
  DrawText(canvas.dc(), text, &box, DT_WORDBREAK);
  Rect ink = canvas.Ink();
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.right, 70);
  EXPECT_LE(ink.top, 10 + tm.height / 2);
  EXPECT_LE(ink.bottom, 40);           // cut at the rectangle
  EXPECT_GT(ink.Height(), tm.height);  // more than one line shows
  DeleteObject(font);
}

TEST_F(GdiTest, PrefixesUnderlineTheMnemonicUnlessTurnedOff) {
  auto inkOf = [](const char* text, uint32_t format) {
    Canvas canvas(100, 40);
    Rect r{0, 0, 100, 40};
    SetBkMode(canvas.dc(), BkMode::Transparent);
    DrawText(canvas.dc(), text, &r, format | DT_SINGLELINE);
    return canvas.Ink();
  };
  Rect plain = inkOf("A", 0), marked = inkOf("&A", 0), literal = inkOf("&A", DT_NOPREFIX);
  Rect doubled = inkOf("&&", 0), amp = inkOf("&", DT_NOPREFIX);
  EXPECT_EQ(marked.left, plain.left);
  EXPECT_GT(marked.bottom, plain.bottom);     // the underline sits below the letter
  EXPECT_GT(literal.Width(), plain.Width());  // the "&" shows
  EXPECT_EQ(doubled, amp);
}

TEST_F(GdiTest, OpaqueTextFillsItsBackgroundTransparentTextDoesNot) {
  for (BkMode mode : {BkMode::Opaque, BkMode::Transparent}) {
    Canvas canvas(100, 30);
    SetBkMode(canvas.dc(), mode);
    SetBkColor(canvas.dc(), Rgb(0, 0, 255));
    SetTextColor(canvas.dc(), Rgb(255, 0, 0));
    Rect r{0, 0, 100, 30};
    DrawText(canvas.dc(), "mmm", &r, DT_SINGLELINE | DT_VCENTER);
    EXPECT_EQ(canvas.CountOf(Rgb(0, 0, 255)) > 0, mode == BkMode::Opaque);
    EXPECT_GT(canvas.CountOf(Rgb(255, 0, 0)), 0);
    EXPECT_EQ(GetTextColor(canvas.dc()), Rgb(255, 0, 0));
  }
}

TEST_F(GdiTest, FontsFollowHeightAndWeight) {
  auto inkOf = [](int height, int weight) {
    Hfont font = CreateFont({kYaHei, height, weight, 134});
    Canvas canvas(200, 80);
    SelectObject(canvas.dc(), font);
    SetBkMode(canvas.dc(), BkMode::Transparent);
    TextOut(canvas.dc(), 0, 0, "\xd6\xd0\xce\xc4");  // "中文"
    Size extent = GetTextExtent(canvas.dc(), "\xd6\xd0\xce\xc4");
    Rect ink = canvas.Ink();
    int dark = 200 * 80 - canvas.CountOf(Rgb(255, 255, 255));
    SelectObject(canvas.dc(), GetStockObject(StockObject::DefaultGuiFont));
    DeleteObject(font);
    return std::tuple{ink, extent, dark};
  };
  auto [small, smallExtent, smallInk] = inkOf(-12, 400);
  auto [large, largeExtent, largeInk] = inkOf(-24, 400);
  auto [bold, boldExtent, boldInk] = inkOf(-24, 700);
  // Two CJK characters are about two ems wide.
  EXPECT_NEAR(smallExtent.width, 24, 4);
  EXPECT_NEAR(largeExtent.width, 48, 8);
  EXPECT_GT(large.Height(), small.Height() * 3 / 2);
  EXPECT_GT(boldInk, largeInk);
  EXPECT_GT(largeInk, smallInk);
}

// A laid-out text is kept and drawn again while its text, font, width and flags stay the
// same; a change to any one of them must lay the text out anew, never reuse a layout kept
// for another.
TEST_F(GdiTest, KeptLayoutsFollowTheirTextFontWidthAndFlags) {
  const Hfont small = CreateFont({kYaHei, -12, 400, 134});
  const Hfont large = CreateFont({kYaHei, -20, 700, 134});
  // "视频内容经过第三方严格审核过滤" and "中".
  const char* wide =
      "\xca\xd3\xc6\xb5\xc4\xda\xc8\xdd\xbe\xad\xb9\xfd\xb5\xda\xc8\xfd\xb7\xbd\xd1\xcf\xb8\xf1"
      "\xc9\xf3\xba\xcb\xb9\xfd\xc2\xcb";
  const char* one = "\xd6\xd0";
  struct Case {
    const char* what;
    Hfont font;
    const char* text;
    int width;
    uint32_t format;
  };
  const Case cases[] = {
      {"wrapped narrow", small, wide, 60, DT_WORDBREAK},
      {"wrapped wide", small, wide, 200, DT_WORDBREAK},
      {"wrapped in another font", large, wide, 60, DT_WORDBREAK},
      {"wrapped and centred", small, wide, 200, DT_WORDBREAK | DT_CENTER},
      {"one line", small, wide, 60, DT_SINGLELINE},
      {"one line cut with an ellipsis", small, wide, 60, DT_SINGLELINE | DT_END_ELLIPSIS},
      {"a mnemonic", small, "&Ab", 200, DT_SINGLELINE},
      {"no mnemonic", small, "&Ab", 200, DT_SINGLELINE | DT_NOPREFIX},
      {"another text", small, one, 60, DT_WORDBREAK},
  };
  auto draw = [](const Case& c) {
    Canvas canvas(220, 90);
    SelectObject(canvas.dc(), c.font);
    SetBkMode(canvas.dc(), BkMode::Transparent);
    Rect r{0, 0, c.width, 90};
    DrawText(canvas.dc(), c.text, &r, c.format);
    std::vector<Color> pixels;
    for (int y = 0; y < 90; ++y) {
      for (int x = 0; x < 220; ++x) pixels.push_back(GetPixel(canvas.dc(), x, y));
    }
    SelectObject(canvas.dc(), GetStockObject(StockObject::DefaultGuiFont));
    return pixels;
  };
  // Each alone with nothing kept, then all of them twice in turn with every layout kept.
  std::vector<std::vector<Color>> alone;
  for (const Case& c : cases) {
    internal::ForgetLaidOutTexts();
    alone.push_back(draw(c));
  }
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < std::size(cases); ++i) {
      EXPECT_TRUE(draw(cases[i]) == alone[i]) << cases[i].what << ", round " << round;
    }
  }
  EXPECT_EQ(internal::KeptLayoutCount(), std::size(cases));
  DeleteObject(small);
  DeleteObject(large);
}

TEST_F(GdiTest, KeptLayoutsAreBounded) {
  const Hdc dc = CreateCompatibleDC(0);
  const Size first = GetTextExtent(dc, "text 0");
  for (size_t i = 1; i < internal::kKeptLayouts + 20; ++i)
    GetTextExtent(dc, "text " + std::to_string(i));
  EXPECT_EQ(internal::KeptLayoutCount(), internal::kKeptLayouts);
  // The first one went first, and comes back the same.
  EXPECT_EQ(GetTextExtent(dc, "text 0"), first);
  // A text too long to keep is measured like any other and not kept.
  const std::string longText(internal::kLongestKeptText + 1, 'm');
  EXPECT_GT(GetTextExtent(dc, longText).width, GetTextExtent(dc, "mmmm").width * 100);
  EXPECT_EQ(internal::KeptLayoutCount(), internal::kKeptLayouts);
  DeleteDC(dc);
}

TEST_F(GdiTest, BadDcsAndObjectsDoNothing) {
  Hdc gone = CreateCompatibleDC(0);
  DeleteDC(gone);
  Rect r{0, 0, 10, 10};
  for (Hdc bad : {Hdc(0), gone}) {
    EXPECT_FALSE(FillRect(bad, r, GetStockObject(StockObject::WhiteBrush)));
    EXPECT_EQ(DrawText(bad, "x", &r, 0), 0);
    EXPECT_FALSE(TextOut(bad, 0, 0, "x"));
    EXPECT_EQ(GetPixel(bad, 0, 0), CLR_INVALID);
    EXPECT_EQ(SelectObject(bad, GetStockObject(StockObject::WhiteBrush)), Hgdiobj(0));
    EXPECT_FALSE(BitBlt(bad, 0, 0, 1, 1, bad, 0, 0, SRCCOPY));
    EXPECT_EQ(GetTextMetrics(bad).height, 0);
  }
  Canvas canvas(4, 4);
  EXPECT_EQ(SelectObject(canvas.dc(), 0xABCDEF), Hgdiobj(0));
  EXPECT_FALSE(DeleteObject(0xABCDEF));
}

TEST_F(GdiTest, AWindowDcReadsBackWhatTheScreenShows) {
  Hwnd top = TopLevel({0, 0, 50, 50}, kPlainClass);
  RunUntilIdle();
  Hdc dc = GetDC(top);
  EXPECT_EQ(GetPixel(dc, 10, 10), GetSysColor(COLOR_WINDOW));
  EXPECT_TRUE(SetPixel(dc, 10, 10, Rgb(1, 2, 3)));
  EXPECT_EQ(GetPixel(dc, 10, 10), Rgb(1, 2, 3));
  EXPECT_EQ(GetPixel(dc, 50, 10), CLR_INVALID);
  ReleaseDC(top, dc);
  RunUntilIdle();
  EXPECT_EQ(ScreenPixel(top, {10, 10}), 0x010203u);
  // A DC of a window that went away draws nothing and is still released.
  Hdc stale = GetDC(top);
  DestroyWindow(top);
  EXPECT_FALSE(FillRect(stale, {0, 0, 5, 5}, GetStockObject(StockObject::WhiteBrush)));
  EXPECT_TRUE(ReleaseDC(top, stale));
}

}  // namespace
}  // namespace platform::testing
