// The actions on a result in the program's own main window, against the stand-in search
// service on loopback, with opener_recorder in place of the browser: the address each one
// opens, which record it acts on, the fresh preview before the operation menu opens
// anything, and links from the page that must never reach the opener.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "app/search_state.h"
#include "app/thumbnail_loader.h"
#include "app/service_addresses.h"
#include "core/encoding.h"
#include "platform/controls/list_box.h"
#include "platform/messages.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "service/catalogue.h"
#include "tests/app/app_fixture.h"
#include "tests/app/popup_menu_driver.h"
#include "tests/app/stand_in.h"
#include "tests/platform/shell/recording_opener.h"

namespace app::testing {
namespace {

using platform::Hthread;
using platform::Hwnd;
using platform::display::MouseButton;
using service::ThumbnailKind;
using service::Video;

constexpr const char* kHome = "http://home.test";
constexpr const char* kParse = "http://parse.test";

// The commands of the operation menu from the top; the separator is not one of them.
enum OperationCommand { kOpenPage, kResolve, kDownload, kOperationCommands };

std::string Gbk(std::string_view utf8) { return core::Utf8ToGbk(utf8); }

// Every byte as %XX, for links that are plain ASCII.
std::string EscapeEveryByte(std::string_view ascii) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : ascii) {
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

struct Listed {
  std::string title;  // UTF-8
  std::string link;
  std::string action;  // the resolver's action value for the link
};

// Listing order of the "clip" search.
const std::vector<Listed> kClips = {
    {"clip 56", "http://www.56.com/u12/v_MTIz.html", "56"},
    {"clip youku", "http://v.youku.com/v_show/id_XMTIz.html", "youku"},
    {"clip both", "http://v.youku.com/v_show/id_2.html?from=56.com&x=1", "56"},
    {"clip YOUKU case", "http://v.YOUKU.com/v_show/id_3.html", "unknown"},
    {"clip elsewhere", "http://www.tudou.com/a?b=1&c=2", "unknown"},
};

class VideoActionsTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    if (HasFatalFailure()) return;
    std::vector<Video> videos;
    int id = 1;
    for (const Listed& clip : kClips) {
      videos.push_back(
          {id, id % 2 ? ThumbnailKind::Jpeg : ThumbnailKind::Png, "01:00", clip.link, clip.title});
      ++id;
    }
    for (const Video& v : ExtraVideos()) videos.push_back(v);
    service = std::make_unique<StandIn>(std::move(videos));
    ASSERT_TRUE(service->Started());
    ServiceAddresses addresses = BuiltInAddresses();
    addresses.searchBase = service->Base();
    addresses.homeSiteBase = kHome;
    addresses.parseServiceBase = kParse;
    addresses.site56Domain = "56.com";
    addresses.youkuDomain = "youku.com";
    UseAddresses(addresses);
    ASSERT_NE(LoadMainWindow(), 0u);
  }
  void TearDown() override {
    // No worker may outlive the test: the next one points the program elsewhere.
    PumpUntil(
        [&] {
          for (Hthread worker : workers) {
            if (!platform::WaitForThread(worker, 0)) return false;
          }
          return true;
        },
        "every search worker has returned");
    AppTest::TearDown();
    service.reset();
  }
  virtual std::vector<Video> ExtraVideos() { return {}; }

  static Hwnd Control(std::string_view name) { return MainControl(name); }

  void Search(std::string_view utf8Keyword) {
    platform::SetWindowText(Control("keywordEdit"), Gbk(utf8Keyword));
    ClickControl(Control("searchButton"));
    const Hthread worker = State().workerHandle;
    workers.push_back(worker);
    PumpUntil([&] { return platform::WaitForThread(worker, 0); },
              "the search for " + std::string(utf8Keyword) + " is over");
    Pump();
  }
  static int Entries() { return int(platform::Send(Control("resultList"), platform::LB_GETCOUNT)); }
  static int Selected() {
    return int(platform::Send(Control("resultList"), platform::LB_GETCURSEL));
  }

