// The tooltip window as the image kit uses it: created with style 0 and no parent, tools
// added with TTF_SUBCLASS and their text updated; the tip follows the pointer through the
// phases of its table, on the display clock.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "controls_fixture.h"
#include "platform/controls/tooltip.h"

namespace platform::testing {
namespace {

// Fixture with one button as the tool and a tip made with WS_EX_TOPMOST, style 0, no parent and no
// size.
class TooltipTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    button = Make(kButtonClass, "tool", BS_PUSHBUTTON, {20, 20, 100, 50});
    tip = CreateWindow(WS_EX_TOPMOST, kTooltipClass, "", 0, 0, 0, 0, 0, 0);
    ASSERT_NE(tip, 0u);
    // The first setting of the maximum width is expected to answer -1.
    EXPECT_EQ(Send(tip, TTM_SETMAXTIPWIDTH, 0, 1024), -1);
    RunUntilIdle();
  }
  // Builds a record covering the tool's whole client rectangle; by default TTF_SUBCLASS makes the
  // tip watch the tool's own messages, and the const text is cast because the record's field is
  // not const.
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
    // The buffer starts zeroed, so the string returned ends at the first NUL even when the tip
    // writes nothing; its size goes to the tip as the limit.
    char buffer[64] = {};
    ToolInfo info = Record(tool, nullptr);
    info.text = buffer;
    Send(tip, TTM_GETTEXTA, sizeof buffer, LParam(&info));
    return buffer;
  }
  // The move is handled before the clock advances, so the show timer starts at the move and a full
  // initial delay brings the tip up.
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
  // Whatever style it was created with, the tip's surface is a topmost popup with no taskbar
  // entry, hidden until a tool is hovered.
  EXPECT_EQ(info->params.frame, display::FrameKind::Popup);
  EXPECT_FALSE(info->params.taskbar);
  EXPECT_TRUE(info->params.topmost);
  EXPECT_FALSE(IsWindowVisible(tip));
}

TEST_F(TooltipTest, AddUpdateAndReadBack) {
  ToolInfo add = Record(button, "first");
  EXPECT_EQ(Send(tip, TTM_ADDTOOLA, 0, LParam(&add)), 1);
  EXPECT_EQ(TextOf(button), "first");
  // An update record needs only the size, the tool's window and the new text.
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
  // Adding the same window again replaces its tool, so the count stays 1.
  EXPECT_EQ(Send(tip, TTM_GETTOOLCOUNT), 1);

  // A record that is not the tool-info form is refused, as is an unknown tool.
  ToolInfo wrong = Record(button, "x");
  // A size other than kToolInfoSize marks the record as not the tool-info form; a null record at
  // the last call is refused too.
  wrong.size = 12;
  EXPECT_EQ(Send(tip, TTM_ADDTOOLA, 0, LParam(&wrong)), 0);
  EXPECT_EQ(Send(tip, TTM_UPDATETIPTEXTA, 0, LParam(&wrong)), 0);
  ToolInfo stranger = Record(window, "x");
  EXPECT_EQ(Send(tip, TTM_UPDATETIPTEXTA, 0, LParam(&stranger)), 0);
  EXPECT_EQ(Send(tip, TTM_ADDTOOLA, 0, 0), 0);
}

TEST_F(TooltipTest, NewTextShowsAtOnceInTheTipThatIsUp) {
  ToolInfo add = Record(button, "hint");
  Send(tip, TTM_ADDTOOLA, 0, LParam(&add));
  Hover(Middle(button));
  ASSERT_TRUE(IsWindowVisible(tip));
  const Rect at = GetWindowRect(tip);
  ToolInfo update = Record(button, "a longer hint than before");
  Send(tip, TTM_UPDATETIPTEXTA, 0, LParam(&update));
  RunUntilIdle();
  // The tip that is up grows for the longer text without a new hover.
  EXPECT_GT(GetWindowRect(tip).Width(), at.Width());
}

// The phase table at the top of tooltip.cpp, one test a row, named after the row; each case
// is a cell of the row, named after its column. Two tools, "hint" on the button and "other"
// on a second button beside it; a case starts with the pointer on neither (Idle), reaches the row's
// phase, then gives the column's event and checks what shows.
class TooltipPhaseTable : public TooltipTest {
 protected:
  void SetUp() override {
    TooltipTest::SetUp();
    // Beside the button, clear of the tip that shows below the pointer.
    other = Make(kButtonClass, "other", BS_PUSHBUTTON, {150, 20, 230, 50});
    for (auto [tool, text] : {std::pair{button, "hint"}, {other, "other"}}) {
      ToolInfo add = Record(tool, text);
      ASSERT_EQ(Send(tip, TTM_ADDTOOLA, 0, LParam(&add)), 1);
    }
    over = Middle(button);
    overOther = Middle(other);
    // 200 pixels right of and below the button's middle, a point on neither tool.
    away = {over.x + 200, over.y + 200};
  }

