// The push button: press and release order as a subclassing procedure sees it, the press
// table's rows, the owner-drawn style, the classic face and mnemonics.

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

// The press table at the top of button.cpp, one test a row, named after the row; each case
// is a cell of the row, named after its column ("Idle", "Mouse", "Space"). A case starts with
// the button enabled, focused and Idle, acts with the pointer at client points of the button
// (outside is x = -30), and ends with the mouse button and the keys up. The table says how
// many clicks follow and what BM_SETSTATE was told.
class ButtonPressTable : public ButtonTest {
 protected:
  struct Cell {
    const char* name;
    std::function<void()> act;
    int clicks;
    std::vector<WParam> states;
  };

  void WalkRow(const std::vector<Cell>& cells) {
    for (const Cell& cell : cells) {
      SCOPED_TRACE(cell.name);
      EnableWindow(button, true);
      SetFocus(button);
      RunUntilIdle();
      Steps().clear();
      Parent().notes.clear();
      cell.act();
      RunUntilIdle();
      std::vector<WParam> states;
      for (const Step& step : Steps()) {
        if (step.message == BM_SETSTATE) states.push_back(step.wParam);
      }
      EXPECT_EQ(states, cell.states);
      EXPECT_EQ(Clicks(), cell.clicks);
      EXPECT_FALSE(Pushed()) << "the press is over";
      EXPECT_EQ(GetCapture(), 0u);
    }
  }

  // Input, each followed by a run of the loop.
  void Press(Point client) {
    const Point s = At(button, client.x, client.y);
    screen->MoveMouse(s);
    screen->PressMouse(s);
    RunUntilIdle();
  }
  void Move(Point client) {
    screen->MoveMouse(At(button, client.x, client.y));
    RunUntilIdle();
  }
  void Release(Point client) {
    screen->ReleaseMouse(At(button, client.x, client.y));
    RunUntilIdle();
  }
  void KeyDown(uint32_t key) {
    screen->KeyDown(key);
    RunUntilIdle();
  }
  void KeyUp(uint32_t key) {
    screen->KeyUp(key);
    RunUntilIdle();
  }
  bool Pushed() { return (Send(button, BM_GETSTATE) & BST_PUSHED) != 0; }

  const Point in{40, 15}, out{-30, 15}, farOut{200, 200};
};

TEST_F(ButtonPressTable, LeftButtonDown) {
  WalkRow({
      {"Idle: focus, capture, pressed; Mouse",
       [&] {
         SetFocus(window);
         Press(in);
         EXPECT_EQ(GetFocus(), button);
         EXPECT_EQ(GetCapture(), button);
         EXPECT_TRUE(Pushed());
         Release(in);
       },
       1,
       {1, 0}},
      {"Space: nothing",
       [&] {
         KeyDown(VK_SPACE);
         Press(in);
         EXPECT_NE(GetCapture(), button) << "the Space press keeps going";
         Release(in);
         EXPECT_TRUE(Pushed()) << "the mouse does not end a Space press";
         KeyUp(VK_SPACE);
       },
       1,
       {1, 0}},
  });
}

TEST_F(ButtonPressTable, PointerMoves) {
  WalkRow({
      {"Idle: nothing",
       [&] {
         Move(in);
         Move(out);
         Move(in);
       },
       0,
       {}},
      {"Mouse: drag out and back",
       [&] {
         Press(in);
         Move(out);
         Move(in);
         Release(in);
       },
       1,
       {1, 0, 1, 0}},
      {"Mouse: moves inside change nothing",
       [&] {
         Press(in);
         Move({10, 5});
         Move({50, 20});
         Release(in);
       },
       1,
       {1, 0}},
      {"Space: nothing",
       [&] {
         KeyDown(VK_SPACE);
         Move(out);
         Move(in);
         KeyUp(VK_SPACE);
       },
       1,
       {1, 0}},
  });
}

TEST_F(ButtonPressTable, LeftButtonUp) {
  const Point onParent{-10, 15};  // the parent's client area beside the button
  WalkRow({
      {"Idle: nothing",
       [&] {
         Press(onParent);
         Move(in);
         Release(in);
       },
       0,
       {}},
      {"Mouse: released over the button, click",
       [&] {
         Press(in);
         Release(in);
       },
       1,
       {1, 0}},
      {"Mouse: dragged out and released outside, no click",
       [&] {
         Press(in);
         Move(out);
         Release(out);
       },
       0,
       {1, 0}},
      {"Mouse: released far away, no click",
       [&] {
         Press(in);
         Release(farOut);
       },
       0,
       {1, 0}},
      {"Space: nothing",
       [&] {
         KeyDown(VK_SPACE);
         Press(onParent);
         Move(in);
         Release(in);
         KeyUp(VK_SPACE);
       },
       1,
       {1, 0}},
  });
}

