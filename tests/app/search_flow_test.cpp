// Searching, paging and selecting in the program's own main window on the headless display,
// against the stand-in search service on loopback. Every search runs on a real worker thread
// that reaches the window only through requests carried to the GUI thread.
//
// Sections:
//   The fixture            the stand-in's videos, operations as a person starts them, waits
//   First search
//   Keyboard
//   Paging
//   Listing
//   Selection
//   Overlapping workers

#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "app/search_flow.h"
#include "app/search_state.h"
#include "app/thumbnail_loader.h"
#include "core/encoding.h"
#include "core/http_get.h"
#include "platform/controls/list_box.h"
#include "platform/controls/message_box.h"
#include "platform/controls/static_control.h"
#include "platform/decode/decode.h"
#include "platform/form.h"
#include "platform/messages.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "service/catalogue.h"
#include "service/site.h"
#include "tests/app/app_fixture.h"
#include "tests/app/stand_in.h"

namespace app::testing {
namespace {

using namespace std::chrono_literals;
using platform::Hthread;
using platform::Hwnd;
using service::ThumbnailKind;
using service::Video;

// ---- The fixture ----------------------------------------------------------------------------

// The fixed texts, byte for byte in GBK.
const std::string kPageLabelPrefix = "\xB5\xB1\xC7\xB0\xD2\xB3\xC3\xE6\xA3\xBA";  // 当前页面：
const std::string kNotFoundEntry =  // 抱歉，没有找到相关视频,换个关键字在试图吧:)
    "\xB1\xA7\xC7\xB8\xA3\xAC\xC3\xBB\xD3\xD0\xD5\xD2\xB5\xBD\xCF\xE0\xB9\xD8\xCA\xD3\xC6\xB5"
    ",\xBB\xBB\xB8\xF6\xB9\xD8\xBC\xFC\xD7\xD6\xD4\xDA\xCA\xD4\xCD\xBC\xB0\xC9:)";
const std::string kNoPreviousPage =  // 没有上一页啦！这是最后一页
    "\xC3\xBB\xD3\xD0\xC9\xCF\xD2\xBB\xD2\xB3\xC0\xB2\xA3\xA1\xD5\xE2\xCA\xC7\xD7\xEE\xBA\xF3"
    "\xD2\xBB\xD2\xB3";
const std::string kMessageCaption = "\xD0\xC5\xCF\xA2\xA3\xBA";  // 信息：

std::string Gbk(std::string_view utf8) { return core::Utf8ToGbk(utf8); }

std::string TwoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// 25 "Dog clip" videos (two pages) and a "Twin" page built to try selection by containment:
// two equal titles, a title with "|", one with braces, and a title that an earlier result's
// link already contains.
std::vector<Video> TestVideos() {
  std::vector<Video> videos;
  for (int i = 1; i <= 25; ++i) {
    videos.push_back({i, i % 2 ? ThumbnailKind::Jpeg : ThumbnailKind::Png, "01:00",
                      "http://v.example.com/dog/" + std::to_string(i) + ".html",
                      "Dog clip " + TwoDigits(i)});
  }
  videos.push_back(
      {201, ThumbnailKind::Png, "02:00", "http://v.example.com/Twin-sub.html", "Twin early"});
  videos.push_back(
      {202, ThumbnailKind::Jpeg, "02:00", "http://v.example.com/twin-a.html", "Twin 双胞胎"});
  videos.push_back(
      {203, ThumbnailKind::Png, "02:00", "http://v.example.com/twin-b.html", "Twin 双胞胎"});
  videos.push_back(
      {204, ThumbnailKind::Jpeg, "02:00", "http://v.example.com/pipe.html", "Twin 管道|后半"});
  videos.push_back(
      {205, ThumbnailKind::Jpeg, "02:00", "http://v.example.com/brace.html", "Twin {括号}"});
  videos.push_back({206, ThumbnailKind::Png, "02:00", "http://v.example.com/sub.html", "Twin-sub"});
  return videos;
}

std::vector<std::string> DogTitles(int first, int last) {
  std::vector<std::string> titles;
  for (int i = first; i <= last; ++i) titles.push_back("Dog clip " + TwoDigits(i));
  return titles;
}

class SearchFlowTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    if (HasFatalFailure()) return;
    StartService(TestVideos());
    ASSERT_NE(LoadMainWindow(), 0u);
  }

