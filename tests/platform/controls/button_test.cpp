// The push button: press and release order as a subclassing procedure sees it, clicks by
// mouse and keyboard, the owner-drawn style, the classic face and mnemonics.

#include <gtest/gtest.h>

#include "controls_fixture.h"

namespace platform::testing {
namespace {

// What a procedure put in front of the button saw, with how deeply messages were nested
// when it saw them (1: dispatched from the loop; 2: sent from inside such a message).
struct Step {
  Message message;
  WParam wParam;
  int depth;
  friend bool operator==(const Step&, const Step&) = default;
};
std::vector<Step>& Steps() {
  static std::vector<Step> steps;
  return steps;
}
WndProc g_buttonProc = nullptr;
int g_depth = 0;

LResult WatchingProc(Hwnd window, Message message, WParam wParam, LParam lParam) {
  bool interesting = message == WM_LBUTTONDOWN || message == WM_LBUTTONUP ||
                     message == BM_SETSTATE || message == WM_KEYDOWN || message == WM_KEYUP;
  ++g_depth;
  if (interesting) Steps().push_back({message, message == BM_SETSTATE ? wParam : 0, g_depth});
  LResult result = CallWindowProc(g_buttonProc, window, message, wParam, lParam);
  --g_depth;
  return result;
}

class ButtonTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    Steps().clear();
    button = Make(kButtonClass, "OK", BS_PUSHBUTTON, {20, 20, 100, 50});
    g_buttonProc = SetWindowProc(button, WatchingProc);
    RunUntilIdle();
  }
  int Clicks() {
    int n = 0;
    for (int code : CodesFrom(button)) n += code == BN_CLICKED;
    return n;
  }
  Hwnd button = 0;
};

TEST_F(ButtonTest, PressedStateIsSentInsideThePressAndTheReleaseBeforeTheClick) {
  Parent().onNote = [&](const Note& note) {
    if (note.code == BN_CLICKED) Steps().push_back({WM_COMMAND, 0, g_depth});
  };
  screen->Click(Middle(button));
  RunUntilIdle();
  std::vector<Step> expected{
      {WM_LBUTTONDOWN, 0, 1}, {BM_SETSTATE, 1, 2},  // pressed within the press
      {WM_LBUTTONUP, 0, 1},   {BM_SETSTATE, 0, 2},  // released within the release
      {WM_COMMAND, 0, 1},                           // then the click, still in the release
  };
  EXPECT_EQ(Steps(), expected);
  EXPECT_EQ(GetFocus(), button);
  EXPECT_EQ(GetCapture(), 0u);
}

// A gesture is a list of pointer actions in the button's client coordinates (outside is
// x = -30); the table says how many clicks follow and what BM_SETSTATE was told.
struct Gesture {
  const char* name;
  enum Kind { Press, Move, Release };
  std::vector<std::pair<Kind, Point>> actions;
  int clicks;
  std::vector<WParam> states;
};

TEST_F(ButtonTest, MouseGestures) {
  const Point in{40, 15}, out{-30, 15}, farOut{200, 200};
  const Gesture gestures[] = {
      {"click", {{Gesture::Press, in}, {Gesture::Release, in}}, 1, {1, 0}},
      {"drag out, release outside",
       {{Gesture::Press, in}, {Gesture::Move, out}, {Gesture::Release, out}}, 0, {1, 0}},
      {"drag out and back",
       {{Gesture::Press, in}, {Gesture::Move, out}, {Gesture::Move, in}, {Gesture::Release, in}},
       1, {1, 0, 1, 0}},
      {"moves inside change nothing",
       {{Gesture::Press, in}, {Gesture::Move, {10, 5}}, {Gesture::Move, {50, 20}},
        {Gesture::Release, in}},
       1, {1, 0}},
      {"release far away", {{Gesture::Press, in}, {Gesture::Release, farOut}}, 0, {1, 0}},
  };
  for (const Gesture& g : gestures) {
    SCOPED_TRACE(g.name);
    Steps().clear();
    Parent().notes.clear();
    for (auto [kind, p] : g.actions) {
      Point s = At(button, p.x, p.y);
      if (kind == Gesture::Press) screen->MoveMouse(s), screen->PressMouse(s);
      if (kind == Gesture::Move) screen->MoveMouse(s);
      if (kind == Gesture::Release) screen->ReleaseMouse(s);
      RunUntilIdle();
    }
    std::vector<WParam> states;
    for (const Step& step : Steps()) {
      if (step.message == BM_SETSTATE) states.push_back(step.wParam);
    }
    EXPECT_EQ(states, g.states);
    EXPECT_EQ(Clicks(), g.clicks);
    EXPECT_EQ(Send(button, BM_GETSTATE) & BST_PUSHED, 0);
    EXPECT_EQ(GetCapture(), 0u);
  }
}

