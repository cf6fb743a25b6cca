// Both popup menus of the program's real main window on an X screen (Xvfb, the sdl
// back-end), against the stand-in service on loopback, chosen with the mouse through
// xdotool: the operation menu by the right button on a selected result, the system menu by
// the menu button. Each menu is kept as a screenshot with the item about to be chosen
// highlighted; opener_recorder stands in for the browser.
//
// A popup menu runs its own loop on the GUI thread until it closes, so the person at the
// screen is a thread of its own here: it runs xdotool and takes screenshots while the GUI
// thread runs the program's loop. What the person looks at in the windows is sampled on the
// GUI thread by a timer, which fires inside the menu's loop too.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "app/search_state.h"
#include "core/encoding.h"
#include "core/scraper.h"
#include "platform/controls/list_box.h"
#include "platform/controls/popup_menu.h"
#include "platform/form.h"
#include "platform/gdi.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "tests/e2e/program_fixture.h"
#include "tests/platform/shell/recording_opener.h"

namespace {

using platform::Hwnd;
using platform::Point;
using platform::Rect;

constexpr const char* kKeyword = "兔子";

// What the person can see of the program, as the GUI thread last sampled it.
struct Seen {
  Rect menu;  // empty when no popup menu is open
  Hwnd menuOwner = 0;
  int listed = 0;
  bool loading = false;
  int selected = -1;
  std::string secondEntry;  // GBK
  core::VideoRecord record;
  bool aboutShown = false;
  Hwnd aboutOwner = 0;
};

class Sampler {
 public:
  // A hidden child of the main window: a top-level window of its own would be one more
  // window on the X screen.
  explicit Sampler(Hwnd mainWindow) {
    Instance() = this;
    platform::RegisterClass({"MenusE2eSampler", Proc});
    window_ = platform::CreateWindow(0, "MenusE2eSampler", "", platform::WS_CHILD, 0, 0, 0, 0,
                                     mainWindow);
    Sample();
    platform::SetTimer(window_, 1, 5);
  }
  ~Sampler() {
    if (platform::IsWindow(window_)) platform::DestroyWindow(window_);
    Instance() = nullptr;
  }
  Seen Now() const {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  static Sampler*& Instance() {
    static Sampler* sampler = nullptr;
    return sampler;
  }
  static platform::LResult Proc(Hwnd window, platform::Message message, platform::WParam wParam,
                                platform::LParam lParam) {
    if (message == platform::WM_TIMER && Instance()) {
      Instance()->Sample();
      return 0;
    }
    return platform::DefWindowProc(window, message, wParam, lParam);
  }
  void Sample() {
    Seen seen;
    for (Hwnd w : platform::GetTopLevelWindows()) {
      if (platform::GetClassName(w) == platform::kPopupMenuClass && platform::IsWindowVisible(w)) {
        seen.menu = platform::GetWindowRect(w);
        seen.menuOwner = platform::GetOwner(w);
      }
    }
    const Hwnd list = app::MainControl("resultList");
    seen.listed = int(platform::Send(list, platform::LB_GETCOUNT));
    seen.loading = platform::IsWindowVisible(app::MainControl("loadingLabel"));
    seen.selected = int(platform::Send(list, platform::LB_GETCURSEL));
    seen.secondEntry = platform::ListBoxText(list, 1);
    seen.record = app::State().currentRecord;
    const Hwnd about = platform::FormWindow(app::AboutWindowLayout());
    seen.aboutShown = about != 0 && platform::IsWindowVisible(about);
    seen.aboutOwner = platform::GetOwner(about);
    std::lock_guard lock(mutex_);
    seen_ = std::move(seen);
  }

  Hwnd window_ = 0;
  mutable std::mutex mutex_;
  Seen seen_;
};

// Rows of a menu from the top; a separator is thinner than a command. The geometry is the
// popup menu's own (3 pixels of frame, 8 for a separator); the test checks it on the screen
// by the highlight before it clicks.
const std::vector<bool> kOperationSeparators{false, true, false, false};
const std::vector<bool> kSystemSeparators{false, false, true, false, false};

class MenusE2eTest : public e2e::ProgramTest {
 protected:
  // Runs `scenario` as the person at the screen while the GUI thread runs the loop.
  void AsAPerson(const std::function<void()>& scenario) {
    std::atomic<bool> over{false};
    std::thread person([&] {
      scenario();
      over = true;
    });
    WaitUntil([&] { return over.load(); }, "the person's scenario ends", 120000);
    person.join();
  }

  // The middle of a row of a menu standing at r.
  static Point RowMiddle(const Rect& r, const std::vector<bool>& separators, int row) {
    constexpr int kFrame = 3, kSeparator = 8;
    int commands = 0, lines = 0;
    for (bool s : separators) (s ? lines : commands)++;
    const int commandHeight = (r.Height() - 2 * kFrame - lines * kSeparator) / commands;
    int y = r.top + kFrame;
    for (int i = 0; i < row; ++i) y += separators[size_t(i)] ? kSeparator : commandHeight;
    return {r.left + r.Width() / 2, y + commandHeight / 2};
  }