TEST_F(ButtonPressTable, SpaceDown) {
  WalkRow({
      {"Idle: pressed; Space",
       [&] {
         KeyDown(VK_SPACE);
         EXPECT_TRUE(Pushed());
         EXPECT_EQ(Clicks(), 0);
         KeyUp(VK_SPACE);
       },
       1,
       {1, 0}},
      {"Space: nothing (key repeat)",
       [&] {
         screen->KeyDown(VK_SPACE);
         screen->KeyDown(VK_SPACE);
         screen->KeyUp(VK_SPACE);
       },
       1,
       {1, 0}},
      {"Mouse: nothing",
       [&] {
         Press(in);
         KeyDown(VK_SPACE);
         KeyUp(VK_SPACE);
         Release(in);
       },
       1,
       {1, 0}},
  });
}

TEST_F(ButtonPressTable, SpaceUp) {
  WalkRow({
      {"Idle: nothing", [&] { KeyUp(VK_SPACE); }, 0, {}},
      {"Space: released, click; Idle", [&] { screen->PressKey(VK_SPACE); }, 1, {1, 0}},
      {"Mouse: nothing",
       [&] {
         Press(in);
         KeyUp(VK_SPACE);
         Release(out);
       },
       0,
       {1, 0}},
  });
}

TEST_F(ButtonPressTable, Enter) {
  WalkRow({
      {"Idle: click", [&] { screen->PressKey(VK_RETURN); }, 1, {}},
      {"Mouse: nothing",
       [&] {
         Press(in);
         screen->PressKey(VK_RETURN);
         RunUntilIdle();
         Release(out);
       },
       0,
       {1, 0}},
      {"Space: nothing",
       [&] {
         KeyDown(VK_SPACE);
         screen->PressKey(VK_RETURN);
         RunUntilIdle();
         EXPECT_EQ(Clicks(), 0);
         KeyUp(VK_SPACE);
       },
       1,
       {1, 0}},
  });
}

TEST_F(ButtonPressTable, CaptureLostFocusLostOrDisabled) {
  // A press cut short by the event: the pressed look goes at once, the button lets go of any
  // capture, and the end of the press clicks nothing.
  using Action = std::function<void()>;
  auto cutShort = [&](Action start, Action event, Action end) {
    return [=, this] {
      start();
      event();
      RunUntilIdle();
      EXPECT_FALSE(Pushed());
      EXPECT_NE(GetCapture(), button);
      end();
    };
  };
  const Action pressMouse = [&] { Press(in); };
  const Action releaseMouse = [&] {
    Release(in);
    ReleaseCapture();  // from the window that took it
  };
  const Action pressSpace = [&] { KeyDown(VK_SPACE); };
  const Action releaseSpace = [&] { KeyUp(VK_SPACE); };
  const Action takeCapture = [&] { SetCapture(window); };
  const Action releaseCapture = [] { ReleaseCapture(); };
  const Action loseFocus = [&] { SetFocus(window); };
  const Action disable = [&] { EnableWindow(button, false); };
  WalkRow({
      {"Idle: disabled, nothing", disable, 0, {}},
      {"Mouse: capture taken by another window, released, no click",
       cutShort(pressMouse, takeCapture, releaseMouse),
       0,
       {1, 0}},
      {"Mouse: capture released, released, no click",
       cutShort(pressMouse, releaseCapture, releaseMouse),
       0,
       {1, 0}},
      {"Mouse: focus lost, released, no click",
       cutShort(pressMouse, loseFocus, releaseMouse),
       0,
       {1, 0}},
      {"Mouse: disabled, released, no click",
       cutShort(pressMouse, disable, releaseMouse),
       0,
       {1, 0}},
      {"Space: focus lost, released", cutShort(pressSpace, loseFocus, releaseSpace), 0, {1, 0}},
      {"Space: disabled, released", cutShort(pressSpace, disable, releaseSpace), 0, {1, 0}},
  });
}

// Keys the table does not name pass the button by.
TEST_F(ButtonPressTable, OtherKeysDoNothing) {
  WalkRow({{"Idle: a letter", [&] { screen->PressKey('A'); }, 0, {}}});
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
