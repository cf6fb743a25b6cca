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
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/handlers.h"
#include "app/main_window.h"
#include "app/program_start.h"
#include "app/search_state.h"
#include "app/service_addresses.h"
#include "core/encoding.h"
#include "core/scraper.h"
#include "platform/controls/list_box.h"
#include "platform/controls/popup_menu.h"
#include "platform/form.h"
#include "platform/gdi.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "service/catalogue.h"
#include "tests/app/stand_in.h"
#include "tests/e2e/x_server.h"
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

class MenusE2eTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!server_.Start(&why)) GTEST_SKIP() << "no Xvfb: " << why;
    service::Catalogue catalogue = service::LoadCatalogue(ZEZIZIV_CATALOGUE);
    ASSERT_TRUE(catalogue.error.empty()) << catalogue.error;
    service_ = std::make_unique<app::testing::StandIn>(std::move(catalogue.videos));
    ASSERT_TRUE(service_->Started());

    std::string error;
    ASSERT_TRUE(platform::StartForms(platform::DisplayChoice::Screen, &error)) << error;
    started_ = true;
    // The stand-in also serves the maker's pages and the parsing service.
    app::ServiceAddresses addresses = app::BuiltInAddresses();
    addresses.searchBase = addresses.homeSiteBase = addresses.parseServiceBase = service_->Base();
    app::UseAddresses(addresses);
    // The program's own start-up steps: state, kit, handlers, the skinned main window.
    window_ = app::LoadProgram();
    ASSERT_NE(window_, 0u);
    ASSERT_TRUE(RunLoopUntil([&] { return platform::IsWindowVisible(window_); }, "the window shows"));
  }

  void TearDown() override {
    if (!started_) return;
    const platform::Hthread worker = app::State().workerHandle;
    RunLoopUntil([&] { return worker == 0 || platform::WaitForThread(worker, 0); },
                 "the search worker has returned");
    platform::Stop();
    app::ReleaseSearchState();
    app::UseAddresses(app::BuiltInAddresses());
  }

  // The GUI thread's loop, until done() holds.
  static bool RunLoopUntil(const std::function<bool()>& done, const std::string& what,
                           int deadlineMs = 15000) {
    const bool held = e2e::PumpUntil(done, [] { platform::RunUntil([] { return false; }, 10); },
                                     deadlineMs);
    EXPECT_TRUE(held) << "not within " << deadlineMs << " ms: " << what;
    return held;
  }
  // The person's thread: looks again every few milliseconds until done() holds.
  static bool WaitUntil(const std::function<bool()>& done, const std::string& what,
                        int deadlineMs = 15000) {
    const bool held = e2e::PumpUntil(
        done, [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }, deadlineMs);
    EXPECT_TRUE(held) << "not within " << deadlineMs << " ms: " << what;
    return held;
  }
  // Runs `scenario` as the person at the screen while the GUI thread runs the loop.
  static void AsAPerson(const std::function<void()>& scenario) {
    std::atomic<bool> over{false};
    std::thread person([&] {
      scenario();
      over = true;
    });
    RunLoopUntil([&] { return over.load(); }, "the person's scenario ends", 120000);
    person.join();
  }

  // Runs xdotool and waits for it; the GUI thread's loop (the menu's own among them) goes on.
  static void Xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    e2e::Child tool(args);
    ASSERT_TRUE(tool.Started()) << "xdotool cannot be started";
    int code = -1;
    ASSERT_TRUE(WaitUntil([&] { return tool.Exited(&code); }, "xdotool " + args[1]));
    EXPECT_EQ(code, 0) << "xdotool " << args[1];
  }
  static void MoveTo(Point p) { Xdotool({"mousemove", std::to_string(p.x), std::to_string(p.y)}); }
  static void ClickAt(Point p, int button = 1) {
    Xdotool({"mousemove", std::to_string(p.x), std::to_string(p.y), "click",
             std::to_string(button)});
  }
  static Point MiddleOf(Hwnd control) {
    const Rect r = platform::GetWindowRect(control);
    return {r.left + r.Width() / 2, r.top + r.Height() / 2};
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
    const std::string path = e2e::ArtifactsDir() + "/" + shotName;
    const bool highlighted = WaitUntil(
        [&] {
          return e2e::TakeScreenshot(path, &shot) &&
                 e2e::NearColor(shot.At(r.left + 5, target.y), lit, 12);
        },
        "the row under the pointer is highlighted");
    EXPECT_TRUE(highlighted) << "screen " << e2e::ColorText(shot.At(r.left + 5, target.y))
                             << "; screenshot " << path;
    ClickAt(target, button);
    ASSERT_TRUE(WaitUntil([&] { return sampler_->Now().menu.Empty(); }, "the menu closes"));
  }

  e2e::XServer server_;
  std::unique_ptr<app::testing::StandIn> service_;
  platform::testing::RecordingOpener opener_;
  std::unique_ptr<Sampler> sampler_;
  platform::Color highlight_ = platform::GetSysColor(platform::COLOR_HIGHLIGHT);
  bool started_ = false;
  Hwnd window_ = 0;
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
    ChooseRow(overFirst, kOperationSeparators, 2, "operation_menu_e2e.png", 1);
    EXPECT_EQ(sampler_->Now().selected, 1);
    EXPECT_EQ(opener_.Opened(), std::vector<std::string>{service_->Base() + "/vcurl.php?action=" +
                                                         action + "&url=" + link});

    // The system menu: the help page, then the about window.
    opener_.Clear();
    ClickAt(onMenuButton);
    ChooseRow(onMenuButton, kSystemSeparators, 0, "system_menu_e2e.png", 1);
    EXPECT_EQ(opener_.Opened(), std::vector<std::string>{service_->Base() + "/forum-42-1.html"});

    opener_.Clear();
    ClickAt(onMenuButton);
    ChooseRow(onMenuButton, kSystemSeparators, 3, "system_menu_about_e2e.png", 3);
    ASSERT_TRUE(WaitUntil([&] { return sampler_->Now().aboutShown; }, "the about window opens"));
    EXPECT_EQ(sampler_->Now().aboutOwner, window_);
    EXPECT_TRUE(opener_.Opened().empty());
    e2e::Screenshot shot;
    EXPECT_TRUE(e2e::TakeScreenshot(e2e::ArtifactsDir() + "/about_from_menu_e2e.png", &shot));
  });
  sampler_.reset();
}

}  // namespace