  // A screen point in the middle of a list entry.
  static platform::Point EntryPoint(int index) {
    const Hwnd list = Control("resultList");
    const int height = int(platform::Send(list, platform::LB_GETITEMHEIGHT));
    const int top = int(platform::Send(list, platform::LB_GETTOPINDEX));
    return platform::ClientToScreen(list, {40, (index - top) * height + height / 2});
  }
  // Waits until the selection's picture is shown and the service has counted its fetch:
  // the service logs a request only after answering it, so the picture can be on the
  // screen first.
  void WaitForTheThumbnail() {
    PumpUntil([&] { return !ThumbnailPending() && service->CountTargets("/thumb/") > 0; },
              "the thumbnail is fetched and shown");
  }
  // Clicks the entry as a person does, which raises the selection event.
  void ClickEntry(int index) {
    screen->Click(EntryPoint(index));
    Pump();
    ASSERT_EQ(Selected(), index) << "the click selected it";
  }

  // Presses the right button over a list entry and, once the operation menu is open, runs
  // `inMenu` with it; returns when the chosen command (if any) has run.
  void WithOperationMenu(int overEntry, const std::function<void(Hwnd menu)>& inMenu) {
    pointer = EntryPoint(overEntry);
    {
      WhenMenuOpen step(screen, inMenu);
      screen->Click(pointer, MouseButton::Right);
      Pump();
    }
    EXPECT_EQ(OpenPopupMenu(), 0u) << "the menu is gone";
  }
  void ChooseOperation(int overEntry, OperationCommand command,
                       MouseButton button = MouseButton::Left) {
    WithOperationMenu(overEntry, [&](Hwnd menu) {
      const std::vector<platform::Point> commands = CommandPoints(screen, menu);
      ASSERT_EQ(commands.size(), size_t(kOperationCommands));
      screen->Click(commands[command], button);
    });
  }