  void TearDown() override {
    // No worker may outlive the test: the next one points the program elsewhere.
    WaitForWorkers();
    AppTest::TearDown();
    service.reset();
  }

  void StartService(std::vector<Video> videos) {
    service = std::make_unique<StandIn>(std::move(videos));
    ASSERT_TRUE(service->Started());
    UseSearchBase(service->Base());
  }

  // Like PumpUntil, for conditions that change without waking the GUI loop (a thread
  // returning, a server thread getting a request): the loop is woken every few ms.
  bool PollUntil(const std::function<bool()>& condition, const std::string& what,
                 std::chrono::milliseconds deadline = 10s) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!platform::RunUntil(condition, 5)) {
      if (std::chrono::steady_clock::now() >= end) {
        ADD_FAILURE() << "not within " << deadline.count() << " ms: " << what;
        return false;
      }
    }
    return true;
  }

  // Answered requests whose target contains the fragment, once there are `expected` of
  // them: the service logs a request after answering it, a moment after the program may
  // already show the answer.
  int Requests(std::string_view fragment, int expected) {
    PollUntil([&] { return service->CountTargets(fragment) >= expected; },
              "the service logs a request for " + std::string(fragment));
    return service->CountTargets(fragment);
  }

  static Hwnd Control(std::string_view name) { return MainControl(name); }
  static bool Shown(std::string_view name) { return platform::IsWindowVisible(Control(name)); }

  // Remembers the worker in the slot, so the test can wait for every worker it started.
  void Track() {
    const Hthread worker = State().workerHandle;
    if (worker != 0 && (workers.empty() || workers.back() != worker)) workers.push_back(worker);
  }
  void WaitForWorkers() {
    PollUntil(
        [&] {
          for (Hthread worker : workers) {
            if (!platform::WaitForThread(worker, 0)) return false;
          }
          return true;
        },
        "every search worker has returned");
  }
  // The worker in the slot has done its job: delivered and been ended, or returned.
  void WaitForSlotWorker(const std::string& what) {
    Track();
    const Hthread worker = State().workerHandle;
    PollUntil([&] { return platform::WaitForThread(worker, 0); }, what);
    Pump();
  }

  // Operations as a person starts them, each waited for.
  void Search(std::string_view utf8Keyword) {
    platform::SetWindowText(Control("keywordEdit"), Gbk(utf8Keyword));
    ClickControl(Control("searchButton"));
    WaitForSlotWorker("the search for " + std::string(utf8Keyword) + " is over");
  }
  void Next() {
    ClickControl(Control("nextPageButton"));
    WaitForSlotWorker("the next page is listed");
  }
  void Previous() {
    ClickControl(Control("prevPageButton"));
    WaitForSlotWorker("the previous page is listed");
  }

  // resultList's entries in UTF-8.
  static std::vector<std::string> Entries() {
    const Hwnd list = Control("resultList");
    std::vector<std::string> entries;
    const int count = int(platform::Send(list, platform::LB_GETCOUNT));
    for (int i = 0; i < count; ++i) {
      entries.push_back(core::GbkToUtf8Lossy(platform::ListBoxText(list, i)));
    }
    return entries;
  }

  // Clicks the entry as a person does, which raises the selection event.
  void ClickEntry(int index) {
    const Hwnd list = Control("resultList");
    const int height = int(platform::Send(list, platform::LB_GETITEMHEIGHT));
    const int top = int(platform::Send(list, platform::LB_GETTOPINDEX));
    screen->Click(platform::ClientToScreen(list, {20, (index - top) * height + height / 2}));
    Pump();
    ASSERT_EQ(platform::Send(list, platform::LB_GETCURSEL), index) << "the click selected it";
  }

  // The picture of the newest selection has been shown, and painted.
  void WaitForThumbnail() {
    PollUntil([] { return !ThumbnailPending(); }, "the selected thumbnail is shown");
    Pump();
  }

  static std::string PageLabel() { return platform::GetWindowText(Control("pageLabel")); }
  static platform::Himage PreviewImage() {
    return platform::Himage(platform::Send(Control("previewPicture"), platform::STM_GETIMAGE));
  }
  // The presented colour at a point of previewPicture's client area.
  platform::Color PreviewPixel(platform::Point at) {
    return PixelOf(MainWindow(), {396 + at.x, 8 + at.y});
  }

  std::unique_ptr<StandIn> service;
  std::vector<Hthread> workers;
};

