// The system menu of the main window on the headless display: where it opens, what each of
// its commands does when chosen with the mouse, that closing it without a choice does
// nothing, and the way out through the exit sequence.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/service_addresses.h"
#include "platform/form.h"
#include "platform/run_context.h"
#include "platform/window.h"
#include "tests/app/app_fixture.h"
#include "tests/app/popup_menu_driver.h"
#include "tests/platform/shell/recording_opener.h"

namespace app::testing {
namespace {

using platform::Hwnd;
using platform::display::MouseButton;

// The commands of the system menu from the top; the separator is not one of them.
enum SystemCommand { kHelp, kUpdate, kAbout, kExit, kSystemCommands };

class SystemMenuTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    if (HasFatalFailure()) return;
    ServiceAddresses addresses = BuiltInAddresses();
    addresses.homeSiteBase = "http://home.test";
    addresses.parseServiceBase = "http://parse.test";
    UseAddresses(addresses);
    ASSERT_NE(LoadMainWindow(), 0u);
  }

  // Clicks menuButton and, once the menu is open, runs `inMenu` with it; returns when the
  // menu's command (if any) has run.
  void WithSystemMenu(const std::function<void(Hwnd menu)>& inMenu) {
    const platform::Rect button = platform::GetWindowRect(MainControl("menuButton"));
    pointer = {button.left + button.Width() / 2, button.top + button.Height() / 2};
    {
      WhenMenuOpen step(screen, inMenu);
      screen->Click(pointer);
      Pump();
    }
    EXPECT_EQ(OpenPopupMenu(), 0u) << "the menu is gone";
  }
  // Opens the system menu and chooses a command with the mouse.
  void Choose(SystemCommand command, MouseButton button = MouseButton::Left) {
    WithSystemMenu([&](Hwnd menu) {
      const std::vector<platform::Point> commands = CommandPoints(screen, menu);
      ASSERT_EQ(commands.size(), size_t(kSystemCommands));
      screen->Click(commands[command], button);
    });
  }
  static std::vector<Hwnd> AboutWindows() {
    std::vector<Hwnd> found;
    for (Hwnd w : platform::GetTopLevelWindows()) {
      if (w == platform::FormWindow(AboutWindowLayout())) found.push_back(w);
    }
    return found;
  }

  platform::testing::RecordingOpener opener;
  platform::Point pointer;
};

TEST_F(SystemMenuTest, OpensThreePixelsRightOfAndBelowThePointerOwnedByTheMainWindow) {
  WithSystemMenu([&](Hwnd menu) {
    const platform::Rect r = platform::GetWindowRect(menu);
    EXPECT_EQ(r.left, pointer.x + 3);
    EXPECT_EQ(r.top, pointer.y + 3);
    EXPECT_EQ(platform::GetOwner(menu), MainWindow());
    EXPECT_EQ(CommandPoints(screen, menu).size(), size_t(kSystemCommands));
    screen->PressKey(platform::VK_ESCAPE);
  });
}

