// Labels and pictures: colours, transparency, alignment, pictures from bytes stretched or at
// natural size, pictures prepared ahead, and clicks.

#include <gtest/gtest.h>

#include "../decode/fixture_writers.h"
#include "../png_fixture.h"
#include "controls_fixture.h"
#include "platform/image.h"

namespace platform::testing {
namespace {

// Pure colours in the 0xRRGGBB form that PixelOf results are compared against.
constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00;

class StaticTest : public ControlsTest {
 protected:
  // Every pixel of a control's rectangle that differs from the colour, counted.
  int CountNot(Hwnd control, uint32_t colour) {
    // The loops take the client rectangle's right and bottom as its width and height, since they
    // start at 0.
    Rect r = GetClientRect(control);
    int n = 0;
    for (int y = 0; y < r.bottom; ++y) {
      for (int x = 0; x < r.right; ++x) n += PixelOf(control, x, y) != colour;
    }
    return n;
  }
  // The leftmost column holding a pixel other than the colour; -1 when none.
  int FirstInkColumn(Hwnd control, uint32_t background) {
    Rect r = GetClientRect(control);
    for (int x = 0; x < r.right; ++x) {
      for (int y = 0; y < r.bottom; ++y) {
        if (PixelOf(control, x, y) != background) return x;
      }
    }
    return -1;
  }
  // Rows are the outer loop here, so the result is the topmost row holding ink; -1 when the whole
  // client area is background.
  int FirstInkRow(Hwnd control, uint32_t background) {
    Rect r = GetClientRect(control);
    for (int y = 0; y < r.bottom; ++y) {
      for (int x = 0; x < r.right; ++x) {
        if (PixelOf(control, x, y) != background) return y;
      }
    }
    return -1;
  }
};

TEST_F(StaticTest, OpaqueLabelFillsWithTheParentsBrushAndTransparentDrawsOnlyText) {
  Hbrush white = CreateSolidBrush(Rgb(255, 255, 255));
  Parent().brush = white;
  Parent().text = Rgb(0, 0, 0);
  Hwnd opaque = Make(kStaticClass, "Loading", SS_CENTER | SS_CENTERIMAGE, {10, 10, 194, 34});
  Hwnd clear =
      Make(kStaticClass, "Page", SS_LEFT | SS_CENTERIMAGE, {10, 50, 114, 74}, WS_EX_TRANSPARENT);
  RunUntilIdle();
  // The opaque label fills with the white brush the parent answers. The transparent one keeps the
  // parent's colour at 1,1, yet more than 10 of its pixels differ, which shows its text was drawn.
  EXPECT_EQ(PixelOf(opaque, 1, 1), 0xFFFFFFu);
  EXPECT_EQ(PixelOf(clear, 1, 1), Rgb24(kParentColor)) << "the parent shows through";
  EXPECT_GT(CountNot(clear, Rgb24(kParentColor)), 10) << "the text is drawn";

  // A transparent label answered with the null brush is transparent too.
  Parent().brush = Hbrush(GetStockObject(StockObject::NullBrush));
  // With a null brush and the parent marked transparent, even a label without WS_EX_TRANSPARENT
  // paints nothing over the parent; its empty text adds no ink, so the count is 0.
  Parent().transparent = true;
  Hwnd hooked = Make(kStaticClass, "", SS_LEFT, {10, 80, 114, 104});
  RunUntilIdle();
  EXPECT_EQ(CountNot(hooked, Rgb24(kParentColor)), 0);
  Parent().brush = 0;
}

TEST_F(StaticTest, TransparentLabelLeavesNoOldTextBehind) {
  Hwnd label = Make(kStaticClass, "WWWWWWWWWW", SS_LEFT | SS_CENTERIMAGE, {10, 50, 150, 74},
                    WS_EX_TRANSPARENT);
  RunUntilIdle();
  int wide = CountNot(label, Rgb24(kParentColor));
  SetWindowText(label, "i");
  RunUntilIdle();
  int narrow = CountNot(label, Rgb24(kParentColor));
  EXPECT_GT(narrow, 0);
  // The single "i" must leave less than a quarter of the ink of ten W's; if the old text stayed
  // behind, the narrow count would come close to the wide one.
  EXPECT_LT(narrow * 4, wide);
  SetWindowText(label, "");
  RunUntilIdle();
  EXPECT_EQ(CountNot(label, Rgb24(kParentColor)), 0);

  // The same text again changes nothing shown and repaints nothing; another one repaints
  // the label and what lies beneath it.
  SetWindowText(label, "i");
  // Painting the first "i" clears every pending update, so setting the same text again must mark
  // nothing dirty on the label or its parent, while "j" must mark both.
  RunUntilIdle();
  Rect update;
  SetWindowText(label, "i");
  EXPECT_FALSE(GetUpdateRect(label, &update));
  EXPECT_FALSE(GetUpdateRect(GetParent(label), &update));
  SetWindowText(label, "j");
  EXPECT_TRUE(GetUpdateRect(label, &update));
  EXPECT_TRUE(GetUpdateRect(GetParent(label), &update));
}

TEST_F(StaticTest, AlignmentAndWrapping) {
  Hbrush white = CreateSolidBrush(Rgb(255, 255, 255));
  Parent().brush = white;
  // The background is white because the parent answers every label with the white brush.
  const uint32_t bg = 0xFFFFFF;
  Hwnd left = Make(kStaticClass, "ab", SS_LEFT | SS_CENTERIMAGE, {10, 10, 110, 60});
  Hwnd centre = Make(kStaticClass, "ab", SS_CENTER | SS_CENTERIMAGE, {10, 70, 110, 120});
  Hwnd top = Make(kStaticClass, "ab", SS_LEFT, {120, 10, 220, 60});
  Hwnd wrapped = Make(kStaticClass, "word word word word word word", SS_LEFT, {120, 70, 180, 200});
  RunUntilIdle();
  EXPECT_LE(FirstInkColumn(left, bg), 2);
  // Each label is 100 by 50, so centred "ab" starts well past column 35, while the left-aligned
  // one starts within 2 pixels of its edge.
  EXPECT_GT(FirstInkColumn(centre, bg), 35);
  EXPECT_GT(FirstInkRow(left, bg), 12) << "one line, centred vertically";
  EXPECT_LE(FirstInkRow(top, bg), 5) << "from the top";
  // Wrapped: ink on several lines.
  int rowsWithInk = 0;
  // The wrapped label is 60 wide; this counts the rows in its top 130 that hold any ink, and more
  // than 24 such rows means the text was broken over several lines.
  for (int y = 0; y < 130; ++y) {
    bool ink = false;
    for (int x = 0; x < 60 && !ink; ++x) ink = PixelOf(wrapped, x, y) != bg;
    rowsWithInk += ink;
  }
  EXPECT_GT(rowsWithInk, 3 * 8);
  Parent().brush = 0;
}

TEST_F(StaticTest, PictureStretchedOrAtNaturalSize) {
  // Two columns, red and blue, over one green row: 2 x 2 pixels.
  std::string bmp = BmpBytes(2, 2, {kRed, kBlue, kGreen, kGreen});
  Hwnd stretched = Make(kStaticClass, "", SS_BITMAP | SS_REALSIZECONTROL, {10, 10, 50, 30});
  Hwnd natural = Make(kStaticClass, "", SS_BITMAP, {60, 10, 100, 30});
  EXPECT_TRUE(SetPictureFromBytes(stretched, bmp));
  EXPECT_TRUE(SetPictureFromBytes(natural, bmp));
  RunUntilIdle();
  // Stretched to 40 x 20: each source pixel covers 20 x 10.
  EXPECT_EQ(PixelOf(stretched, 5, 2), kRed);
  // Column 35 falls in the second source column (20 to 39) and row 17 in the second source row (10
  // to 19).
  EXPECT_EQ(PixelOf(stretched, 35, 2), kBlue);
  EXPECT_EQ(PixelOf(stretched, 5, 17), kGreen);
  EXPECT_EQ(PixelOf(stretched, 35, 17), kGreen);
  // Natural size at the top-left, the rest the static background.
  EXPECT_EQ(PixelOf(natural, 0, 0), kRed);
  EXPECT_EQ(PixelOf(natural, 1, 0), kBlue);
  EXPECT_EQ(PixelOf(natural, 0, 1), kGreen);
  // The image is only 2 by 2 here, so 20,10 is outside it and shows the COLOR_BTNFACE background.
  EXPECT_EQ(PixelOf(natural, 20, 10), Rgb24(GetSysColor(COLOR_BTNFACE)));
}

TEST_F(StaticTest, AStretchedPictureIsPreparedAgainForANewSize) {
  std::string bmp = BmpBytes(2, 2, {kRed, kBlue, kGreen, kGreen});
  Hwnd stretched = Make(kStaticClass, "", SS_BITMAP | SS_REALSIZECONTROL, {10, 10, 50, 30});
  ASSERT_TRUE(SetPictureFromBytes(stretched, bmp));
  // The control grows to 80 by 40, so each source pixel now covers 40 by 20.
  MoveWindow(stretched, 10, 10, 80, 40);
  RunUntilIdle();
  float width = 0, height = 0;
  // The image the control holds must itself be 80 by 40, so it was made again for the new size
  // rather than only scaled when painted.
  ASSERT_EQ(GetImageDimension(Himage(Send(stretched, STM_GETIMAGE)), &width, &height), Ok);
  EXPECT_EQ(width, 80);
  EXPECT_EQ(height, 40);
  EXPECT_EQ(PixelOf(stretched, 5, 5), kRed);
  EXPECT_EQ(PixelOf(stretched, 75, 5), kBlue);
  EXPECT_EQ(PixelOf(stretched, 75, 35), kGreen);
}

TEST_F(StaticTest, PictureFromBytesThatGiveNoPictureDropsTheOldOne) {
  const std::string good = BmpBytes(1, 1, {kRed});
  // The cut-short case is the first 30 bytes of the valid one-pixel bitmap.
  const std::pair<const char*, std::string> bad[] = {
      {"empty", ""},
      {"shorter than 8 bytes", "BM\x01\x02"},
      {"unknown kind", "not a picture at all"},
      {"a bitmap cut short", good.substr(0, 30)},
  };
  Hwnd picture = Make(kStaticClass, "", SS_BITMAP | SS_REALSIZECONTROL, {10, 10, 50, 30});
  for (const auto& [name, bytes] : bad) {
    SCOPED_TRACE(name);
    // Each pass loads the good red picture again first, so every failure is seen dropping a
    // picture that was shown.
    ASSERT_TRUE(SetPictureFromBytes(picture, good));
    RunUntilIdle();
    ASSERT_EQ(PixelOf(picture, 20, 10), kRed);
    EXPECT_FALSE(SetPictureFromBytes(picture, bytes));
    RunUntilIdle();
    // After the failure the control holds no image and paints the COLOR_BTNFACE background where
    // the red was.
    EXPECT_EQ(Send(picture, STM_GETIMAGE), 0);
    EXPECT_EQ(PixelOf(picture, 20, 10), Rgb24(GetSysColor(COLOR_BTNFACE)));
  }
}

// Pictures with detail in every pixel, so that any difference in how they are scaled shows.
std::string PatternJpeg(int width, int height) {
  decode_fixtures::JpegPicture picture;
  picture.width = width;
  picture.height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Three samples per pixel, each masked to a byte from x and y, so neighbouring pixels differ
      // and any change in scaling shows in the compared pixels.
      picture.samples += char((x * 7 + y * 3) & 0xFF);
      picture.samples += char((x * y) & 0xFF);
      picture.samples += char(((x ^ y) * 5) & 0xFF);
    }
  }
  return decode_fixtures::WriteJpeg(picture);
}

