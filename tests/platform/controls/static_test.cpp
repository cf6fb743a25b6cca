// Labels and pictures: colours, transparency, alignment, pictures from bytes stretched or at
// natural size, and clicks.

#include <gtest/gtest.h>

#include "controls_fixture.h"

namespace platform::testing {
namespace {

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00;

class StaticTest : public ControlsTest {
 protected:
  // Every pixel of a control's rectangle that differs from the colour, counted.
  int CountNot(Hwnd control, uint32_t colour) {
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
  EXPECT_EQ(PixelOf(opaque, 1, 1), 0xFFFFFFu);
  EXPECT_EQ(PixelOf(clear, 1, 1), Rgb24(kParentColor)) << "the parent shows through";
  EXPECT_GT(CountNot(clear, Rgb24(kParentColor)), 10) << "the text is drawn";

  // A transparent label answered with the null brush is transparent too.
  Parent().brush = Hbrush(GetStockObject(StockObject::NullBrush));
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
  EXPECT_LT(narrow * 4, wide);
  SetWindowText(label, "");
  RunUntilIdle();
  EXPECT_EQ(CountNot(label, Rgb24(kParentColor)), 0);

  // The same text again changes nothing shown and repaints nothing; another one repaints
  // the label and what lies beneath it.
  SetWindowText(label, "i");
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
  const uint32_t bg = 0xFFFFFF;
  Hwnd left = Make(kStaticClass, "ab", SS_LEFT | SS_CENTERIMAGE, {10, 10, 110, 60});
  Hwnd centre = Make(kStaticClass, "ab", SS_CENTER | SS_CENTERIMAGE, {10, 70, 110, 120});
  Hwnd top = Make(kStaticClass, "ab", SS_LEFT, {120, 10, 220, 60});
  Hwnd wrapped = Make(kStaticClass, "word word word word word word", SS_LEFT, {120, 70, 180, 200});
  RunUntilIdle();
  EXPECT_LE(FirstInkColumn(left, bg), 2);
  EXPECT_GT(FirstInkColumn(centre, bg), 35);
  EXPECT_GT(FirstInkRow(left, bg), 12) << "one line, centred vertically";
  EXPECT_LE(FirstInkRow(top, bg), 5) << "from the top";
  // Wrapped: ink on several lines.
  int rowsWithInk = 0;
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
  EXPECT_EQ(PixelOf(stretched, 35, 2), kBlue);
  EXPECT_EQ(PixelOf(stretched, 5, 17), kGreen);
  EXPECT_EQ(PixelOf(stretched, 35, 17), kGreen);
  // Natural size at the top-left, the rest the static background.
  EXPECT_EQ(PixelOf(natural, 0, 0), kRed);
  EXPECT_EQ(PixelOf(natural, 1, 0), kBlue);
  EXPECT_EQ(PixelOf(natural, 0, 1), kGreen);
  EXPECT_EQ(PixelOf(natural, 20, 10), Rgb24(GetSysColor(COLOR_BTNFACE)));
}

TEST_F(StaticTest, PictureFromBytesThatGiveNoPictureDropsTheOldOne) {
  const std::string good = BmpBytes(1, 1, {kRed});
  const std::pair<const char*, std::string> bad[] = {
      {"empty", ""},
      {"shorter than 8 bytes", "BM\x01\x02"},
      {"unknown kind", "not a picture at all"},
      {"a bitmap cut short", good.substr(0, 30)},
  };
  Hwnd picture = Make(kStaticClass, "", SS_BITMAP | SS_REALSIZECONTROL, {10, 10, 50, 30});
  for (const auto& [name, bytes] : bad) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(SetPictureFromBytes(picture, good));
    RunUntilIdle();
    ASSERT_EQ(PixelOf(picture, 20, 10), kRed);
    EXPECT_FALSE(SetPictureFromBytes(picture, bytes));
    RunUntilIdle();
    EXPECT_EQ(Send(picture, STM_GETIMAGE), 0);
    EXPECT_EQ(PixelOf(picture, 20, 10), Rgb24(GetSysColor(COLOR_BTNFACE)));
  }
}

TEST_F(StaticTest, ClicksGoToTheParentUnlessNotify) {
  Hwnd quiet = Make(kStaticClass, "quiet", SS_LEFT, {10, 10, 110, 30});
  Hwnd notify = Make(kStaticClass, "notify", SS_LEFT | SS_NOTIFY, {10, 40, 110, 60});
  RunUntilIdle();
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
