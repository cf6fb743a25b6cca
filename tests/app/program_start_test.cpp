// Start-up in the test process (no system.ini beside the test program), the about window's
// ways to open and close, and the ways the main window closes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "app/main_window.h"
#include "app/program_start.h"
#include "app/search_state.h"
#include "app/video_actions.h"
#include "platform/controls/list_box.h"
#include "platform/form.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/run_context.h"
#include "platform/window.h"
#include "tests/app/app_fixture.h"

namespace app {
namespace {

using namespace platform;

class ProgramStartTest : public testing::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // A system.ini in the run directory would start a search at load and spoil the empty state
    // these tests expect.
    ASSERT_FALSE(std::filesystem::exists(RunDirectory() + "/system.ini"))
        << "these tests need a run directory without system.ini";
  }
  // This returns 0 while no about window exists.
  Hwnd About() const { return FormWindow(AboutWindowLayout()); }
};

TEST_F(ProgramStartTest, WithoutConfigurationNothingIsSearched) {
  const Hwnd window = LoadProgram();
  // Pumping lets any start-up work finish before the state is checked.
  Pump();
  ASSERT_NE(window, 0u);
  EXPECT_EQ(window, MainWindow());
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(TextOf(MainControl("keywordEdit")), "");
  EXPECT_EQ(TextOf(MainControl("pageLabel")), "当前页面：");
  EXPECT_FALSE(IsWindowVisible(MainControl("loadingLabel")));
  EXPECT_EQ(Send(MainControl("resultList"), LB_GETCOUNT), 0);
  EXPECT_EQ(State().pageNumber.load(), 0);
  // A handle of 0 means no worker thread was started.
  EXPECT_EQ(State().workerHandle, 0u);
  EXPECT_TRUE(State().blocks.empty());
  EXPECT_TRUE(State().currentRecord.isEmpty);
}

TEST_F(ProgramStartTest, TheAboutWindowClosesEveryWayAndLeavesTheMainWindow) {
  const Hwnd main = LoadProgram();
  ASSERT_NE(main, 0u);
  struct Way {
    const char* what;
    std::function<void(Hwnd about)> close;
  } ways[] = {
      {"a click on the button", [this](Hwnd) { ClickControl(AboutControl("aboutCloseButton")); }},
      {"Enter", [this](Hwnd) { PressKey(VK_RETURN); }},
      {"Alt+A", [this](Hwnd) { PressKey('A', MOD_ALT); }},
      {"Esc", [this](Hwnd) { PressKey(VK_ESCAPE); }},
      {"the close box",
       [this](Hwnd about) {
         // This is the close request a window manager sends when the close box is clicked; the
         // pump then carries it out.
         screen->RequestClose(SurfaceOf(about));
         Pump();
       }},
      {"Alt+F4", [this](Hwnd) { PressKey(VK_F4, MOD_ALT); }},
      {"CloseAbout itself",
       [this](Hwnd) {
         CloseAbout();
         Pump();
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    // Each way opens a fresh about window, since the previous way destroyed the last one.
    ShowAbout();
    Pump();
    const Hwnd about = About();
    ASSERT_NE(about, 0u);
    EXPECT_EQ(GetActiveWindow(), about);
    way.close(about);
    EXPECT_EQ(About(), 0u);
    EXPECT_FALSE(IsWindow(about));
    EXPECT_TRUE(IsWindowVisible(main)) << "the main window stays";
    EXPECT_EQ(MainWindow(), main);
  }
  // With the about window closed, Enter in the main window presses nothing.
  SetFocus(MainControl("keywordEdit"));
  PressKey(VK_RETURN);
  // The main window is unchanged, so Enter did not close it.
  EXPECT_EQ(MainWindow(), main);
}

TEST_F(ProgramStartTest, AboutOpenedAgainIsTheSameWindowRestoredOrBroughtForward) {
  const Hwnd main = LoadProgram();
  ShowAbout();
  Pump();
  const Hwnd about = About();
  ASSERT_NE(about, 0u);
  EXPECT_EQ(GetOwner(about), main);
  // The count is kept to prove that opening the about window again makes no second window.
  const size_t windows = GetTopLevelWindows().size();

  ShowWindow(about, Show::Minimize);
  Pump();
  ASSERT_TRUE(IsIconic(about));
  ShowAbout();
  Pump();
  EXPECT_EQ(About(), about);
  EXPECT_FALSE(IsIconic(about)) << "restored";
  EXPECT_TRUE(IsWindowVisible(about));

  // Making the main window active first shows that ShowAbout brings the existing about window
  // forward.
  SetActiveWindow(main);
  Pump();
  ShowAbout();
  Pump();
  EXPECT_EQ(About(), about);
  EXPECT_EQ(GetActiveWindow(), about) << "brought forward";
  EXPECT_EQ(GetTopLevelWindows().size(), windows) << "still one about window";

  // The main window stays usable beside it: not modal.
  SetFocus(MainControl("keywordEdit"));
  // Typing into the main window while the about window is open shows that the about window is not
  // modal.
  screen->TypeText("猫");
  Pump();
  EXPECT_EQ(TextOf(MainControl("keywordEdit")), "猫");

  // Once closed it can be opened again, as a new window.
  CloseAbout();
  Pump();
  ShowAbout();
  Pump();
  EXPECT_NE(About(), 0u);
  EXPECT_NE(About(), about);
}

TEST_F(ProgramStartTest, EscAndAltF4CloseTheMainWindowWithTheAboutWindow) {
  struct Way {
    const char* what;
    uint32_t key, modifiers;
    const char* focus;
  } ways[] = {
      {"Esc in the keyword box", VK_ESCAPE, 0, "keywordEdit"},
      {"Esc in the result list", VK_ESCAPE, 0, "resultList"},
      {"Alt+F4", VK_F4, MOD_ALT, "keywordEdit"},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    // Each case loads the program again, because the previous case destroyed the main window.
    const Hwnd main = LoadProgram();
    ASSERT_NE(main, 0u);
    ShowAbout();
    Pump();
    const Hwnd about = About();
    // The main window is made active so the key goes to it and not to the about window.
    SetActiveWindow(main);
    SetFocus(MainControl(way.focus));
    Pump();
    // This proves the key really reaches the intended control before it is pressed.
    ASSERT_EQ(GetFocus(), MainControl(way.focus));
    PressKey(way.key, way.modifiers);
    EXPECT_FALSE(IsWindow(main));
    EXPECT_FALSE(IsWindow(about)) << "owned by the main window";
    EXPECT_EQ(MainWindow(), 0u);
    // No top-level window is left, so nothing outlives the main window.
    EXPECT_TRUE(GetTopLevelWindows().empty());
    // The loop has nothing left to run and returns at once.
    RunProgramLoop();
  }
}

}  // namespace
}  // namespace app