std::string PatternPng(int width, int height) {
  std::vector<Rgba> pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      pixels.push_back(
          {uint8_t(x * 11), uint8_t(y * 13), uint8_t(x * y), uint8_t(x * 255 / width)});
    }
  }
  return EncodePng(width, height, pixels);
}

TEST_F(StaticTest, APicturePreparedAheadShowsTheSamePixelsAsItsBytes) {
  const Rect area{0, 0, 147, 104};
  const std::pair<const char*, std::string> pictures[] = {
      {"a thumbnail made a little smaller", PatternJpeg(160, 120)},
      {"a photograph decoded reduced, then scaled", PatternJpeg(640, 480)},
      {"half-transparent, scaled down", PatternPng(300, 200)},
      {"half-transparent, scaled up", PatternPng(50, 40)},
      {"already the area's size", PatternPng(147, 104)},
  };
  // Both controls are 147 by 104, the area's size, one loaded from the bytes and one from pixels
  // prepared ahead.
  Hwnd fromBytes =
      Make(kStaticClass, "", SS_BITMAP | SS_REALSIZECONTROL, {10, 10, 10 + area.right, 114});
  Hwnd prepared =
      Make(kStaticClass, "", SS_BITMAP | SS_REALSIZECONTROL, {170, 10, 170 + area.right, 114});
  for (const auto& [name, bytes] : pictures) {
    SCOPED_TRACE(name);
    // The prepared pixels must come out at exactly the area's size whether the source is larger
    // (640 by 480), smaller (50 by 40) or already equal.
    std::optional<Pixels> pixels = PreparePicture(bytes, {area.right, area.bottom});
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->width, area.right);
    EXPECT_EQ(pixels->height, area.bottom);
    ASSERT_TRUE(SetPictureFromBytes(fromBytes, bytes));
    ASSERT_TRUE(SetPicturePixels(prepared, std::move(*pixels)));
    RunUntilIdle();
    int differing = 0;
    for (int y = 0; y < area.bottom; ++y) {
      for (int x = 0; x < area.right; ++x) {
        differing += PixelOf(fromBytes, x, y) != PixelOf(prepared, x, y);
      }
    }
    // A single pixel that differs between the two controls fails the case.
    EXPECT_EQ(differing, 0);
  }
}

