// The image button's state table, walked with the mouse, the keys, the focus and enabling on
// the headless screen, and read back as the face the screen shows.

#include <functional>

#include "kit/png_button.h"
#include "kit/properties.h"
#include "kit_fixture.h"
#include "platform/controls/button.h"

namespace kit::testing {
namespace {

constexpr Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kGrey{128, 128, 128, 255};

class PngButtonTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    // An unrelated focusable window, to take the focus away from the button.
    other = CreateWindow(0, "Edit", "", WS_CHILD | WS_VISIBLE, 300, 200, 60, 20, parent);
  }

  // A 60 x 28 button at (20, 20) with a solid face for each state that is given.
  Hwnd MakeButton(std::optional<Rgba> normal, std::optional<Rgba> hover, std::optional<Rgba> down,
                  std::optional<Rgba> disabled) {
    std::string png[4];
    std::optional<std::string_view> data[4];
    const std::optional<Rgba> faces[4] = {normal, hover, down, disabled};
    for (int i = 0; i < 4; ++i) {
      if (faces[i]) data[i] = png[i] = SolidPng(60, 28, *faces[i]);
    }
    PngButton button;
    const Hwnd window = button.Create(parent, 20, 20, 60, 28, "no text");
    button.SetImageData(data[0], data[1], data[2], data[3]);
    RunUntilIdle();
    return window;
  }

  // The face in the middle of the button, as the colour of one of the images or the stripes.
  uint32_t Face(Hwnd button) { return PixelOf(button, 30, 14); }

  Point Inside(Hwnd button) { return ScreenPointOf(button, 30, 14); }
  Point Outside() { return ScreenPointOf(parent, 200, 150); }

  Hwnd other = 0;
};

Color ColorOf(Rgba c) { return Rgb(c.r, c.g, c.b); }

struct Step {
  const char* name;
  std::function<void()> act;
  Rgba face;
};

TEST_F(PngButtonTest, FollowsTheStateTable) {
  const Hwnd button = MakeButton(kRed, kGreen, kBlue, kGrey);
  auto* s = screen;
  const Point in = Inside(button), in2{in.x + 5, in.y + 2}, out = Outside();
  const Step steps[] = {
      {"starts normal", [] {}, kRed},
      {"mouse over: hover", [&] { s->MoveMouse(in); }, kGreen},
      {"moving on over it changes nothing", [&] { s->MoveMouse(in2); }, kGreen},
      {"press: down", [&] { s->PressMouse(in2); }, kBlue},
      // The platform's release lets go of the pressed state first; with it the draw state is
      // no longer Down when the release itself is looked at.
      {"release over it: normal until the mouse moves", [&] { s->ReleaseMouse(in2); }, kRed},
      {"the mouse moves: hover", [&] { s->MoveMouse(in); }, kGreen},
      {"the mouse leaves: normal", [&] { s->MoveMouse(out); }, kRed},
      {"back over it", [&] { s->MoveMouse(in); }, kGreen},
      {"pressed again", [&] { s->PressMouse(in); }, kBlue},
      {"leaving while held: normal", [&] { s->MoveMouse(out); }, kRed},
      {"released outside: normal", [&] { s->ReleaseMouse(out); }, kRed},
      {"disabled", [&] { EnableWindow(button, false); }, kGrey},
      {"enabled", [&] { EnableWindow(button, true); }, kRed},
      {"disabled under the mouse",
       [&] {
         s->MoveMouse(in);
         RunUntilIdle();
         EnableWindow(button, false);
       },
       kGrey},
      {"the mouse leaves a disabled button: still disabled", [&] { s->MoveMouse(out); }, kGrey},
      {"enabled again", [&] { EnableWindow(button, true); }, kRed},
      {"focus, then Space down: down",
       [&] {
         SetFocus(button);
         s->KeyDown(VK_SPACE);
       },
       kBlue},
      {"Space up with the focus: hover", [&] { s->KeyUp(VK_SPACE); }, kGreen},
      {"focus lost while hovered: normal", [&] { SetFocus(other); }, kRed},
      {"BM_SETSTATE pressed from outside: down", [&] { Send(button, BM_SETSTATE, 1); }, kBlue},
      {"focus gained while down: hover", [&] { SetFocus(button); }, kGreen},
      {"BM_SETSTATE released without the focus: normal",
       [&] {
         SetFocus(other);
         Send(button, BM_SETSTATE, 1);
         Send(button, BM_SETSTATE, 0);
       },
       kRed},
  };
  for (const Step& step : steps) {
    step.act();
    RunUntilIdle();
    EXPECT_TRUE(Near(Face(button), ColorOf(step.face))) << step.name;
  }
  // The button underneath still reports its clicks: the mouse click and the Space press.
  const std::vector<std::pair<Hwnd, int>> clicks = {{button, BN_CLICKED}, {button, BN_CLICKED}};
  EXPECT_EQ(Log().commands, clicks);
}