TEST_F(ButtonTest, Keyboard) {
  struct Case {
    const char* name;
    std::function<void()> act;
    int clicks;
    std::vector<WParam> states;
  };
  const Case cases[] = {
      {"space down and up", [&] { screen->PressKey(VK_SPACE); }, 1, {1, 0}},
      {"space repeats while held", [&] {
         screen->KeyDown(VK_SPACE);
         screen->KeyDown(VK_SPACE);
         screen->KeyUp(VK_SPACE);
       }, 1, {1, 0}},
      {"enter clicks at once", [&] { screen->PressKey(VK_RETURN); }, 1, {}},
      {"focus lost while space is held", [&] {
         screen->KeyDown(VK_SPACE);
         RunUntilIdle();
         SetFocus(window);
         screen->KeyUp(VK_SPACE);
       }, 0, {1, 0}},
      {"other keys do nothing", [&] { screen->PressKey('A'); }, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetFocus(button);
    RunUntilIdle();
    Steps().clear();
    Parent().notes.clear();
    c.act();
    RunUntilIdle();
    std::vector<WParam> states;
    for (const Step& step : Steps()) {
      if (step.message == BM_SETSTATE) states.push_back(step.wParam);
    }
    EXPECT_EQ(states, c.states);
    EXPECT_EQ(Clicks(), c.clicks);
  }
}

TEST_F(ButtonTest, ClickRequestGoesThroughThePressAndRelease) {
  Send(button, BM_CLICK);
  std::vector<Step> expected{
      {WM_LBUTTONDOWN, 0, 2}, {BM_SETSTATE, 1, 3}, {WM_LBUTTONUP, 0, 2}, {BM_SETSTATE, 0, 3}};
  EXPECT_EQ(Steps(), expected);
  EXPECT_EQ(Clicks(), 1);

  EnableWindow(button, false);
  Send(button, BM_CLICK);
  screen->Click(Middle(button));
  RunUntilIdle();
  EXPECT_EQ(Clicks(), 1) << "a disabled button is not clicked";
}

TEST_F(ButtonTest, ClickHandlerMayDestroyTheButtonsWindow) {
  Parent().onNote = [&](const Note& note) {
    if (note.code == BN_CLICKED) DestroyWindow(window);
  };
  screen->Click(Middle(button));
  RunUntilIdle();
  EXPECT_FALSE(IsWindow(button));
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(ButtonTest, ClassicFaceIsTheButtonFaceColourAndPressedShiftsTheText) {
  const uint32_t face = Rgb24(GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(PixelOf(button, 40, 3), face);
  EXPECT_EQ(PixelOf(button, 0, 0), Rgb24(GetSysColor(COLOR_BTNHIGHLIGHT)));
  EXPECT_EQ(PixelOf(button, 79, 29), Rgb24(GetSysColor(COLOR_3DDKSHADOW)));
  Send(button, BM_SETSTATE, 1);
  RunUntilIdle();
  EXPECT_EQ(PixelOf(button, 0, 0), Rgb24(GetSysColor(COLOR_BTNSHADOW)));
}

TEST_F(ButtonTest, OwnerDrawnLeavesTheFaceToTheOwner) {
  Hbrush red = CreateSolidBrush(Rgb(255, 0, 0));
  Parent().brush = red;
  Hwnd owned = Make(kButtonClass, "text", BS_OWNERDRAW, {150, 20, 230, 50});
  RunUntilIdle();
  EXPECT_EQ(PixelOf(owned, 5, 5), 0xFF0000u) << "the parent's brush, no face";
  EXPECT_EQ(PixelOf(owned, 40, 15), 0xFF0000u) << "no text either";
  EXPECT_EQ(CodesFrom(owned), std::vector<int>{NM_CUSTOMDRAW});

  // A change of the pressed look is told to the owner at once, without a repaint.
  Parent().notes.clear();
  Send(owned, BM_SETSTATE, 1);
  EXPECT_EQ(CodesFrom(owned), std::vector<int>{NM_CUSTOMDRAW});
  Rect pending;
  EXPECT_FALSE(GetUpdateRect(owned, &pending));
  Parent().brush = 0;
  DeleteObject(red);
}

TEST(MnemonicTest, KeyOfText) {
  const std::pair<std::string, uint32_t> cases[] = {
      {"&A.\xCE\xD2\xD6\xAA\xB5\xC0\xC0\xB2", 'A'},  // "&A.我知道啦"
      {"&a", 'A'},
      {"Sa&ve", 'V'},
      {"a&&b", 0},
      {"&&&x", 'X'},
      {"&", 0},
      {"", 0},
      {"\x81&x", 0},        // the '&' is the second byte of a two-byte character
      {"\xB0\xA1&7", '7'},  // after a whole two-byte character it counts
  };
  for (const auto& [text, key] : cases) EXPECT_EQ(MnemonicKey(text), key) << text;
}

TEST_F(ButtonTest, FindsButtonsByMnemonicAndTheDefaultButton) {
  Hwnd about = Make(kButtonClass, "&A.ok", BS_DEFPUSHBUTTON, {20, 60, 100, 90});
  Hwnd hidden = Make(kButtonClass, "&B", BS_PUSHBUTTON, {20, 100, 100, 130});
  ShowWindow(hidden, Show::Hide);
  EXPECT_EQ(FindMnemonicButton(button, 'A'), about);
  EXPECT_EQ(FindMnemonicButton(window, 'a'), about);
  EXPECT_EQ(FindMnemonicButton(window, 'B'), 0u) << "hidden buttons do not count";
  EXPECT_EQ(FindDefaultButton(button), about);
  EnableWindow(about, false);
  EXPECT_EQ(FindDefaultButton(button), 0u);
}

}  // namespace
}  // namespace platform::testing
