// The main window with its skin, by its pixels: each button shows its face image over the
// window's body and follows the mouse, and the caption panel darkens whatever the preview
// picture shows towards its bottom edge.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/assets/assets.h"
#include "app/main_window.h"
#include "app/skin.h"
#include "platform/controls/static_control.h"
#include "platform/decode/decode.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "tests/app/app_fixture.h"
#include "tests/platform/png_fixture.h"

namespace app {
namespace {

using namespace platform;

constexpr Color kBody = Rgb(0, 46, 62);

// A picture as premultiplied pixels, and its source-over composite on an opaque colour.
struct Picture {
  explicit Picture(std::string_view bytes) : pixels(*DecodeImage(bytes)) {}
  Color Over(int x, int y, Color beneath) const {
    if (x >= pixels.width || y >= pixels.height) return beneath;
    const uint32_t p = pixels.argb[size_t(y) * pixels.width + x];
    const int a = int(p >> 24);
    auto mix = [&](int premultiplied, int under) {
      return uint8_t(premultiplied + (under * (255 - a) + 127) / 255);
    };
    return Rgb(mix(int(p >> 16 & 0xFF), RedOf(beneath)), mix(int(p >> 8 & 0xFF), GreenOf(beneath)),
               mix(int(p & 0xFF), BlueOf(beneath)));
  }
  Pixels pixels;
};

bool Near(Color a, Color b, int tolerance) {
  return std::abs(RedOf(a) - RedOf(b)) <= tolerance &&
         std::abs(GreenOf(a) - GreenOf(b)) <= tolerance &&
         std::abs(BlueOf(a) - BlueOf(b)) <= tolerance;
}

class SkinTest : public testing::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    window = LoadMainWindow();
    ASSERT_NE(window, 0u);
  }

  // The pixels of a control's area on the screen, row by row.
  std::vector<Color> Area(Hwnd control) {
    const Rect r = GetWindowRect(control), w = GetWindowRect(window);
    std::vector<Color> out;
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x)
        out.push_back(PixelOf(window, {x - w.left, y - w.top}));
    }
    return out;
  }

  // How many pixels of the control differ from the face image drawn over the body at its
  // natural size from the top-left corner and cut off at the control's edges.
  int Mismatches(Hwnd control, std::string_view face) {
    const Picture picture(face);
    const Rect r = GetWindowRect(control);
    const std::vector<Color> shown = Area(control);
    int wrong = 0;
    for (int y = 0; y < r.Height(); ++y) {
      for (int x = 0; x < r.Width(); ++x) {
        wrong += !Near(shown[size_t(y) * r.Width() + x], picture.Over(x, y, kBody), 2);
      }
    }
    return wrong;
  }

  Point MiddleOf(Hwnd control) {
    const Rect r = GetWindowRect(control);
    return {r.left + r.Width() / 2, r.top + r.Height() / 2};
  }

  Hwnd window = 0;
};

// Every button shows exactly its normal face over the body: no platform face, no text of
// the layout.
TEST_F(SkinTest, EachButtonShowsItsFaceAndNoText) {
  const struct {
    const char* control;
    std::string_view (*face)();
  } buttons[] = {{"searchButton", SearchNormalImage},     {"playButton", PlayNormalImage},
                 {"menuButton", MenuNormalImage},         {"prevPageButton", PrevPageNormalImage},
                 {"nextPageButton", NextPageNormalImage}, {"exitButton", ExitNormalImage}};
  screen->MoveMouse({5, 5});  // away from the window
  Pump();
  for (const auto& b : buttons) {
    EXPECT_EQ(Mismatches(MainControl(b.control), b.face()), 0) << b.control;
  }
}