  struct Cell {
    const char* name;
    std::function<void()> act;
  };
  // Every cell starts by moving the pointer to away, which brings the tip back to Idle from each
  // phase, so no cell depends on the one before.
  void WalkRow(const std::function<void()>& reachPhase, const std::vector<Cell>& cells) {
    for (const Cell& cell : cells) {
      SCOPED_TRACE(cell.name);
      MoveTo(away);
      reachPhase();
      cell.act();
    }
  }

  void MoveTo(Point p) {
    screen->MoveMouse(p);
    RunUntilIdle();
  }
  void PressAndRelease(Point p) {
    // Press and release at the same point with no move between them.
    screen->PressMouse(p);
    screen->ReleaseMouse(p);
    RunUntilIdle();
  }
  void Wheel(Point p) {
    // A single wheel notch of -120.
    screen->TurnWheel(p, -120);
    RunUntilIdle();
  }
  void Wait(unsigned ms) {
    screen->AdvanceClock(ms);
    RunUntilIdle();
  }
  // The tip is up with this text.
  ::testing::AssertionResult Showing(const std::string& text) {
    if (!IsWindowVisible(tip)) return ::testing::AssertionFailure() << "no tip";
    if (GetWindowText(tip) != text) {
      return ::testing::AssertionFailure() << "the tip says \"" << GetWindowText(tip) << "\"";
    }
    return ::testing::AssertionSuccess();
  }
  bool Hidden() { return !IsWindowVisible(tip); }

  Hwnd other = 0;
  Point over, overOther, away;
};

TEST_F(TooltipPhaseTable, Idle) {
  WalkRow([] {}, {
                     {"pointer enters a tool: Waiting (show timer on)",
                      [&] {
                        MoveTo(over);
                        Wait(kInitialDelayMs);
                        EXPECT_TRUE(Showing("hint"));
                      }},
                     {"pointer leaves it: nothing",
                      [&] {
                        // A point 10 pixels beside away is still on no tool, so after a full delay
                        // nothing shows.
                        MoveTo({away.x + 10, away.y});
                        Wait(kInitialDelayMs);
                        EXPECT_TRUE(Hidden());
                      }},
                     {"button: nothing, a tool entered afterwards shows its tip",
                      [&] {
                        // A press away from every tool does not suppress tips: entering the button
                        // afterwards still shows its own.
                        PressAndRelease(away);
                        MoveTo(over);
                        Wait(kInitialDelayMs);
                        EXPECT_TRUE(Showing("hint"));
                      }},
                 });
}

TEST_F(TooltipPhaseTable, Waiting) {
  WalkRow([&] { MoveTo(over); },
          {
              {"pointer enters another tool: Waiting for it, the delay from the start",
               [&] {
                 // Entering the second tool restarts the delay: after delay - 1 on each tool the
                 // tip is still hidden, and one more millisecond shows "other", counted from the
                 // second entry.
                 Wait(kInitialDelayMs - 1);
                 MoveTo(overOther);
                 Wait(kInitialDelayMs - 1);
                 EXPECT_TRUE(Hidden());
                 Wait(1);
                 EXPECT_TRUE(Showing("other"));
               }},
              {"pointer leaves it: Idle",
               [&] {
                 MoveTo(away);
                 Wait(kInitialDelayMs);
                 EXPECT_TRUE(Hidden());
               }},
              {"button: Suppressed",
               [&] {
                 PressAndRelease(over);
                 // A one-pixel move stays on the same tool and does not start the show timer
                 // again, so even twice the delay shows nothing.
                 MoveTo({over.x + 1, over.y});
                 Wait(kInitialDelayMs * 2);
                 EXPECT_TRUE(Hidden());
               }},
              {"wheel: Suppressed",
               [&] {
                 Wheel(over);
                 Wait(kInitialDelayMs * 2);
                 EXPECT_TRUE(Hidden());
               }},
              {"show timer: Shown, below the pointer, without the activation",
               [&] {
                 // The tip must appear exactly at the delay: hidden 1 ms before it, up at it.
                 Wait(kInitialDelayMs - 1);
                 EXPECT_TRUE(Hidden()) << "not before the delay";
                 Wait(1);
                 ASSERT_TRUE(Showing("hint"));
                 const Rect at = GetWindowRect(tip);
                 EXPECT_EQ(at.left, over.x);
                 EXPECT_GT(at.top, over.y) << "below the pointer";
                 // A pixel just inside the tip's top edge shows the COLOR_INFOBK background, so
                 // the tip was painted.
                 EXPECT_EQ(ScreenPixel(tip, {at.left + at.Width() / 2, at.top + 1}),
                           Rgb24(GetSysColor(COLOR_INFOBK)));
                 EXPECT_NE(GetActiveWindow(), tip) << "a tip never takes the activation";
               }},
          });
}