// ---- First search ------------------------------------------------------------------------

TEST_F(SearchFlowTest, FirstSearchListsPageOneAndHidesTheLoadingNotice) {
  struct Case {
    const char* keyword;
    std::vector<std::string> titles;
    std::string lastLink;
  };
  const Case cases[] = {
      {"Dog", DogTitles(1, 20), "http://v.example.com/dog/20.html"},
      {"双胞胎", {"Twin 双胞胎", "Twin 双胞胎"}, "http://v.example.com/twin-b.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    platform::SetWindowText(Control("keywordEdit"), Gbk(c.keyword));
    StartSearch();
    Track();
    // The GUI thread has not carried out any of the worker's requests yet.
    EXPECT_TRUE(Shown("loadingLabel"));
    EXPECT_EQ(PageLabel(), kPageLabelPrefix + "1");
    EXPECT_EQ(State().pageNumber.load(), 1);

    WaitForSlotWorker("the first page is listed");
    EXPECT_EQ(Entries(), c.titles);
    EXPECT_FALSE(Shown("loadingLabel"));
    EXPECT_EQ(Requests("/v?keyword=" + EncodedKeyword(c.keyword), 1), 1);
    EXPECT_EQ(service->CountTargets("curpage"), 0) << "a first search sends no page number";

    // The section was split whole, and the last listed record is the current one.
    EXPECT_EQ(State().blocks.size(), c.titles.size() + 1);
    EXPECT_FALSE(State().currentRecord.isEmpty);
    EXPECT_EQ(State().currentRecord.link, c.lastLink);
    EXPECT_EQ(State().currentRecord.title, Gbk(c.titles.back()));
    ASSERT_NE(State().lastRawPage.Current(), nullptr);
    EXPECT_NE(State().lastRawPage.Current()->find("<!-- vedio start -->"), std::string::npos);
    EXPECT_EQ(platform::GetThreadExitCode(State().workerHandle), -1)
        << "ListResults ended the worker by force";
  }
}

// Observes the hand-over from inside the text-changed event of resultsBuffer.
struct HandOver {
  int listings = 0;
  bool writerWasWaiting = true;  // at every listing, the writer had not returned yet
  bool writerEndedBeforeReturn = true;
};
HandOver handOver;

void ObservedListResults() {
  const Hthread writer = State().workerHandle;
  handOver.listings++;
  handOver.writerWasWaiting &= !platform::IsThreadEnded(writer);
  ListResults();
  handOver.writerEndedBeforeReturn &=
      platform::IsThreadEnded(writer) && !platform::WaitForThread(writer, 0);
}

TEST_F(SearchFlowTest, ListingRunsWhileTheWorkerWaitsInsideItsWrite) {
  handOver = {};
  platform::RegisterHandler("ListResults", ObservedListResults);
  Search("Dog");
  Next();
  EXPECT_EQ(handOver.listings, 2);
  EXPECT_TRUE(handOver.writerWasWaiting) << "the worker waits inside its write";
  EXPECT_TRUE(handOver.writerEndedBeforeReturn)
      << "the worker is ended while its write has not returned";
  for (Hthread worker : workers) EXPECT_EQ(platform::GetThreadExitCode(worker), -1);
}

TEST_F(SearchFlowTest, NotFoundShowsOnlyItsEntryAndKeepsThePreviousResults) {
  Search("Dog");
  const core::ResultBlocks blocks = State().blocks;
  const core::VideoRecord record = State().currentRecord;
  ASSERT_EQ(record.title, "Dog clip 20");

  Search("nothing of this");
  EXPECT_EQ(Entries(), std::vector<std::string>{core::GbkToUtf8Lossy(kNotFoundEntry)});
  EXPECT_EQ(platform::ListBoxText(Control("resultList"), 0), kNotFoundEntry);
  EXPECT_FALSE(Shown("loadingLabel"));
  EXPECT_EQ(State().blocks, blocks);
  EXPECT_EQ(State().currentRecord.link, record.link);
  EXPECT_EQ(State().currentRecord.title, record.title);
  EXPECT_EQ(platform::GetThreadExitCode(State().workerHandle), 0) << "it returned by itself";

  // Selecting the not-found entry matches no block: no current record, the preview stays.
  const platform::Himage picture = PreviewImage();
  const std::string title = platform::GetWindowText(Control("previewTitleLabel"));
  const int thumbnailsBefore = service->CountTargets("/thumb/");
  ClickEntry(0);
  EXPECT_TRUE(State().currentRecord.isEmpty);
  EXPECT_EQ(PreviewImage(), picture);
  EXPECT_EQ(platform::GetWindowText(Control("previewTitleLabel")), title);
  EXPECT_EQ(service->CountTargets("/thumb/"), thumbnailsBefore);
}

// ---- Keyboard ----------------------------------------------------------------------------

TEST_F(SearchFlowTest, KeysTypedAtOnceLandInTheKeywordBoxAndEnterThereSearchesOnce) {
  const Hwnd keywordEdit = Control("keywordEdit");
  ASSERT_EQ(platform::GetFocus(), keywordEdit) << "the keyword box has the keys from the start";
  screen->TypeText("Dog");
  Pump();
  EXPECT_EQ(TextOf(keywordEdit), "Dog");

  PressKey(platform::VK_RETURN);
  EXPECT_EQ(PageLabel(), kPageLabelPrefix + "1") << "as the search button does";
  EXPECT_TRUE(Shown("loadingLabel"));
  WaitForSlotWorker("the search is listed");
  EXPECT_EQ(Entries(), DogTitles(1, 20));
  EXPECT_EQ(Requests("/v?keyword=%44%6F%67", 1), 1) << "one search for one Enter";
  EXPECT_EQ(platform::GetFocus(), keywordEdit) << "Enter leaves the keys in the box";

  // Elsewhere Enter keeps its meaning: in the list it does nothing, on a button it is that
  // button's click.
  const Hthread worker = State().workerHandle;
  platform::SetFocus(Control("resultList"));
  PressKey(platform::VK_RETURN);
  EXPECT_EQ(State().workerHandle, worker) << "no search from the list";
  platform::SetFocus(Control("nextPageButton"));
  PressKey(platform::VK_RETURN);
  WaitForSlotWorker("the next page is listed");
  EXPECT_EQ(Requests("&curpage=2", 1), 1);
  EXPECT_EQ(service->CountTargets("/v?keyword="), 2);
}

// ---- Paging ------------------------------------------------------------------------------

TEST_F(SearchFlowTest, NextAndPreviousPagesSendTheirPageNumber) {
  Search("Dog");

  ClickControl(Control("nextPageButton"));
  EXPECT_EQ(PageLabel(), kPageLabelPrefix + "2");
  WaitForSlotWorker("page 2 is listed");
  EXPECT_EQ(Entries(), DogTitles(21, 25));
  EXPECT_EQ(Requests("/v?keyword=%44%6F%67&type=0&ext=2&noqc=&curpage=2", 1), 1);
  EXPECT_FALSE(Shown("loadingLabel"));
  EXPECT_EQ(State().currentRecord.title, "Dog clip 25");

  ClickControl(Control("prevPageButton"));
  EXPECT_EQ(PageLabel(), kPageLabelPrefix + "1");
  WaitForSlotWorker("page 1 is listed again");
  EXPECT_EQ(Entries(), DogTitles(1, 20));
  EXPECT_EQ(Requests("&curpage=1", 1), 1);
  EXPECT_EQ(State().pageNumber.load(), 1);
}

TEST_F(SearchFlowTest, ThePageWorkerReadsKeywordAndPageWhenItRuns) {
  Search("Dog");
  // Both change after the click but before the worker reaches them.
  platform::SetWindowText(Control("keywordEdit"), Gbk("Twin"));
  NextPage();
  Track();
  platform::SetWindowText(Control("keywordEdit"), Gbk("Dog"));
  State().pageNumber.store(1);
  WaitForSlotWorker("the page is listed");
  // Whichever it read, the request is one the window allowed at some moment.
  Requests("&type=0&ext=2&noqc=&curpage=", 1);
  const int dogPage = service->CountTargets("%44%6F%67&type=0&ext=2&noqc=&curpage=");
  const int twinPage = service->CountTargets("%54%77%69%6E&type=0&ext=2&noqc=&curpage=");
  EXPECT_EQ(dogPage + twinPage, 1);
}

TEST_F(SearchFlowTest, PreviousOnTheFirstPageIsRefusedWithTheMessageBox) {
  struct Case {
    const char* name;
    bool searchFirst;
    int page;
  };
  const Case cases[] = {{"before any search", false, 0}, {"on page 1", true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.searchFirst) Search("Dog");
    const std::vector<std::string> entries = Entries();
    const std::string label = PageLabel();
    const Hthread worker = State().workerHandle;
    platform::ShowWindow(Control("loadingLabel"), platform::Show::Show);

    // A person reads the box and presses Enter; the box runs its own loop meanwhile.
    std::string caption, text;
    std::atomic<bool> closed{false};
    std::thread person([&] {
      const auto deadline = std::chrono::steady_clock::now() + 10s;
      while (std::chrono::steady_clock::now() < deadline) {
        for (Hwnd box : platform::GetTopLevelWindows()) {
          if (platform::GetClassName(box) != platform::kMessageBoxClass) continue;
          caption = platform::GetWindowText(box);
          for (Hwnd child : platform::GetChildren(box)) {
            if (platform::GetClassName(child) == platform::kStaticClass) {
              text = platform::GetWindowText(child);
            }
          }
          screen->PressKey(platform::VK_RETURN);
          closed = true;
          return;
        }
        std::this_thread::sleep_for(5ms);
      }
    });
    PreviousPage();
    PollUntil([&] { return closed.load(); }, "the message box was seen and closed");
    person.join();

    EXPECT_EQ(caption, kMessageCaption);
    EXPECT_EQ(text, kNoPreviousPage);
    EXPECT_FALSE(Shown("loadingLabel")) << "hidden after the box was closed";
    EXPECT_EQ(State().pageNumber.load(), c.page);
    EXPECT_EQ(PageLabel(), label);
    EXPECT_EQ(Entries(), entries);
    EXPECT_EQ(State().workerHandle, worker) << "no worker was started";
  }
  // The refused step left page 1 in place: the next page is 2.
  Next();
  EXPECT_EQ(PageLabel(), kPageLabelPrefix + "2");
  EXPECT_EQ(Requests("&curpage=2", 1), 1);
}

TEST_F(SearchFlowTest, ASearchWhileAPageIsShownStartsAgainAtPageOne) {
  Search("Dog");
  Next();
  Next();
  EXPECT_EQ(State().pageNumber.load(), 3);
  EXPECT_TRUE(Entries().empty()) << "past the last page the list is simply empty";

  Search("Dog");
  EXPECT_EQ(State().pageNumber.load(), 1);
  EXPECT_EQ(PageLabel(), kPageLabelPrefix + "1");
  EXPECT_EQ(Entries(), DogTitles(1, 20));
  EXPECT_EQ(service->CountTargets("curpage=1"), 0);
}

TEST_F(SearchFlowTest, NextPageBeforeAnySearchFetchesPageOne) {
  platform::SetWindowText(Control("keywordEdit"), Gbk("Dog"));
  Next();
  EXPECT_EQ(PageLabel(), kPageLabelPrefix + "1");
  EXPECT_EQ(Requests("&curpage=1", 1), 1);
  EXPECT_EQ(Entries(), DogTitles(1, 20));
}

// ---- Listing -----------------------------------------------------------------------------

TEST_F(SearchFlowTest, AnEmptySectionListsNothingAndKeepsTheCurrentRecord) {
  struct Case {
    const char* name;
    std::function<void()> makeEmpty;
  };
  const Case cases[] = {
      {"past the last page", [&] { Next(); }},  // page 3 of 25 results holds none
      {"service unreachable", [&] { service->Stop(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Search("Dog");
    Next();
    ASSERT_EQ(State().currentRecord.title, "Dog clip 25");
    c.makeEmpty();
    Next();
    EXPECT_TRUE(Entries().empty());
    EXPECT_FALSE(Shown("loadingLabel"));
    EXPECT_EQ(State().currentRecord.title, "Dog clip 25");
    for (const std::string& block : State().blocks) {
      EXPECT_EQ(block.find("<div class=\"v\">"), std::string::npos);
    }
  }
}

TEST_F(SearchFlowTest, EveryWriteOfTheBufferIsListedWithoutClearing) {
  Search("Twin");
  const std::string section = platform::GetWindowText(Control("resultsBuffer"));
  ASSERT_FALSE(section.empty());
  platform::SetWindowText(Control("resultsBuffer"), section);
  const std::vector<std::string> once = {"Twin early", "Twin 双胞胎", "Twin 双胞胎",
                                         "Twin 管道",  "Twin 括号",   "Twin-sub"};
  std::vector<std::string> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(Entries(), twice);
}

// ---- Selection ---------------------------------------------------------------------------

TEST_F(SearchFlowTest, SelectionTakesTheFirstBlockThatContainsTheTitle) {
  Search("Twin");
  ASSERT_EQ(Entries(), (std::vector<std::string>{"Twin early", "Twin 双胞胎", "Twin 双胞胎",
                                                 "Twin 管道", "Twin 括号", "Twin-sub"}));
  struct Case {
    const char* name;
    int entry;
    const char* link;       // "" for no current record
    const char* title;      // previewTitleLabel afterwards (UTF-8)
    const char* thumbnail;  // fetched for this selection; null when none is
  };
  // In this order: the braces case keeps the preview of the case before it, and a picture
  // fetched once is shown again from those kept.
  const Case cases[] = {
      {"plain", 0, "http://v.example.com/Twin-sub.html", "Twin early", "/thumb/201.png"},
      {"first of two equal titles", 1, "http://v.example.com/twin-a.html", "Twin 双胞胎",
       "/thumb/202.jpg"},
      {"second of two equal titles", 2, "http://v.example.com/twin-a.html", "Twin 双胞胎", nullptr},
      {"title cut at its |", 3, "http://v.example.com/pipe.html", "Twin 管道", "/thumb/204.jpg"},
      {"title without its braces", 4, "", "Twin 管道", nullptr},
      {"inside an earlier link", 5, "http://v.example.com/Twin-sub.html", "Twin early", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int fetchesBefore = c.thumbnail ? service->CountTargets(c.thumbnail) : 0;
    const int allFetchesBefore = service->CountTargets("/thumb/");
    ClickEntry(c.entry);
    EXPECT_EQ(State().currentRecord.isEmpty, *c.link == '\0');
    EXPECT_EQ(State().currentRecord.link, c.link);
    EXPECT_EQ(TextOf(Control("previewTitleLabel")), c.title);
    WaitForThumbnail();
    if (c.thumbnail) {
      EXPECT_EQ(Requests(c.thumbnail, fetchesBefore + 1), fetchesBefore + 1) << "fetched";
    } else {
      EXPECT_EQ(service->CountTargets("/thumb/"), allFetchesBefore) << "nothing fetched";
    }
    EXPECT_NE(PreviewImage(), 0u);
  }
}

TEST_F(SearchFlowTest, WithNoSelectionTheFirstBlockIsTaken) {
  Search("Twin");
  ASSERT_EQ(platform::Send(Control("resultList"), platform::LB_GETCURSEL), -1);
  ASSERT_NE(PreviewImage(), 0u) << "the colour bars";
  SelectResult();
  // The text before the first result yields a record with three empty fields.
  EXPECT_FALSE(State().currentRecord.isEmpty);
  EXPECT_EQ(State().currentRecord.thumbnail, "");
  EXPECT_EQ(State().currentRecord.link, "");
  EXPECT_EQ(State().currentRecord.title, "");
  EXPECT_EQ(PreviewImage(), 0u) << "an empty download shows no picture";
  EXPECT_EQ(TextOf(Control("previewTitleLabel")), "");
}

TEST_F(SearchFlowTest, SelectionBeforeAnySearchChangesNothingShown) {
  SelectResult();
  EXPECT_TRUE(State().currentRecord.isEmpty);
  EXPECT_NE(PreviewImage(), 0u);
  EXPECT_EQ(TextOf(Control("previewTitleLabel")), "视频预览");
}

// A point of the thumbnail card away from its number and play mark, where the card is one
// flat colour, and the same point of the 147 x 104 picture it is stretched to.
constexpr platform::Point kCardPoint{140, 30};
constexpr platform::Point kPreviewPoint{140 * 147 / 160, 30 * 104 / 120};

bool Near(platform::Color a, platform::Color b, int tolerance = 12) {
  return std::abs(platform::RedOf(a) - platform::RedOf(b)) <= tolerance &&
         std::abs(platform::GreenOf(a) - platform::GreenOf(b)) <= tolerance &&
         std::abs(platform::BlueOf(a) - platform::BlueOf(b)) <= tolerance;
}

TEST_F(SearchFlowTest, TheSelectedThumbnailIsShownStretchedOverThePicture) {
  Search("Twin");
  struct Case {
    const char* kind;
    int entry;
    const char* thumbnail;
  };
  const Case cases[] = {{"jpeg", 1, "/thumb/202.jpg"}, {"png", 5, "/thumb/201.png"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const std::optional<platform::Pixels> card =
        platform::DecodeImage(core::HttpGet(service->Base() + c.thumbnail));
    ASSERT_TRUE(card.has_value());
    ASSERT_EQ(card->width, 160);
    const uint32_t argb = card->argb[size_t(kCardPoint.y * card->width + kCardPoint.x)];
    const platform::Color expected =
        platform::Rgb(uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb));
    const platform::Color before = PreviewPixel(kPreviewPoint);

    ClickEntry(c.entry);
    WaitForThumbnail();
    const platform::Color after = PreviewPixel(kPreviewPoint);
    EXPECT_TRUE(Near(after, expected)) << std::hex << after << " vs " << expected;
    EXPECT_FALSE(Near(before, expected)) << "the picture changed";
    // Stretched to the whole picture: its top-left and top-right corners are the card's.
    const uint32_t corner = card->argb[size_t(card->width - 1)];
    EXPECT_TRUE(Near(PreviewPixel({146, 0}),
                     platform::Rgb(uint8_t(corner >> 16), uint8_t(corner >> 8), uint8_t(corner))));
  }
}

TEST_F(SearchFlowTest, ADeadThumbnailHostLeavesNoPictureAndStillShowsTheTitle) {
  Search("Twin");
  service->Stop();
  ClickEntry(1);
  WaitForThumbnail();
  EXPECT_EQ(State().currentRecord.link, "http://v.example.com/twin-a.html");
  EXPECT_EQ(PreviewImage(), 0u);
  EXPECT_EQ(PreviewPixel(kPreviewPoint), platform::Rgb(255, 255, 255))
      << "the picture box's own background";
  EXPECT_EQ(TextOf(Control("previewTitleLabel")), "Twin 双胞胎");
}

// ---- Overlapping workers -----------------------------------------------------------------

// The stand-in service behind a gate: first-page requests for one keyword wait until the
// test opens it, so a worker is still fetching while the next one starts.
class HeldService {
 public:
  HeldService(std::vector<Video> videos, std::string heldKeyword)
      : held_("/v?keyword=" + EncodedKeyword(heldKeyword)) {
    port_ = http_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return;
    site_ = std::make_unique<service::Site>(std::move(videos), Base());
    http_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      const std::string& target = request.target;
      if (target.find(held_) == 0 && target.find("curpage") == std::string::npos) {
        std::unique_lock lock(mutex_);
        arrived_ = true;
        changed_.notify_all();
        // Bounded, so a failing test cannot hang here.
        changed_.wait_for(lock, 20s, [&] { return open_; });
      }
      service::Reply reply = site_->Get(target);
      response.status = reply.status;
      response.set_content(std::move(reply.body), reply.contentType);
    });
    thread_ = std::thread([this] { http_.listen_after_bind(); });
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!http_.is_running() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
  }
  ~HeldService() {
    Open();
    http_.stop();
    if (thread_.joinable()) thread_.join();
  }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  bool Running() const { return port_ > 0 && http_.is_running(); }
  bool Arrived() {
    std::lock_guard lock(mutex_);
    return arrived_;
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::string held_;
  httplib::Server http_;
  int port_ = -1;
  std::unique_ptr<service::Site> site_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool arrived_ = false, open_ = false;
  std::thread thread_;
};

TEST_F(SearchFlowTest, OnlyTheNewestWorkerChangesTheWindow) {
  struct Case {
    const char* name;
    std::function<void()> second;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"a second search",
       [&] {
         platform::SetWindowText(Control("keywordEdit"), Gbk("Twin"));
         ClickControl(Control("searchButton"));
       },
       {"Twin early", "Twin 双胞胎", "Twin 双胞胎", "Twin 管道", "Twin 括号", "Twin-sub"}},
      {"a page change", [&] { ClickControl(Control("nextPageButton")); }, DogTitles(21, 25)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeldService held(TestVideos(), "Dog");
    ASSERT_TRUE(held.Running());
    UseSearchBase(held.Base());

    platform::SetWindowText(Control("keywordEdit"), Gbk("Dog"));
    ClickControl(Control("searchButton"));
    Track();
    const Hthread first = State().workerHandle;
    ASSERT_TRUE(PollUntil([&] { return held.Arrived(); }, "the first search is being fetched"));

    c.second();
    WaitForSlotWorker("the second operation is listed");
    EXPECT_EQ(Entries(), c.shown);

    // The first worker's page arrives late and is dropped.
    held.Open();
    ASSERT_TRUE(PollUntil([&] { return platform::WaitForThread(first, 0); },
                          "the first worker has returned"));
    Pump();
    EXPECT_EQ(Entries(), c.shown);
    EXPECT_FALSE(Shown("loadingLabel"));
    EXPECT_EQ(platform::GetThreadExitCode(first), -1);
    EXPECT_EQ(State().currentRecord.title, Gbk(c.shown.back()));
    WaitForWorkers();
  }
}

}  // namespace
}  // namespace app::testing