// States without an image of their own fall back to the normal image.
TEST_F(PngButtonTest, MissingStateImagesShowTheNormalImage) {
  struct Case {
    const char* name;
    std::optional<Rgba> hover, down, disabled;
    Rgba hovered, pressed, disabledFace;
  } cases[] = {
      {"only a normal image", {}, {}, {}, kRed, kRed, kRed},
      {"a hover image but no pressed image", kGreen, {}, {}, kGreen, kRed, kRed},
      {"a disabled image only", {}, {}, kGrey, kRed, kRed, kGrey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Hwnd button = MakeButton(kRed, c.hover, c.down, c.disabled);
    screen->MoveMouse(Inside(button));
    RunUntilIdle();
    EXPECT_TRUE(Near(Face(button), ColorOf(c.hovered)));
    screen->PressMouse(Inside(button));
    RunUntilIdle();
    EXPECT_TRUE(Near(Face(button), ColorOf(c.pressed)));
    screen->ReleaseMouse(Inside(button));
    RunUntilIdle();
    EnableWindow(button, false);
    RunUntilIdle();
    EXPECT_TRUE(Near(Face(button), ColorOf(c.disabledFace)));
    screen->MoveMouse(Outside());
    DestroyWindow(button);
    RunUntilIdle();
  }
}

// Without any image only the parent's picture shows, and the window text is never drawn.
TEST_F(PngButtonTest, WithoutImagesOnlyTheParentShows) {
  const Hwnd button = MakeButton({}, {}, {}, {});
  for (int x = 0; x < 60; ++x) {
    for (int y = 0; y < 28; ++y) {
      ASSERT_TRUE(Near(PixelOf(button, x, y), StripeAt(x + 20), 0)) << x << ", " << y;
    }
  }
  screen->MoveMouse(Inside(button));
  RunUntilIdle();
  EXPECT_TRUE(Near(Face(button), StripeAt(50), 0));
}

TEST_F(PngButtonTest, SetImagesStoresGivenImagesAndKeepsTheOthers) {
  PngButton button;
  const Hwnd window = button.Create(parent, 20, 20, 60, 28);
  const Himage red = ImageFromBytes(SolidPng(60, 28, kRed));
  const Himage green = ImageFromBytes(SolidPng(60, 28, kGreen));
  button.SetImages(red, green);
  EXPECT_EQ(button.GetProperty(kNormalImageKey), red);
  EXPECT_EQ(button.GetProperty(kHoverImageKey), green);
  button.SetImages({}, Himage(0));  // a given 0 clears; an omitted one stays
  EXPECT_EQ(button.GetProperty(kNormalImageKey), red);
  EXPECT_EQ(button.GetProperty(kHoverImageKey), 0u);
  // No repaint until asked for: the face shows at the next paint.
  EXPECT_TRUE(Near(PixelOf(window, 30, 14), StripeAt(50), 0));
  RunUntilIdle();
  EXPECT_TRUE(Near(PixelOf(window, 30, 14), ColorOf(kRed)));
  DestroyWindow(window);
  // Images handed in stay the caller's.
  float w = 0, h = 0;
  EXPECT_EQ(GetImageDimension(red, &w, &h), Ok);
  DisposeImage(red);
  DisposeImage(green);
}

// Half-transparent faces: a state change composes over the cached parent's picture, and an
// invalidation of the parent that touches only part of the button recaptures all of it, so a
// later hover face never lands on the old face.
TEST_F(PngButtonTest, StateFacesComposeOverTheParentAfterAPartialRepaint) {
  const Rgba normal{255, 0, 0, 100}, hover{0, 0, 255, 100};
  const Hwnd button = MakeButton(normal, hover, {}, {});
  const Rect corner{15, 15, 25, 25};  // parent coordinates: the button's top-left corner
  InvalidateRect(parent, &corner, Erase::Yes);
  RunUntilIdle();
  screen->MoveMouse(Inside(button));
  RunUntilIdle();
  for (int x : {2, 30, 57}) {
    EXPECT_TRUE(Near(PixelOf(button, x, 14), Blend(hover, StripeAt(x + 20)))) << x;
  }
}

TEST_F(PngButtonTest, AttachTakesAButtonOverOnce) {
  const Hwnd window = CreateWindow(0, "Button", "上一页", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON,
                                   20, 20, 60, 28, parent, 9);
  RunUntilIdle();
  PngButton button;
  button.Attach(window);
  EXPECT_EQ(GetWindowStyle(window) & BS_TYPEMASK, uint32_t(BS_OWNERDRAW));
  EXPECT_EQ(GetWindowProc(window), &ButtonProc);
  EXPECT_EQ(button.GetProperty(kTypeKey), uintptr_t(ControlType::Button));
  const uintptr_t saved = button.GetProperty(kSavedProcKey);
  EXPECT_EQ(saved, reinterpret_cast<uintptr_t>(&platform::ButtonProc));

  // A second attach with an image: the procedure is not saved again, the image replaces.
  const Himage red = ImageFromBytes(SolidPng(60, 28, kRed));
  button.Attach(window, red);
  EXPECT_EQ(button.GetProperty(kSavedProcKey), saved);
  EXPECT_EQ(button.GetProperty(kNormalImageKey), red);
  RunUntilIdle();
  EXPECT_TRUE(Near(PixelOf(window, 30, 14), ColorOf(kRed)));
  // Clicks still arrive as commands with the button's id.
  screen->Click(ScreenPointOf(window, 30, 14));
  RunUntilIdle();
  EXPECT_EQ(Log().commands.size(), 1u);
  DestroyWindow(window);
  DisposeImage(red);
}

TEST_F(PngButtonTest, AStateChangeBeforeTheFirstPaintDrawsNothing) {
  const Hwnd plain = CreateWindow(0, "Button", "", WS_CHILD | WS_VISIBLE, 20, 20, 60, 28, parent);
  PngButton button;
  button.Attach(plain);
  button.SetImageData(SolidPng(60, 28, kRed), SolidPng(60, 28, kGreen));
  SetDrawState(plain, DrawState::Hover, Force::Yes);
  EXPECT_EQ(button.GetProperty(kDrawStateKey), uintptr_t(DrawState::Hover));
  const Hdc dc = GetDC(parent);
  EXPECT_NE(GetPixel(dc, 50, 34), Rgb(0, 255, 0));
  ReleaseDC(parent, dc);
  // The first paint shows the stored state.
  RunUntilIdle();
  EXPECT_TRUE(Near(PixelOf(plain, 30, 14), ColorOf(kGreen)));
}

}  // namespace
}  // namespace kit::testing