TEST_F(SkinTest, APageButtonFollowsTheMouse) {
  const Hwnd button = MainControl("prevPageButton");
  const Point middle = MiddleOf(button);
  enum Act { Move, Press, Release };
  const struct {
    const char* what;
    Act act;
    Point at;
    std::string_view (*face)();
  } steps[] = {
      {"the mouse over it: the darker face", Move, middle, PrevPageHoverImage},
      {"pressed: the lighter normal face", Press, middle, PrevPageNormalImage},
      {"released over it: the normal face until the mouse moves", Release, middle,
       PrevPageNormalImage},
      {"the mouse moves on it: the darker face again",
       Move,
       {middle.x + 3, middle.y},
       PrevPageHoverImage},
      {"the mouse leaves", Move, {5, 5}, PrevPageNormalImage},
  };
  RegisterHandler("PreviousPage", [] {});  // the click itself is not under test here
  for (const auto& step : steps) {
    if (step.act == Move) screen->MoveMouse(step.at);
    if (step.act == Press) screen->PressMouse(step.at);
    if (step.act == Release) screen->ReleaseMouse(step.at);
    Pump();
    EXPECT_EQ(Mismatches(button, step.face()), 0) << step.what;
  }
}

TEST_F(SkinTest, PlayAndMenuLookTheSameInEveryState) {
  RegisterHandler("PlayCurrent", [] {});
  RegisterHandler("ShowSystemMenu", [] {});
  for (const char* name : {"playButton", "menuButton"}) {
    const Hwnd button = MainControl(name);
    const std::vector<Color> normal = Area(button);
    screen->MoveMouse(MiddleOf(button));
    Pump();
    EXPECT_EQ(Area(button), normal) << name << " under the mouse";
    screen->PressMouse(MiddleOf(button));
    Pump();
    EXPECT_EQ(Area(button), normal) << name << " pressed";
    screen->ReleaseMouse(MiddleOf(button));
    screen->MoveMouse({5, 5});
    Pump();
  }
}

// The caption panel darkens what lies beneath it row by row, as the shade's alpha rises,
// and shows the title in white over it: first over the colour bars, then over a new picture.
TEST_F(SkinTest, TheCaptionPanelShadesThePictureBeneathIt) {
  const Picture shade(CaptionShadeImage());
  const Rect panel = RectInParent(MainControl("previewCaptionPanel"));  // in previewPicture
  const Point origin{396 + panel.left, 8 + panel.top};                  // in the window
  // Column 120 of the preview lies in the red bar, right of the title's text.
  const Color red = PixelOf(window, {396 + 120, 30});
  ASSERT_TRUE(Near(red, Rgb(255, 0, 0), 24));
  int previous = 256;
  for (int row = 0; row < panel.Height(); ++row) {
    const Color got = PixelOf(window, {origin.x + 120, origin.y + row});
    EXPECT_TRUE(Near(got, shade.Over(120, row, red), 3)) << "row " << row;
    EXPECT_LE(RedOf(got), previous) << "darker towards the bottom, row " << row;
    previous = RedOf(got);
  }
  int white = 0;
  for (int y = origin.y + 5; y < origin.y + 25; ++y) {
    for (int x = origin.x + 4; x < origin.x + 70; ++x)
      white += PixelOf(window, {x, y}) == Rgb(255, 255, 255);
  }
  EXPECT_GT(white, 20) << "the white title over the shade";

  // A new thumbnail, as a selection puts it there, and the panel repainted over it, twice:
  // the shade lies over the new picture once, never over its own old picture.
  const Color green = Rgb(0, 192, 0);
  ASSERT_TRUE(SetPictureFromBytes(MainControl("previewPicture"),
                                  platform::testing::SolidPng(147, 104, {0, 192, 0, 255})));
  for (int i = 0; i < 2; ++i) {
    RepaintCaptionPanel();
    Pump();
  }
  for (int row = 0; row < panel.Height(); row += 7) {
    EXPECT_TRUE(
        Near(PixelOf(window, {origin.x + 120, origin.y + row}), shade.Over(120, row, green), 3))
        << "row " << row << " over the new picture";
  }
}

}  // namespace
}  // namespace app