TEST_F(TooltipPhaseTable, Shown) {
  WalkRow([&] { Hover(over); },
          {
              {"pointer enters another tool: hidden, Waiting for it",
               [&] {
                 ASSERT_TRUE(Showing("hint"));
                 MoveTo(overOther);
                 // The tip hides at once on entering the second tool, before any clock advance.
                 EXPECT_TRUE(Hidden());
                 Wait(kInitialDelayMs);
                 EXPECT_TRUE(Showing("other"));
               }},
              {"pointer leaves it: Idle (hidden)",
               [&] {
                 ASSERT_TRUE(Showing("hint"));
                 MoveTo(away);
                 EXPECT_TRUE(Hidden());
               }},
              {"button: Suppressed, hidden while the pointer stays on the tool",
               [&] {
                 ASSERT_TRUE(Showing("hint"));
                 PressAndRelease(over);
                 EXPECT_TRUE(Hidden());
                 MoveTo({over.x + 1, over.y});
                 Wait(kInitialDelayMs * 2);
                 EXPECT_TRUE(Hidden());
               }},
              {"wheel: Suppressed",
               [&] {
                 ASSERT_TRUE(Showing("hint"));
                 Wheel(over);
                 EXPECT_TRUE(Hidden());
                 Wait(kInitialDelayMs * 2);
                 EXPECT_TRUE(Hidden());
               }},
              {"pop timer: Suppressed",
               [&] {
                 ASSERT_TRUE(Showing("hint"));
                 // After the pop delay the tip hides and stays hidden, since the pointer has not
                 // left the tool.
                 Wait(kAutoPopMs);
                 EXPECT_TRUE(Hidden());
                 Wait(kInitialDelayMs * 2);
                 EXPECT_TRUE(Hidden());
               }},
          });
}

TEST_F(TooltipPhaseTable, Suppressed) {
  WalkRow(
      [&] {
        Hover(over);
        // The Suppressed phase is reached by showing the tip and then pressing on the tool.
        PressAndRelease(over);
      },
      {
          {"pointer enters another tool: Waiting for it",
           [&] {
             MoveTo(overOther);
             Wait(kInitialDelayMs);
             EXPECT_TRUE(Showing("other"));
           }},
          {"pointer leaves it: Idle, so coming back shows the tip again",
           [&] {
             MoveTo(away);
             // Passing through away returns to Idle, so entering the button again shows the tip
             // after the delay.
             MoveTo(over);
             Wait(kInitialDelayMs);
             EXPECT_TRUE(Showing("hint"));
           }},
          {"button and wheel: nothing",
           [&] {
             PressAndRelease(over);
             Wheel(over);
             Wait(kInitialDelayMs * 2);
             EXPECT_TRUE(Hidden());
           }},
          {"timers: nothing",
           [&] {
             // Neither timer brings the tip back while the pointer stays on the tool.
             Wait(kInitialDelayMs);
             Wait(kAutoPopMs);
             EXPECT_TRUE(Hidden());
           }},
      });
}

TEST_F(TooltipTest, WatchingPassesEveryMessageOnAndEndsWithTheTool) {
  ToolInfo add = Record(button, "hint");
  Send(tip, TTM_ADDTOOLA, 0, LParam(&add));
  screen->Click(Middle(button));
  RunUntilIdle();
  // The watching tip passes the click on, so the button still reports exactly one BN_CLICKED.
  EXPECT_EQ(CodesFrom(button), std::vector<int>{BN_CLICKED}) << "the button still works";
  // An empty text shows no tip.
  ToolInfo empty = Record(button, nullptr);
  Send(tip, TTM_UPDATETIPTEXTA, 0, LParam(&empty));
  // Moving to 0,0 first makes the following hover a fresh entry onto the button.
  screen->MoveMouse({0, 0});
  RunUntilIdle();
  Hover(Middle(button));
  EXPECT_FALSE(IsWindowVisible(tip));

  DestroyWindow(button);
  // Destroying the tool removes it from the tip, so the count falls to 0.
  EXPECT_EQ(Send(tip, TTM_GETTOOLCOUNT), 0);
  // A tool that outlives its tip window goes on working.
  Hwnd other = Make(kButtonClass, "other", BS_PUSHBUTTON, {20, 60, 100, 90});
  ToolInfo watch = Record(other, "x");
  Send(tip, TTM_ADDTOOLA, 0, LParam(&watch));
  // The tip goes while still watching the second button; that button's later click must still
  // reach its parent.
  DestroyWindow(tip);
  screen->Click(Middle(other));
  RunUntilIdle();
  EXPECT_EQ(CodesFrom(other), std::vector<int>{BN_CLICKED});
}

}  // namespace
}  // namespace platform::testing