TEST_F(StaticTest, NoPicturePreparedFromBytesThatDoNotDecodeAndNoneShownFromNoPixels) {
  EXPECT_FALSE(PreparePicture("not a picture at all", {147, 104}));
  // The first 200 bytes of a valid JPEG also give no picture.
  EXPECT_FALSE(PreparePicture(PatternJpeg(160, 120).substr(0, 200), {147, 104}));
  Hwnd picture = Make(kStaticClass, "", SS_BITMAP | SS_REALSIZECONTROL, {10, 10, 50, 30});
  // A one-pixel red bitmap prepared at 40 by 20, the control's size, is shown before the empty
  // pixels are tried.
  ASSERT_TRUE(SetPicturePixels(picture, *PreparePicture(BmpBytes(1, 1, {kRed}), {40, 20})));
  RunUntilIdle();
  ASSERT_EQ(PixelOf(picture, 20, 10), kRed);
  // An empty Pixels value is refused and, like bytes that do not decode, drops the picture already
  // shown.
  EXPECT_FALSE(SetPicturePixels(picture, Pixels{}));
  RunUntilIdle();
  EXPECT_EQ(Send(picture, STM_GETIMAGE), 0);
  EXPECT_EQ(PixelOf(picture, 20, 10), Rgb24(GetSysColor(COLOR_BTNFACE)));
}

TEST_F(StaticTest, ClicksGoToTheParentUnlessNotify) {
  Hwnd quiet = Make(kStaticClass, "quiet", SS_LEFT, {10, 10, 110, 30});
  Hwnd notify = Make(kStaticClass, "notify", SS_LEFT | SS_NOTIFY, {10, 40, 110, 60});
  RunUntilIdle();
  // Without SS_NOTIFY the label is not hit by the pointer, so WindowFromPoint answers the parent
  // and a click on it reports nothing, while the notifying label reports exactly one STN_CLICKED.
  EXPECT_EQ(WindowFromPoint(Middle(quiet)), window) << "the mouse passes through";
  EXPECT_EQ(WindowFromPoint(Middle(notify)), notify);
  screen->Click(Middle(notify));
  screen->Click(Middle(quiet));
  RunUntilIdle();
  EXPECT_EQ(CodesFrom(notify), std::vector<int>{STN_CLICKED});
  EXPECT_TRUE(CodesFrom(quiet).empty());
}

}  // namespace
}  // namespace platform::testing