  // Waits for the stand-in to log `count` requests whose target holds the fragment (it logs
  // a request after answering it).
  void ExpectRequests(std::string_view fragment, int count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (service->CountTargets(fragment) < count && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(service->CountTargets(fragment), count) << "requests for " << fragment;
  }

  // A record and preview title that no entry has, so that an action that does not select
  // again shows itself.
  static void MakePreviewStale() {
    core::VideoRecord stale;
    stale.thumbnail = "http://stale.example/t.jpg";
    stale.link = "http://stale.example/v.html";
    stale.title = "stale";
    stale.isEmpty = false;
    State().currentRecord = stale;
    platform::SetWindowText(Control("previewTitleLabel"), "stale");
  }

  std::unique_ptr<StandIn> service;
  std::vector<Hthread> workers;
  platform::testing::RecordingOpener opener;
  platform::Point pointer;
};

TEST_F(VideoActionsTest, OperationMenuOpensTheAddressOfTheSelectedEntryAfterAFreshPreview) {
  Search("clip");
  ASSERT_EQ(Entries(), int(kClips.size()));
  struct Command {
    OperationCommand command;
    MouseButton button;
    std::function<std::string(const Listed&)> address;
  };
  const Command commands[] = {
      {kOpenPage, MouseButton::Left, [](const Listed& l) { return l.link; }},
      {kResolve, MouseButton::Right,
       [](const Listed& l) {
         return std::string(kHome) + "/vcurl.php?action=" + l.action + "&url=" + l.link;
       }},
      {kDownload, MouseButton::Left,
       [](const Listed& l) {
         return std::string(kParse) + "/parse.php?format=&kw=" + EscapeEveryByte(l.link);
       }},
  };
  int thumbnailFetches[8] = {};
  for (int entry = 0; entry < int(kClips.size()); ++entry) {
    const std::string thumbnail = "/thumb/" + std::to_string(entry + 1) + ".";
    ClickEntry(entry);
    ExpectRequests(thumbnail, ++thumbnailFetches[entry]);
    PumpUntil([] { return !ThumbnailPending(); }, "the thumbnail is shown");
    for (const Command& c : commands) {
      SCOPED_TRACE(kClips[size_t(entry)].title + ", command " + std::to_string(c.command));
      opener.Clear();
      MakePreviewStale();
      ChooseOperation(entry, c.command, c.button);
      EXPECT_EQ(Selected(), entry) << "the right button leaves the selection alone";
      EXPECT_EQ(opener.Opened(), std::vector<std::string>{c.address(kClips[size_t(entry)])});
      // Selected again: the title is back at once and the picture comes from those kept,
      // with no new request.
      EXPECT_FALSE(ThumbnailPending());
      ExpectRequests(thumbnail, thumbnailFetches[entry]);
      EXPECT_EQ(TextOf(Control("previewTitleLabel")), kClips[size_t(entry)].title);
      EXPECT_EQ(State().currentRecord.link, kClips[size_t(entry)].link);
    }
  }
}

TEST_F(VideoActionsTest, OperationMenuOpensAtThePointerAndOverAnotherEntryKeepsTheSelection) {
  Search("clip");
  ClickEntry(1);
  WithOperationMenu(3, [&](Hwnd menu) {
    const platform::Rect r = platform::GetWindowRect(menu);
    EXPECT_EQ(r.left, pointer.x + 3);
    EXPECT_EQ(r.top, pointer.y + 3);
    EXPECT_EQ(platform::GetOwner(menu), MainWindow());
    EXPECT_EQ(Selected(), 1) << "the press that opened the menu selected nothing";
    const std::vector<platform::Point> commands = CommandPoints(screen, menu);
    ASSERT_EQ(commands.size(), size_t(kOperationCommands));
    screen->Click(commands[kOpenPage]);
  });
  EXPECT_EQ(Selected(), 1);
  EXPECT_EQ(opener.Opened(), std::vector<std::string>{kClips[1].link});
}

TEST_F(VideoActionsTest, PlayAfterAListingOpensTheLastListedResultWhileTheMenuTakesTheFirstBlock) {
  Search("clip");
  ASSERT_EQ(Selected(), -1);
  ClickControl(Control("playButton"));
  EXPECT_EQ(opener.Opened(), std::vector<std::string>{kClips.back().link});

  // With nothing selected the menu's commands select the first block, the text before the
  // first result: a record with three empty fields. Its empty link opens nothing; the
  // resolver and the parsing service still get their pages with nothing behind the key.
  struct Case {
    OperationCommand command;
    std::vector<std::string> opened;
  };
  const Case cases[] = {
      {kOpenPage, {}},
      {kResolve, {std::string(kHome) + "/vcurl.php?action=unknown&url="}},
      {kDownload, {std::string(kParse) + "/parse.php?format=&kw="}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    opener.Clear();
    ChooseOperation(0, c.command);
    EXPECT_EQ(Selected(), -1);
    EXPECT_FALSE(State().currentRecord.isEmpty);
    EXPECT_EQ(State().currentRecord.link, "");
    EXPECT_EQ(TextOf(Control("previewTitleLabel")), "");
    EXPECT_EQ(opener.Opened(), c.opened);
  }

  // Play now acts on that record, whose empty link opens nothing.
  opener.Clear();
  ClickControl(Control("playButton"));
  EXPECT_TRUE(opener.Opened().empty());
}

TEST_F(VideoActionsTest, PlayAfterASearchThatFoundNothingOpensTheRecordKeptFromBefore) {
  Search("clip");
  ClickEntry(1);
  Search("nothing of this kind");
  ASSERT_EQ(Entries(), 1) << "only the not-found entry";
  ClickControl(Control("playButton"));
  EXPECT_EQ(opener.Opened(), std::vector<std::string>{kClips[1].link});

  // The menu selects first: the not-found entry matches no block, so nothing opens.
  opener.Clear();
  ClickEntry(0);
  for (OperationCommand command : {kOpenPage, kResolve, kDownload}) {
    ChooseOperation(0, command);
    EXPECT_TRUE(State().currentRecord.isEmpty);
  }
  ClickControl(Control("playButton"));
  EXPECT_TRUE(opener.Opened().empty());
}

TEST_F(VideoActionsTest, DismissingTheOperationMenuRunsNothing) {
  Search("clip");
  ClickEntry(2);
  WaitForTheThumbnail();
  const int fetches = service->CountTargets("/thumb/");
  MakePreviewStale();
  for (auto close : std::vector<std::function<void()>>{
           [&] { screen->PressKey(platform::VK_ESCAPE); },
           [&] {
             screen->Click({40, 980});
           },
           [&] {
             screen->Click({40, 980}, MouseButton::Right);
           },
       }) {
    WithOperationMenu(2, [&](Hwnd) { close(); });
  }
  EXPECT_TRUE(opener.Opened().empty());
  EXPECT_EQ(State().currentRecord.title, "stale") << "no selection ran";
  EXPECT_EQ(TextOf(Control("previewTitleLabel")), "stale");
  EXPECT_EQ(service->CountTargets("/thumb/"), fetches);
  EXPECT_EQ(Selected(), 2);
}

// A press on the list that only dismisses the operation menu is the menu's: the selection
// stays, the record stays and nothing is fetched. The right click that opens the menu over
// the right of the list and the left click far left of it are queued together, so the
// menu's own loop takes the second one as it takes a person's.
TEST_F(VideoActionsTest, APressOnTheListThatDismissesTheOperationMenuSelectsNothing) {
  Search("clip");
  ClickEntry(2);
  WaitForTheThumbnail();
  const int fetches = service->CountTargets("/thumb/");
  const Hwnd list = Control("resultList");
  const platform::Point entry3 = EntryPoint(3);
  const platform::Point overEntry3{entry3.x + 360, entry3.y};
  {
    const MouseButtonsSeen seen(list);
    screen->Click(overEntry3, MouseButton::Right);
    screen->Click(EntryPoint(0));
    Pump();
    EXPECT_EQ(OpenPopupMenu(), 0u) << "the press closed the menu";
    EXPECT_EQ(seen.count(), 1) << "the list got the right press that opened the menu, no more";
  }
  EXPECT_EQ(Selected(), 2);
  EXPECT_EQ(State().currentRecord.link, kClips[2].link);
  EXPECT_EQ(TextOf(Control("previewTitleLabel")), kClips[2].title);
  EXPECT_FALSE(ThumbnailPending());
  EXPECT_EQ(RunningThumbnailWorkers(), 0) << "no download started";
  EXPECT_EQ(service->CountTargets("/thumb/"), fetches);
  EXPECT_TRUE(opener.Opened().empty());

  ClickEntry(0);  // the next click on the list selects as ever
}

// Links a result page may carry that must never start anything but the browser with an
// http(s) address of the program's own choosing.
class HostileLinksTest : public VideoActionsTest {
 protected:
  std::vector<Video> ExtraVideos() override {
    std::vector<Video> videos;
    int id = 100;
    for (const char* link : kHostile) {
      videos.push_back({id++, ThumbnailKind::Jpeg, "01:00", link, "hostile " + std::to_string(id)});
    }
    return videos;
  }
  static constexpr const char* kHostile[] = {
      "file:///etc/passwd",
      "javascript:alert(1)",
      "smb://host/share",
      "-xterm",
      "--help",
      "xterm",
      "/usr/bin/xterm",
      "ftp://example.com/x",
      "http://x y",
      "http://x\tfile:///etc/passwd",
  };
};

TEST_F(HostileLinksTest, NeitherPlayNorOpenPageStartsAnythingAndTheOthersStayOnOurSites) {
  Search("hostile");
  ASSERT_EQ(Entries(), int(std::size(kHostile)));
  for (int entry = 0; entry < Entries(); ++entry) {
    SCOPED_TRACE(entry);
    opener.Clear();
    ClickEntry(entry);
    ClickControl(Control("playButton"));
    ChooseOperation(entry, kOpenPage);
    EXPECT_TRUE(opener.Opened().empty()) << "the link itself is never opened";
    EXPECT_EQ(platform::PendingOpeners(), 0);

    ChooseOperation(entry, kResolve);
    // One opener at a time, so the log keeps the order of the choices.
    ASSERT_TRUE(platform::WaitForOpeners(platform::testing::RecordingOpener::kDeadlineMs));
    ChooseOperation(entry, kDownload);
    const std::string link = State().currentRecord.link;
    std::vector<std::string> expected;
    // The resolver gets the link unchanged; one with a space or a control character in it
    // would make the whole address unsafe, so nothing opens then.
    if (link.find_first_of(" \t") == std::string::npos) {
      expected.push_back(std::string(kHome) + "/vcurl.php?action=unknown&url=" + link);
    }
    expected.push_back(std::string(kParse) + "/parse.php?format=&kw=" + EscapeEveryByte(link));
    EXPECT_EQ(opener.Opened(), expected);
  }
}

}  // namespace
}  // namespace app::testing
