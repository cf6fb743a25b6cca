// The message box: centred, modal to the whole program while its own loop runs, closed by
// its button, Enter, Esc or the close box, and the other windows usable again afterwards.

#include <gtest/gtest.h>

#include "controls_fixture.h"
#include "platform/controls/message_box.h"

namespace platform::testing {
namespace {

// Fixture giving each test a push button and an edit made through Make, plus a separate visible
// popup top-level window at 600,100, 200 wide and 100 high, so input to each can be checked while
// the box is open and after it closes.
class MessageBoxTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    button = Make(kButtonClass, "prev", BS_PUSHBUTTON, {20, 20, 100, 50});
    edit = Make(kEditClass, "", 0, {20, 60, 200, 84});
    other = CreateWindow(0, kParentClass, "other", WS_POPUP | WS_VISIBLE, 600, 100, 200, 100, 0);
    // The edit holds the focus before any box opens, so the test can check afterwards that the
    // keyboard comes back to it.
    SetFocus(edit);
    RunUntilIdle();
  }
  // Returns the first top-level window of the box's class, or 0 when none is open.
  static Hwnd OpenBox() {
    for (Hwnd w : GetTopLevelWindows()) {
      if (GetClassName(w) == kMessageBoxClass) return w;
    }
    return 0;
  }
  static Hwnd OkButton(Hwnd box) {
    for (Hwnd child : GetChildren(box)) {
      if (GetClassName(child) == kButtonClass) return child;
    }
    return 0;
  }
  Hwnd button = 0, edit = 0, other = 0;
};

// "没有上一页啦！这是最后一页" and "信息：" in GBK.
const std::string kText =
    "\xC3\xBB\xD3\xD0\xC9\xCF\xD2\xBB\xD2\xB3\xC0\xB2\xA3\xA1\xD5\xE2\xCA\xC7\xD7\xEE\xBA\xF3"
    "\xD2\xBB\xD2\xB3";
const std::string kCaption = "\xD0\xC5\xCF\xA2\xA3\xBA";

TEST_F(MessageBoxTest, OtherWindowsTakeNoInputWhileItIsOpen) {
  // The posted lambda runs while ShowMessageBox below is still inside its own loop, so it checks
  // the open box and then ends it with the final click on its button.
  Later later(window);
  later.Post([&] {
    Hwnd box = OpenBox();
    ASSERT_NE(box, 0u);
    EXPECT_EQ(GetWindowText(box), kCaption);
    Rect r = GetWindowRect(box);
    Size s = GetScreenSize();
    // The box is centred: a box 300 wide on a screen 800 wide has left = (800 - 300) / 2 = 250.
    EXPECT_EQ(r.left, (s.width - r.Width()) / 2);
    EXPECT_EQ(r.top, (s.height - r.Height()) / 2);
    EXPECT_EQ(GetActiveWindow(), box);
    EXPECT_EQ(GetFocus(), OkButton(box));
    EXPECT_EQ(GetWindowText(OkButton(box)), kMessageBoxOkText);

    screen->Click(Middle(button));
    screen->Click(Middle(edit));
    screen->TypeText("typed");
    // The point 650,150 lies inside the other popup, which spans 600 to 800 across and 100 to 200
    // down.
    screen->Click({650, 150});
    RunUntilIdle();
    EXPECT_TRUE(Parent().notes.empty()) << "no click and no change reached the program";
    EXPECT_EQ(GetWindowText(edit), "");
    EXPECT_TRUE(IsWindow(box));
    screen->Click(Middle(OkButton(box)));
  });
  EXPECT_EQ(ShowMessageBox(kText, kCaption), IDOK);
  EXPECT_EQ(OpenBox(), 0u);
  EXPECT_TRUE(IsWindowEnabled(window));
  EXPECT_TRUE(IsWindowEnabled(other));
  EXPECT_EQ(GetFocus(), edit) << "the keyboard goes back where it was";
  screen->Click(Middle(button));
  RunUntilIdle();
  EXPECT_EQ(CodesFrom(button), std::vector<int>{BN_CLICKED});
}

TEST_F(MessageBoxTest, ClosedByKeysAndTheCloseBox) {
  struct Case {
    const char* name;
    std::function<void(Hwnd box)> act;
  };
  const Case cases[] = {
      {"enter", [&](Hwnd) { screen->PressKey(VK_RETURN); }},
      {"space", [&](Hwnd) { screen->PressKey(VK_SPACE); }},
      {"esc", [&](Hwnd) { screen->PressKey(VK_ESCAPE); }},
      {"close box", [&](Hwnd box) { screen->RequestClose(SurfaceOf(box)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Later later(window);
    later.Post([&] { c.act(OpenBox()); });
    EXPECT_EQ(ShowMessageBox("text", "caption"), IDOK);
    EXPECT_EQ(OpenBox(), 0u);
    EXPECT_TRUE(IsWindowEnabled(window));
  }
}

// Only windows the box itself disabled are enabled again when it closes; one the program had
// already disabled stays disabled.
TEST_F(MessageBoxTest, WindowsDisabledBeforeStayDisabled) {
  EnableWindow(other, false);
  Later later(window);
  later.Post([&] { screen->PressKey(VK_RETURN); });
  ShowMessageBox("text", "caption");
  EXPECT_FALSE(IsWindowEnabled(other));
  EXPECT_TRUE(IsWindowEnabled(window));
}

}  // namespace
}  // namespace platform::testing
