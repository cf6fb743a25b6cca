// The program itself on a real X screen (Xvfb) through the sdl back-end: the main window
// before any search, checked at sample points against its layout and kept as a screenshot
// artifact, then with the mouse over a page button (a second screenshot), then ended with
// Esc in the keyword box (exit code 0).
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "tests/e2e/screen_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kBody = 0xFF002E3E, kStrip = 0xFF33B5E5, kWhite = 0xFFFFFFFF,
                   kScreen = 0xFF000000;
// Centred on the 1280 x 1024 screen.
constexpr int kLeft = (1280 - 575) / 2, kTop = (1024 - 550) / 2;

// The pixel at a point of the main window, given in the window's own coordinates.
testing::AssertionResult WindowPixelIs(const e2e::Screenshot& shot, int x, int y, uint32_t color) {
  return e2e::PixelIs(shot, kLeft + x, kTop + y, color);
}

class MainWindowOnScreen : public e2e::ScreenTest {
 protected:
  void SetUp() override {
    e2e::ScreenTest::SetUp();
    if (IsSkipped()) return;
    // A folder of its own, so no system.ini from elsewhere starts a search.
    std::random_device random;
    folder_ = fs::temp_directory_path() / ("zeziziv e2e " + std::to_string(random()));
    fs::create_directories(folder_);
    fs::copy_file(ZEZIZIV_PROGRAM, folder_ / "zeziziv");
  }
  void TearDown() override {
    std::error_code ignored;
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
  }

  fs::path folder_;
};

TEST_F(MainWindowOnScreen, LaidOutBeforeAnySearchAndEndedWithEsc) {
  e2e::Child program({(folder_ / "zeziziv").string()});
  ASSERT_TRUE(program.Started());

  // Shown and painted: the accent strip along the top is the last thing a blank window
  // would have.
  e2e::Screenshot shot;
  int code = -1;
  const bool painted = WaitForScreen(
      "main_window",
      [&](const e2e::Screenshot& screen) {
        return program.Exited(&code) ||
               (e2e::NearColor(screen.At(kLeft + 300, kTop + 1), kStrip, 12) &&
                e2e::NearColor(screen.At(kLeft + 560, kTop + 540), kBody, 12));
      },
      &shot, 20000);
  ASSERT_FALSE(program.Exited(&code)) << "the program ended at once with " << code;
  ASSERT_TRUE(painted) << "the main window did not appear within 20 s; see "
                       << e2e::ShotPath("main_window");

  EXPECT_TRUE(WindowPixelIs(shot, -2, -2, kScreen)) << "the screen around the window";
  EXPECT_TRUE(WindowPixelIs(shot, 576, 200, kScreen)) << "the screen right of the window";
  EXPECT_TRUE(WindowPixelIs(shot, 560, 60, kBody)) << "the window's body";
  EXPECT_TRUE(WindowPixelIs(shot, 300, 545, kBody)) << "the window's body below the list";
  EXPECT_TRUE(WindowPixelIs(shot, 0, 0, kStrip)) << "the accent strip's left end";
  EXPECT_TRUE(WindowPixelIs(shot, 574, 3, kStrip)) << "the accent strip's right end";
  EXPECT_TRUE(WindowPixelIs(shot, 380, 5, kBody)) << "below the strip";
  EXPECT_TRUE(WindowPixelIs(shot, 240, 60, kWhite)) << "the keyword box";
  EXPECT_TRUE(WindowPixelIs(shot, 100, 300, kBody)) << "the list area";
  EXPECT_TRUE(WindowPixelIs(shot, 560, 300, kBody)) << "the list area's right end";
  // The caption panel's shade over the magenta bar: row 53 of the shade, alpha 198.
  EXPECT_TRUE(WindowPixelIs(shot, 500, 105, 0xFF390039))
      << "the caption panel's shade over the colour bars";

  // The colour bars stretched to 147 x 104: seven bars of 21 pixels above the panel.
  const uint32_t bars[] = {0xFFFFFFFF, 0xFFFFFF00, 0xFF00FFFF, 0xFF00FF00,
                           0xFFFF00FF, 0xFFFF0000, 0xFF0000FF};
  for (int bar = 0; bar < 7; ++bar) {
    EXPECT_TRUE(e2e::NearColor(shot.At(kLeft + 396 + 21 * bar + 10, kTop + 30), bars[bar], 24))
        << "bar " << bar << ": " << e2e::ColorText(shot.At(kLeft + 396 + 21 * bar + 10, kTop + 30));
  }
  EXPECT_TRUE(WindowPixelIs(shot, 395, 30, kBody)) << "left of the preview";
  EXPECT_TRUE(WindowPixelIs(shot, 544, 30, kBody)) << "right of the preview";

  // "视频预览" in white over the panel's upper left, "当前页面：" in grey on the body.
  int white = 0, grey = 0;
  for (int y = 57; y < 80; ++y) {
    for (int x = 400; x < 470; ++x)
      white += e2e::NearColor(shot.At(kLeft + x, kTop + y), kWhite, 16);
  }
  for (int y = 96; y < 120; ++y) {
    for (int x = 208; x < 312; ++x)
      grey += e2e::NearColor(shot.At(kLeft + x, kTop + y), 0xFFC0C0C0, 40);
  }
  EXPECT_GT(white, 20) << "the preview title";
  EXPECT_GT(grey, 10) << "the page label";

  // The page buttons' faces over the body: dark grey at alpha 150, a shade darker with the
  // mouse over it. Column 3, row 13 of the button lies in the face, clear of the text.
  auto over = [](int r, int g, int b) {
    auto mix = [](int face, int body) { return uint32_t((face * 150 + body * 105 + 127) / 255); };
    return 0xFF000000u | mix(r, 0x00) << 16 | mix(g, 0x2E) << 8 | mix(b, 0x3E);
  };
  const uint32_t normalFace = over(86, 87, 89), hoverFace = over(79, 79, 81);
  EXPECT_TRUE(e2e::NearColor(shot.At(kLeft + 7 + 3, kTop + 94 + 13), normalFace, 2))
      << e2e::ColorText(shot.At(kLeft + 7 + 3, kTop + 94 + 13)) << ", expected "
      << e2e::ColorText(normalFace);
  MoveTo(kLeft + 7 + 30, kTop + 94 + 14);
  const bool hovered = WaitForScreen(
      "main_window_hover",
      [&](const e2e::Screenshot& screen) {
        return e2e::NearColor(screen.At(kLeft + 7 + 3, kTop + 94 + 13), hoverFace, 2);
      },
      &shot);
  EXPECT_TRUE(hovered) << "the previous-page button under the mouse shows "
                       << e2e::ColorText(shot.At(kLeft + 7 + 3, kTop + 94 + 13)) << ", expected "
                       << e2e::ColorText(hoverFace) << "; see "
                       << e2e::ShotPath("main_window_hover");
  EXPECT_TRUE(e2e::NearColor(shot.At(kLeft + 73 + 3, kTop + 94 + 13), normalFace, 2))
      << "the next-page button beside it keeps its normal face";

  // Esc in the keyword box closes the window and ends the program with 0.
  Xdotool({"mousemove", std::to_string(kLeft + 100), std::to_string(kTop + 55), "click", "1", "key",
           "Escape"});
  ASSERT_TRUE(
      WaitUntil([&] { return program.Exited(&code); }, "the program ends after Esc", 20000));
  EXPECT_EQ(code, 0);
}

}  // namespace
