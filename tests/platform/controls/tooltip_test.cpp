// The tooltip window as the image kit uses it: created with style 0 and no parent, tools
// added with TTF_SUBCLASS and their text updated; the tip shows after the hover delay on the
// display clock and hides on leave and press.

#include <gtest/gtest.h>

#include <cstring>

#include "controls_fixture.h"
#include "platform/controls/tooltip.h"

namespace platform::testing {
namespace {

class TooltipTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    button = Make(kButtonClass, "tool", BS_PUSHBUTTON, {20, 20, 100, 50});
    tip = CreateWindow(WS_EX_TOPMOST, kTooltipClass, "", 0, 0, 0, 0, 0, 0);
    ASSERT_NE(tip, 0u);
    EXPECT_EQ(Send(tip, TTM_SETMAXTIPWIDTH, 0, 1024), -1);
    RunUntilIdle();
  }
  ToolInfo Record(Hwnd tool, const char* text, uint32_t flags = TTF_SUBCLASS) {
    ToolInfo info;
    info.size = kToolInfoSize;
    info.flags = flags;
    info.window = tool;
    info.rect = GetClientRect(tool);
    info.text = const_cast<char*>(text);
    return info;
  }
  std::string TextOf(Hwnd tool) {
    char buffer[64] = {};
    ToolInfo info = Record(tool, nullptr);
    info.text = buffer;
    Send(tip, TTM_GETTEXTA, sizeof buffer, LParam(&info));
    return buffer;
  }
  void Hover(Point p) {
    screen->MoveMouse(p);
    RunUntilIdle();
    screen->AdvanceClock(kInitialDelayMs);
    RunUntilIdle();
  }
  Hwnd button = 0, tip = 0;
};

TEST_F(TooltipTest, IsAPopupWithoutTaskbarEntryWhateverItWasCreatedWith) {
  auto info = screen->Info(SurfaceOf(tip));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->params.frame, display::FrameKind::Popup);
  EXPECT_FALSE(info->params.taskbar);
  EXPECT_TRUE(info->params.topmost);
  EXPECT_FALSE(IsWindowVisible(tip));
}

TEST_F(TooltipTest, AddUpdateAndReadBack) {
  ToolInfo add = Record(button, "first");
  EXPECT_EQ(Send(tip, TTM_ADDTOOLA, 0, LParam(&add)), 1);
  EXPECT_EQ(TextOf(button), "first");
  ToolInfo update{};
  update.size = kToolInfoSize;
  update.window = button;
  update.text = const_cast<char*>("second");
  EXPECT_EQ(Send(tip, TTM_UPDATETIPTEXTA, 0, LParam(&update)), 1);
  EXPECT_EQ(TextOf(button), "second");
  EXPECT_EQ(Send(tip, TTM_GETTOOLCOUNT), 1);

  // Adding the same tool again replaces it; the tip keeps its own copy of the text.
  char text[] = "third";
  ToolInfo again = Record(button, text);
  Send(tip, TTM_ADDTOOLA, 0, LParam(&again));
  std::strcpy(text, "xxxxx");
  EXPECT_EQ(TextOf(button), "third");
  EXPECT_EQ(Send(tip, TTM_GETTOOLCOUNT), 1);

  // A record that is not the tool-info form is refused, as is an unknown tool.
  ToolInfo wrong = Record(button, "x");
  wrong.size = 12;
  EXPECT_EQ(Send(tip, TTM_ADDTOOLA, 0, LParam(&wrong)), 0);
  EXPECT_EQ(Send(tip, TTM_UPDATETIPTEXTA, 0, LParam(&wrong)), 0);
  ToolInfo stranger = Record(window, "x");
  EXPECT_EQ(Send(tip, TTM_UPDATETIPTEXTA, 0, LParam(&stranger)), 0);
  EXPECT_EQ(Send(tip, TTM_ADDTOOLA, 0, 0), 0);
}

TEST_F(TooltipTest, ShowsAfterTheHoverDelayAndHidesOnLeaveAndPress) {
  ToolInfo add = Record(button, "hint");
  Send(tip, TTM_ADDTOOLA, 0, LParam(&add));
  Point over = Middle(button);
  screen->MoveMouse(over);
  RunUntilIdle();
  screen->AdvanceClock(kInitialDelayMs - 1);
  RunUntilIdle();
  EXPECT_FALSE(IsWindowVisible(tip)) << "not before the delay";
  screen->AdvanceClock(1);
  RunUntilIdle();
  ASSERT_TRUE(IsWindowVisible(tip));
  Rect at = GetWindowRect(tip);
  EXPECT_EQ(at.left, over.x);
  EXPECT_GT(at.top, over.y) << "below the pointer";
  EXPECT_EQ(ScreenPixel(tip, {at.left + at.Width() / 2, at.top + 1}),
            Rgb24(GetSysColor(COLOR_INFOBK)));
  EXPECT_NE(GetActiveWindow(), tip) << "a tip never takes the activation";

  // A new text shows at once in the tip that is up.
  ToolInfo update = Record(button, "a longer hint than before");
  Send(tip, TTM_UPDATETIPTEXTA, 0, LParam(&update));
  RunUntilIdle();
  EXPECT_GT(GetWindowRect(tip).Width(), at.Width());

  // Leaving hides it.
  screen->MoveMouse({over.x + 200, over.y + 200});
  RunUntilIdle();
  EXPECT_FALSE(IsWindowVisible(tip));

  // A press hides it, and it stays hidden while the pointer stays on the tool.
  Hover(over);
  ASSERT_TRUE(IsWindowVisible(tip));
  screen->PressMouse(over);
  screen->ReleaseMouse(over);
  RunUntilIdle();
  EXPECT_FALSE(IsWindowVisible(tip));
  screen->MoveMouse({over.x + 1, over.y});
  screen->AdvanceClock(kInitialDelayMs * 2);
  RunUntilIdle();
  EXPECT_FALSE(IsWindowVisible(tip));

  // After a while it goes by itself.
  screen->MoveMouse({over.x + 200, over.y + 200});
  Hover(over);
  ASSERT_TRUE(IsWindowVisible(tip));
  screen->AdvanceClock(kAutoPopMs);
  RunUntilIdle();
  EXPECT_FALSE(IsWindowVisible(tip));
}

TEST_F(TooltipTest, WatchingPassesEveryMessageOnAndEndsWithTheTool) {
  ToolInfo add = Record(button, "hint");
  Send(tip, TTM_ADDTOOLA, 0, LParam(&add));
  screen->Click(Middle(button));
  RunUntilIdle();
  EXPECT_EQ(CodesFrom(button), std::vector<int>{BN_CLICKED}) << "the button still works";
  // An empty text shows no tip.
  ToolInfo empty = Record(button, nullptr);
  Send(tip, TTM_UPDATETIPTEXTA, 0, LParam(&empty));
  screen->MoveMouse({0, 0});
  RunUntilIdle();
  Hover(Middle(button));
  EXPECT_FALSE(IsWindowVisible(tip));

  DestroyWindow(button);
  EXPECT_EQ(Send(tip, TTM_GETTOOLCOUNT), 0);
  // A tool that outlives its tip window goes on working.
  Hwnd other = Make(kButtonClass, "other", BS_PUSHBUTTON, {20, 60, 100, 90});
  ToolInfo watch = Record(other, "x");
  Send(tip, TTM_ADDTOOLA, 0, LParam(&watch));
  DestroyWindow(tip);
  screen->Click(Middle(other));
  RunUntilIdle();
  EXPECT_EQ(CodesFrom(other), std::vector<int>{BN_CLICKED});
}

}  // namespace
}  // namespace platform::testing