TEST_F(SystemMenuTest, SitePagesOpenInTheBrowserWithEitherButton) {
  struct Case {
    SystemCommand command;
    MouseButton button;
    const char* address;
  };
  const Case cases[] = {
      {kHelp, MouseButton::Left, "http://home.test/forum-42-1.html"},
      {kUpdate, MouseButton::Left, "http://home.test/"},
      {kHelp, MouseButton::Right, "http://home.test/forum-42-1.html"},
      {kUpdate, MouseButton::Right, "http://home.test/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    opener.Clear();
    Choose(c.command, c.button);
    EXPECT_EQ(opener.Opened(), std::vector<std::string>{c.address});
    EXPECT_TRUE(AboutWindows().empty());
  }
}

TEST_F(SystemMenuTest, AboutOpensOneWindowOwnedByTheMainWindowAndBringsItForward) {
  Choose(kAbout);
  const Hwnd about = platform::FormWindow(AboutWindowLayout());
  ASSERT_NE(about, 0u) << "the about window is open";
  EXPECT_EQ(platform::GetOwner(about), MainWindow());
  EXPECT_TRUE(platform::IsWindowVisible(about));
  EXPECT_TRUE(platform::IsWindowEnabled(MainWindow())) << "not modal: the main window stays usable";

  // The main window still takes input while the about window is open.
  WithSystemMenu([&](Hwnd) { screen->PressKey(platform::VK_ESCAPE); });

  // A second choice makes no second window; a minimised one comes back.
  platform::ShowWindow(about, platform::Show::Minimize);
  Pump();
  ASSERT_TRUE(platform::IsIconic(about));
  Choose(kAbout);
  EXPECT_EQ(AboutWindows(), std::vector<Hwnd>{about});
  EXPECT_FALSE(platform::IsIconic(about));
  EXPECT_TRUE(platform::IsWindowVisible(about));

  // Behind the main window, a second choice brings it forward.
  platform::SetActiveWindow(MainWindow());
  Pump();
  Choose(kAbout);
  EXPECT_EQ(AboutWindows(), std::vector<Hwnd>{about});
  EXPECT_EQ(platform::GetActiveWindow(), about);
  EXPECT_TRUE(opener.Opened().empty());
}

TEST_F(SystemMenuTest, ClosingWithoutAChoiceRunsNothing) {
  using Screen = platform::display::HeadlessDisplay;
  struct Case {
    const char* what;
    std::function<void(Screen*)> close;
  };
  const Case cases[] = {
      {"Esc", [](Screen* s) { s->PressKey(platform::VK_ESCAPE); }},
      {"a press outside",
       [](Screen* s) {
         s->Click({40, 980});
       }},
      {"a right press outside",
       [](Screen* s) {
         s->Click({40, 980}, MouseButton::Right);
       }},
      {"a click on the separator",
       [](Screen* s) {
         const std::vector<platform::Point> commands = CommandPoints(s, OpenPopupMenu());
         ASSERT_EQ(commands.size(), size_t(kSystemCommands));
         // The separator lies between the second and the third command.
         const int between = (commands[kUpdate].y + commands[kAbout].y) / 2;
         s->Click({commands[kUpdate].x, between});
         platform::RunUntilIdle();
         ASSERT_NE(OpenPopupMenu(), 0u) << "a click on the separator keeps the menu open";
         s->PressKey(platform::VK_ESCAPE);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WithSystemMenu([&](Hwnd) { c.close(screen); });
    EXPECT_TRUE(opener.Opened().empty());
    EXPECT_TRUE(AboutWindows().empty());
    EXPECT_NE(MainWindow(), 0u);
  }
}

// A press that only closes the menu is the menu's: on a button it clicks nothing, and the
// button's next click is its own again. Both clicks are queued before the menu opens, so the
// menu's own loop takes the second one as it takes a person's.
TEST_F(SystemMenuTest, APressOnAButtonThatDismissesTheMenuClicksNothing) {
  static int searches = 0;
  searches = 0;
  platform::RegisterHandler("StartSearch", [] { ++searches; });
  const Hwnd searchButton = MainControl("searchButton");
  const platform::Rect menuButton = platform::GetWindowRect(MainControl("menuButton"));
  const platform::Rect below = platform::GetWindowRect(searchButton);
  const platform::Point onSearchButton{below.left + below.Width() / 2,
                                       below.top + below.Height() / 2};
  {
    const MouseButtonsSeen seen(searchButton);
    screen->Click(
        {menuButton.left + menuButton.Width() / 2, menuButton.top + menuButton.Height() / 2});
    screen->Click(onSearchButton);
    Pump();
    EXPECT_EQ(OpenPopupMenu(), 0u) << "the press closed the menu";
    EXPECT_EQ(seen.count(), 0) << "the button got neither the press nor the release";
  }
  EXPECT_EQ(searches, 0);
  EXPECT_TRUE(opener.Opened().empty());
  EXPECT_TRUE(AboutWindows().empty());

  screen->Click(onSearchButton);
  Pump();
  EXPECT_EQ(searches, 1) << "the next click is the button's own";
}

// The exit sequence ends the process, so these run in a child process of their own.
void MarkCleanup() {
  static const char kMark[] = "clean-up ran\n";
  (void)!write(STDERR_FILENO, kMark, sizeof kMark - 1);
}

using SystemMenuDeathTest = SystemMenuTest;

TEST_F(SystemMenuDeathTest, ExitRunsTheExitSequenceWithCodeZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        platform::RegisterExitCleanup(MarkCleanup);
        Choose(kExit);
        std::abort();  // not reached when the menu ended the program
      },
      ::testing::ExitedWithCode(0), "clean-up ran");
  EXPECT_EXIT(
      {
        platform::RegisterExitCleanup(MarkCleanup);
        ClickControl(MainControl("exitButton"));
        std::abort();
      },
      ::testing::ExitedWithCode(0), "clean-up ran");
}

}  // namespace
}  // namespace app::testing