  // With the menu opening after a press at `pressedAt`: checks where it stands, points at
  // the row, keeps a screenshot once the row is highlighted, and chooses it with `button`.
  void ChooseRow(Point pressedAt, const std::vector<bool>& separators, int row,
                 const std::string& shotName, int button) {
    ASSERT_TRUE(WaitUntil([&] { return !sampler_->Now().menu.Empty(); }, "the menu opens"));
    const Seen seen = sampler_->Now();
    const Rect r = seen.menu;
    EXPECT_EQ(r.left, pressedAt.x + 3);
    EXPECT_EQ(r.top, pressedAt.y + 3);
    EXPECT_EQ(seen.menuOwner, window_);

    const Point target = RowMiddle(r, separators, row);
    MoveTo(target);
    const uint32_t lit = 0xFF000000u | uint32_t(platform::RedOf(highlight_)) << 16 |
                         uint32_t(platform::GreenOf(highlight_)) << 8 |
                         platform::BlueOf(highlight_);
    e2e::Screenshot shot;
    const bool highlighted = WaitForScreen(
        shotName,
        [&](const e2e::Screenshot& screen) {
          return e2e::NearColor(screen.At(r.left + 5, target.y), lit, 12);
        },
        &shot, 15000);
    EXPECT_TRUE(highlighted) << "the row under the pointer is not highlighted: screen "
                             << e2e::ColorText(shot.At(r.left + 5, target.y)) << "; screenshot "
                             << e2e::ShotPath(shotName);
    ClickAt(target, button);
    ASSERT_TRUE(WaitUntil([&] { return sampler_->Now().menu.Empty(); }, "the menu closes"));
  }

  platform::testing::RecordingOpener opener_;
  std::unique_ptr<Sampler> sampler_;
  platform::Color highlight_ = platform::GetSysColor(platform::COLOR_HIGHLIGHT);
};

TEST_F(MenusE2eTest, BothMenusAtThePointerChosenWithTheMouse) {
  const Hwnd resultList = app::MainControl("resultList");
  const int itemHeight = int(platform::Send(resultList, platform::LB_GETITEMHEIGHT));
  const Point onSearchButton = MiddleOf(app::MainControl("searchButton"));
  const Point onMenuButton = MiddleOf(app::MainControl("menuButton"));
  const Point overFirst = platform::ClientToScreen(resultList, {60, itemHeight / 2});
  const Point overSecond = platform::ClientToScreen(resultList, {60, itemHeight + itemHeight / 2});
  platform::SetWindowText(app::MainControl("keywordEdit"), core::Utf8ToGbk(kKeyword));
  sampler_ = std::make_unique<Sampler>(window_);

  AsAPerson([&] {
    ClickAt(onSearchButton);
    ASSERT_TRUE(WaitUntil(
        [&] {
          const Seen seen = sampler_->Now();
          return seen.listed > 1 && !seen.loading;
        },
        "the results are listed"));

    // Select the second entry, then press the right button over the first: the menu acts on
    // the selection, which the right button leaves alone.
    ClickAt(overSecond);
    ASSERT_TRUE(WaitUntil(
        [&] {
          const Seen seen = sampler_->Now();
          return seen.selected == 1 && seen.record.title == seen.secondEntry;
        },
        "the second result is selected"));
    const std::string link = sampler_->Now().record.link;
    const std::string action = link.find("56.com") != std::string::npos      ? "56"
                               : link.find("youku.com") != std::string::npos ? "youku"
                                                                             : "unknown";

    ClickAt(overFirst, 3);
    ChooseRow(overFirst, kOperationSeparators, 2, "operation_menu_e2e", 1);
    EXPECT_EQ(sampler_->Now().selected, 1);
    EXPECT_EQ(opener_.Opened(), std::vector<std::string>{service_->Base() + "/vcurl.php?action=" +
                                                         action + "&url=" + link});

    // The system menu: the help page, then the about window.
    opener_.Clear();
    ClickAt(onMenuButton);
    ChooseRow(onMenuButton, kSystemSeparators, 0, "system_menu_e2e", 1);
    EXPECT_EQ(opener_.Opened(), std::vector<std::string>{service_->Base() + "/forum-42-1.html"});

    opener_.Clear();
    ClickAt(onMenuButton);
    ChooseRow(onMenuButton, kSystemSeparators, 3, "system_menu_about_e2e", 3);
    ASSERT_TRUE(WaitUntil([&] { return sampler_->Now().aboutShown; }, "the about window opens"));
    EXPECT_EQ(sampler_->Now().aboutOwner, window_);
    EXPECT_TRUE(opener_.Opened().empty());
    e2e::Shot("about_from_menu_e2e");
  });
  sampler_.reset();
}

}  // namespace
