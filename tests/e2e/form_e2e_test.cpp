// The sample form on a real X screen through the sdl back-end, used as a person would:
// typed into (Chinese too), clicked, tabbed through, a list entry chosen, a popup menu
// used, the message box opened and closed, the tooltip shown, the window dragged by its
// body and closed with Esc. Screenshots are kept as artifacts and checked at sample points.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/e2e/screen_fixture.h"

namespace {

constexpr uint32_t kBody = 0xFF002E3E, kWhite = 0xFFFFFFFF, kBlack = 0xFF000000, kBlue = 0xFF0000FF,
                   kList = 0xFF143C50, kScreen = 0xFF000000;

class SampleForm : public e2e::ScreenTest {
 protected:
  // Waits for the sample to report a line starting with the text.
  std::string Expect(e2e::Child& sample, const std::string& prefix) {
    std::string line;
    EXPECT_TRUE(sample.WaitForLine(prefix, &line))
        << "the sample never reported \"" << prefix << "\"; it said:\n"
        << Said(sample);
    return line;
  }
  // Waits until a popup menu (the menu face colour) shows just inside the point.
  bool WaitForMenu(int x, int y, const std::string& name) {
    e2e::Screenshot shot;
    return WaitForScreen(
        name,
        [&](const e2e::Screenshot& screen) {
          return e2e::NearColor(screen.At(x + 5, y + 5), 0xFFF0F0F0, 4) &&
                 e2e::NearColor(screen.At(x + 40, y + 5), 0xFFF0F0F0, 4);
        },
        &shot, 5000);
  }
  static std::string Said(const e2e::Child& sample) {
    std::string all;
    for (const auto& line : sample.Lines()) all += "  " + line + "\n";
    return all;
  }
};

TEST_F(SampleForm, UsedAsAPersonWould) {
  e2e::Child sample({SAMPLE_FORM_PROGRAM}, true);
  ASSERT_TRUE(sample.Started());
  std::string ready = Expect(sample, "ready");
  int left = 0, top = 0;
  ASSERT_EQ(std::sscanf(ready.c_str(), "ready %d %d", &left, &top), 2) << ready;
  EXPECT_EQ(left, (1280 - 500) / 2);
  EXPECT_EQ(top, (1024 - 330) / 2);

  // As laid out.
  {
    e2e::Screenshot shot = e2e::Shot("sample_form_start");
    EXPECT_TRUE(e2e::PixelIs(shot, left + 495, top + 325, kBody)) << "the window's background";
    EXPECT_TRUE(e2e::PixelIs(shot, left + 12, top + 292, kWhite)) << "the opaque notice label";
    EXPECT_TRUE(e2e::PixelIs(shot, left + 330, top + 270, kList)) << "the list box";
    EXPECT_TRUE(e2e::PixelIs(shot, left + 352, top + 82, kWhite)) << "the first colour bar";
    EXPECT_TRUE(e2e::PixelIs(shot, left + 487, top + 82, kBlue))
        << "the last colour bar, stretched";
    EXPECT_TRUE(e2e::PixelIs(shot, left + 487, top + 176, kBlack))
        << "the caption panel over the picture";
    EXPECT_TRUE(e2e::PixelIs(shot, left + 245, top + 65, kWhite)) << "the keyword box";
    EXPECT_TRUE(e2e::PixelIs(shot, left - 2, top - 2, kScreen)) << "the screen around the window";
  }

  // Typing, Chinese included, into the focused keyword box; Enter presses the default button.
  ClickAt(left + 100, top + 55);
  Xdotool({"type", "--delay", "40", "ab 中文"});
  Expect(sample, "keyword=ab 中文");
  Xdotool({"key", "Return"});
  Expect(sample, "search=ab 中文");
  // Tab to the search button, and Space presses it.
  Xdotool({"key", "Tab", "space"});
  Expect(sample, "search=ab 中文");

  // A list entry chosen with the mouse.
  ClickAt(left + 100, top + 80 + 28);
  EXPECT_EQ(Expect(sample, "selected="), "selected=1 第二项 second");

  // The right button opens the popup menu; its first item is chosen with the mouse, and Esc
  // closes it without a choice (and without closing the window).
  ClickAt(left + 100, top + 80 + 50, 3);
  const int menuX = left + 100 + 3, menuY = top + 80 + 50 + 3;
  ASSERT_TRUE(WaitForMenu(menuX, menuY, "sample_form_menu")) << "no popup menu within 5 s";
  ClickAt(menuX + 30, menuY + 12);
  EXPECT_EQ(Expect(sample, "menu="), "menu=1");
  ClickAt(left + 100, top + 80 + 50, 3);
  ASSERT_TRUE(WaitForMenu(menuX, menuY, "sample_form_menu")) << "no popup menu within 5 s";
  Xdotool({"key", "Escape"});
  EXPECT_EQ(Expect(sample, "menu="), "menu=0");

  // Alt+A presses the about button: a message box, closed with Enter.
  Xdotool({"key", "alt+a"});
  Expect(sample, "about");
  e2e::Shot("sample_form_message_box");
  Xdotool({"key", "Return"});
  Expect(sample, "about closed");

  // Resting on the search button brings its tooltip (the info colours) under the pointer.
  Xdotool({"mousemove", std::to_string(left + 300), std::to_string(top + 55)});
  e2e::Screenshot tipShot;
  const bool tipShown = WaitForScreen(
      "sample_form_tooltip",
      [&](const e2e::Screenshot& screen) {
        for (int y = top + 56; y < top + 110; ++y) {
          for (int x = left + 280; x < left + 420; ++x) {
            const uint32_t p = screen.At(x, y);
            if ((p & 0xFF0000) >= 0xF00000 && (p & 0xFF00) >= 0xF000 && (p & 0xFF) >= 0xC0 &&
                (p & 0xFF) < 0xF0) {
              return true;  // pale yellow
            }
          }
        }
        return false;
      },
      &tipShot, 4000);
  EXPECT_TRUE(tipShown) << "no tooltip within 4 s";

  // The window's own surface drags it.
  const int fromX = left + 495, fromY = top + 200;
  Xdotool({"mousemove", std::to_string(fromX), std::to_string(fromY), "mousedown", "1"});
  Xdotool({"mousemove", std::to_string(fromX + 30), std::to_string(fromY + 20)});
  Xdotool({"mousemove", std::to_string(fromX + 60), std::to_string(fromY + 40), "mouseup", "1"});
  Xdotool({"mousemove", "5", "5"});  // out of the way of the screenshot
  {
    e2e::Screenshot shot = e2e::Shot("sample_form");
    EXPECT_TRUE(e2e::PixelIs(shot, left + 60 + 495, top + 40 + 325, kBody))
        << "the moved window's corner";
    EXPECT_TRUE(e2e::PixelIs(shot, left + 2, top + 2, kScreen)) << "where the window was";
    EXPECT_TRUE(e2e::PixelIs(shot, left + 60 + 352, top + 40 + 82, kWhite))
        << "the moved colour bars";
  }

  // Esc in the keyword box closes the window; the program ends with code 0.
  ClickAt(left + 60 + 100, top + 40 + 55);
  Xdotool({"key", "Escape"});
  Expect(sample, "closed");
  int code = -1;
  EXPECT_TRUE(WaitUntil([&] { return sample.Exited(&code); }, "the sample ends", 10000));
  EXPECT_EQ(code, 0);
}

}  // namespace
