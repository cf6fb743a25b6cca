// Thumbnails in the program's own main window on the headless display, against a stand-in
// service whose pictures the test can hold back: the window keeps answering while one is
// on its way, only the newest selection's picture is shown, the record is there at once,
// pictures fetched once are shown again without a request, and both the pictures kept and
// the fetches running at once stay within their bounds.

#include <gtest/gtest.h>

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "app/search_state.h"
#include "app/thumbnail_cache.h"
#include "app/thumbnail_loader.h"
#include "core/encoding.h"
#include "platform/controls/list_box.h"
#include "platform/controls/static_control.h"
#include "platform/decode/decode.h"
#include "platform/gdi.h"
#include "platform/image.h"
#include "platform/messages.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "service/catalogue.h"
#include "service/site.h"
#include "service/thumbnail.h"
#include "tests/app/app_fixture.h"
#include "tests/app/stand_in.h"
#include "tests/platform/png_fixture.h"
#include "tests/platform/shell/recording_opener.h"

namespace app::testing {
namespace {

using namespace std::chrono_literals;
using platform::Hwnd;
using service::ThumbnailKind;
using service::Video;

// Two pages and a bit more than the pictures kept: "Cat clip 01" to "Cat clip 40".
constexpr int kVideos = int(kKeptThumbnails) + 8;
static_assert(kVideos <= 3 * service::kResultsPerPage, "the pages below cover every video");

std::string TwoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

ThumbnailKind KindOf(int id) { return id % 2 ? ThumbnailKind::Jpeg : ThumbnailKind::Png; }

std::vector<Video> CatVideos() {
  std::vector<Video> videos;
  for (int id = 1; id <= kVideos; ++id) {
    videos.push_back({id, KindOf(id), "01:00",
                      "http://v.example.com/cat/" + std::to_string(id) + ".html",
                      "Cat clip " + TwoDigits(id)});
  }
  return videos;
}

// "/thumb/7." matches the picture of video 7 whatever its kind.
std::string ThumbFragment(int id) { return "/thumb/" + std::to_string(id) + "."; }

// The stand-in service with a gate per picture: requests for a held picture wait until the
// test lets it go. Requests are counted when they arrive and again when answered.
class GatedService {
 public:
  explicit GatedService(std::vector<Video> videos) {
    port_ = http_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return;
    site_ = std::make_unique<service::Site>(std::move(videos), Base());
    http_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      const std::string& target = request.target;
      {
        std::unique_lock lock(mutex_);
        arrived_.push_back(target);
        changed_.notify_all();
        // Bounded, so a failing test cannot hang here.
        changed_.wait_for(lock, 20s, [&] { return !IsHeld(target); });
      }
      service::Reply reply = site_->Get(target);
      if (const std::string* bytes = ReplacementFor(target)) {
        reply.body = *bytes;
        reply.contentType = "image/png";
      }
      response.status = reply.status;
      response.set_content(std::move(reply.body), reply.contentType);
      std::lock_guard lock(mutex_);
      answered_.push_back(target);
    });
    thread_ = std::thread([this] { http_.listen_after_bind(); });
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!http_.is_running() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
  }
  ~GatedService() {
    {
      std::lock_guard lock(mutex_);
      held_.clear();
      changed_.notify_all();
    }
    http_.stop();
    if (thread_.joinable()) thread_.join();
  }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  bool Running() const { return port_ > 0 && http_.is_running(); }

  void Hold(int id) {
    std::lock_guard lock(mutex_);
    held_.insert(ThumbFragment(id));
  }
  // Picture id's bytes from now on.
  void Replace(int id, std::string bytes) {
    std::lock_guard lock(mutex_);
    replaced_[ThumbFragment(id)] = std::move(bytes);
  }
  void Release(int id) {
    std::lock_guard lock(mutex_);
    held_.erase(ThumbFragment(id));
    changed_.notify_all();
  }
  int Arrived(const std::string& fragment) {
    std::lock_guard lock(mutex_);
    return Count(arrived_, fragment);
  }
  int Answered(const std::string& fragment) {
    std::lock_guard lock(mutex_);
    return Count(answered_, fragment);
  }

 private:
  const std::string* ReplacementFor(const std::string& target) {
    std::lock_guard lock(mutex_);
    for (const auto& [fragment, bytes] : replaced_) {
      if (target.find(fragment) != std::string::npos) return &bytes;
    }
    return nullptr;
  }
  bool IsHeld(const std::string& target) const {
    for (const std::string& fragment : held_) {
      if (target.find(fragment) != std::string::npos) return true;
    }
    return false;
  }
  static int Count(const std::vector<std::string>& targets, const std::string& fragment) {
    int count = 0;
    for (const std::string& target : targets) count += target.find(fragment) != std::string::npos;
    return count;
  }

  httplib::Server http_;
  int port_ = -1;
  std::unique_ptr<service::Site> site_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::set<std::string> held_;
  std::map<std::string, std::string> replaced_;  // set before the request, never erased
  std::vector<std::string> arrived_, answered_;
  std::thread thread_;
};

// A window that counts the messages posted to it: proof that the GUI loop is answering.
int pings = 0;
platform::LResult PingProc(Hwnd window, platform::Message message, platform::WParam wParam,
                           platform::LParam lParam) {
  if (message == platform::WM_USER + 9) ++pings;
  return platform::DefWindowProc(window, message, wParam, lParam);
}

class ThumbnailTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    if (HasFatalFailure()) return;
    service = std::make_unique<GatedService>(CatVideos());
    ASSERT_TRUE(service->Running());
    UseSearchBase(service->Base());
    ASSERT_NE(LoadMainWindow(), 0u);
    Search();
  }
  void TearDown() override {
    // Every held picture goes, so every worker can hand over and return.
    for (int id = 1; id <= kVideos; ++id) service->Release(id);
    AppTest::TearDown();
    service.reset();
  }

  bool PollUntil(const std::function<bool()>& condition, const std::string& what) {
    return PumpUntil(condition, what, 15000);
  }

  // Page 1 of the "Cat" search, listed.
  void Search() {
    platform::SetWindowText(MainControl("keywordEdit"), "Cat");
    ClickControl(MainControl("searchButton"));
    const platform::Hthread worker = State().workerHandle;
    ASSERT_TRUE(
        PollUntil([&] { return platform::WaitForThread(worker, 0); }, "the search is over"));
    Pump();
    ASSERT_EQ(platform::Send(MainControl("resultList"), platform::LB_GETCOUNT),
              service::kResultsPerPage);
  }
  void NextPage() {
    ClickControl(MainControl("nextPageButton"));
    const platform::Hthread worker = State().workerHandle;
    ASSERT_TRUE(
        PollUntil([&] { return platform::WaitForThread(worker, 0); }, "the page is listed"));
    Pump();
  }

  // Clicks the entry as a person does; the click returns without waiting for any picture.
  void ClickEntry(int index) {
    const Hwnd list = MainControl("resultList");
    screen->Click(EntryPoint(index));
    Pump();
    ASSERT_EQ(platform::Send(list, platform::LB_GETCURSEL), index) << "the click selected it";
  }
  static platform::Point EntryPoint(int index) {
    const Hwnd list = MainControl("resultList");
    const int height = int(platform::Send(list, platform::LB_GETITEMHEIGHT));
    const int top = int(platform::Send(list, platform::LB_GETTOPINDEX));
    return platform::ClientToScreen(list, {20, (index - top) * height + height / 2});
  }
  void WaitForThumbnail() {
    PollUntil([] { return !ThumbnailPending(); }, "the selected thumbnail is shown");
    Pump();
  }
  void WaitForArrival(int id, int count = 1) {
    PollUntil([&] { return service->Arrived(ThumbFragment(id)) >= count; },
              "the request for picture " + std::to_string(id) + " arrives");
  }

  // The colour of video id's card at a flat point, and the same point of the preview as
  // presented, where the card is stretched from 160 x 120 to 147 x 104.
  static platform::Color CardColour(int id) {
    const std::optional<platform::Pixels> card =
        platform::DecodeImage(service::MakeThumbnail(id, KindOf(id)));
    if (!card) return 0;
    const uint32_t argb = card->argb[size_t(30 * card->width + 140)];
    return platform::Rgb(uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb));
  }
  platform::Color PreviewColour() {
    return PixelOf(MainWindow(), {396 + 140 * 147 / 160, 8 + 30 * 104 / 120});
  }
  ::testing::AssertionResult Shows(int id) {
    const platform::Color want = CardColour(id), got = PreviewColour();
    const auto near = [](int a, int b) { return std::abs(a - b) <= 12; };
    if (near(platform::RedOf(want), platform::RedOf(got)) &&
        near(platform::GreenOf(want), platform::GreenOf(got)) &&
        near(platform::BlueOf(want), platform::BlueOf(got))) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the preview shows " << std::hex << got << ", picture "
                                         << std::dec << id << " is " << std::hex << want;
  }
  static std::string PreviewTitle() { return TextOf(MainControl("previewTitleLabel")); }
  static platform::Himage PreviewImage() {
    return platform::Himage(platform::Send(MainControl("previewPicture"), platform::STM_GETIMAGE));
  }

  std::unique_ptr<GatedService> service;
};

TEST_F(ThumbnailTest, WhileAPictureIsHeldTheWindowAnswersAndOnlyTheNewestSelectionIsShown) {
  service->Hold(1);
  ClickEntry(0);
  // The record and the title are there at once.
  EXPECT_EQ(State().currentRecord.link, "http://v.example.com/cat/1.html");
  EXPECT_EQ(PreviewTitle(), "Cat clip 01");
  WaitForArrival(1);

  // The window answers while the picture is held: a posted message is handled, and the
  // selection is painted on the screen.
  if (!platform::IsClassRegistered("ThumbnailTestPing")) {
    platform::RegisterClass({.name = "ThumbnailTestPing", .procedure = PingProc});
  }
  const Hwnd ping = platform::CreateWindow(0, "ThumbnailTestPing", "", platform::WS_CHILD, 0, 0, 0,
                                           0, MainWindow());
  pings = 0;
  platform::Post(ping, platform::WM_USER + 9);
  PollUntil([] { return pings == 1; }, "the posted message is handled");
  const platform::Point row = platform::ScreenToClient(MainWindow(), EntryPoint(0));
  EXPECT_EQ(PixelOf(MainWindow(), {300, row.y}), platform::GetSysColor(platform::COLOR_HIGHLIGHT))
      << "the selected entry is painted";
  EXPECT_EQ(service->Answered(ThumbFragment(1)), 0) << "all that while the picture was held";
  EXPECT_TRUE(ThumbnailPending());

  // A second selection meanwhile shows its own picture.
  ClickEntry(1);
  WaitForThumbnail();
  EXPECT_TRUE(Shows(2));
  EXPECT_EQ(PreviewTitle(), "Cat clip 02");
  const platform::Himage second = PreviewImage();

  // The held picture, let go now, arrives late and is dropped; its worker ends.
  service->Release(1);
  PollUntil([] { return RunningThumbnailWorkers() == 0; }, "the late worker has returned");
  Pump();
  EXPECT_EQ(service->Answered(ThumbFragment(1)), 1);
  EXPECT_EQ(PreviewImage(), second);
  EXPECT_TRUE(Shows(2));
  EXPECT_EQ(PreviewTitle(), "Cat clip 02");
  EXPECT_EQ(State().currentRecord.link, "http://v.example.com/cat/2.html");

  // It was kept all the same: selected again, it shows at once, without a request.
  ClickEntry(0);
  EXPECT_FALSE(ThumbnailPending());
  Pump();
  EXPECT_TRUE(Shows(1));
  EXPECT_EQ(service->Arrived(ThumbFragment(1)), 1);
  EXPECT_EQ(KeptThumbnailCount(), 2u);
}

TEST_F(ThumbnailTest, APictureOnItsWayIsFetchedOnceAndShownWhenItsSelectionIsNewestAgain) {
  service->Hold(1);
  ClickEntry(0);
  WaitForArrival(1);
  ClickEntry(1);
  WaitForThumbnail();
  ClickEntry(0);  // back to the held one, still on its way
  EXPECT_TRUE(ThumbnailPending());
  EXPECT_EQ(PreviewTitle(), "Cat clip 01");
  service->Release(1);
  WaitForThumbnail();
  EXPECT_TRUE(Shows(1));
  EXPECT_EQ(service->Arrived(ThumbFragment(1)), 1) << "one download for both selections";
}

// A thumbnail host may send a picture far larger than the preview. It is decoded and made
// small on the worker; the window holds only the preview's pixels.
TEST_F(ThumbnailTest, AHugePictureLeavesOnlyThePreviewsPixelsBehind) {
  service->Replace(4, platform::testing::SolidPng(1600, 1200, {40, 160, 90, 255}));
  ClickEntry(3);
  WaitForThumbnail();
  float width = 0, height = 0;
  ASSERT_EQ(platform::GetImageDimension(PreviewImage(), &width, &height), platform::Ok);
  EXPECT_EQ(width, 147);
  EXPECT_EQ(height, 104);
  EXPECT_EQ(PreviewColour(), platform::Rgb(40, 160, 90));
}

TEST_F(ThumbnailTest, PlayRightAfterASelectionOpensItsLinkWhileItsPictureIsHeld) {
  platform::testing::RecordingOpener opener;
  service->Hold(3);
  ClickEntry(2);
  ClickControl(MainControl("playButton"));
  EXPECT_EQ(opener.Opened(), std::vector<std::string>{"http://v.example.com/cat/3.html"});
  EXPECT_TRUE(ThumbnailPending());
  EXPECT_EQ(service->Answered(ThumbFragment(3)), 0);
}

TEST_F(ThumbnailTest, FetchesRunningAtOnceStayWithinTheirBoundAndTheNewestStillComes) {
  const int busy = int(kThumbnailWorkers);
  for (int id = 1; id <= busy + 1; ++id) service->Hold(id);
  for (int entry = 0; entry <= busy; ++entry) ClickEntry(entry);
  for (int id = 1; id <= busy; ++id) WaitForArrival(id);
  EXPECT_EQ(RunningThumbnailWorkers(), busy);
  EXPECT_EQ(service->Arrived(ThumbFragment(busy + 1)), 0) << "no worker was free";

  // The newest selection, not held, waits for a free worker; the first one back frees it.
  ClickEntry(busy + 1);
  Pump();
  EXPECT_EQ(service->Arrived(ThumbFragment(busy + 2)), 0);
  service->Release(1);
  WaitForThumbnail();
  EXPECT_TRUE(Shows(busy + 2));
  EXPECT_EQ(service->Arrived(ThumbFragment(busy + 1)), 0)
      << "a selection passed over is not fetched";
  for (int id = 2; id <= busy + 1; ++id) service->Release(id);
  PollUntil([] { return RunningThumbnailWorkers() == 0; }, "every worker has returned");
  Pump();
  EXPECT_TRUE(Shows(busy + 2));
}

TEST_F(ThumbnailTest, ThePicturesKeptStayWithinTheirBoundLeastRecentlyUsedFirst) {
  // Every video selected once, page by page: each picture is fetched once.
  int selected = 0;
  while (selected < kVideos) {
    if (selected > 0) NextPage();
    const int listed = int(platform::Send(MainControl("resultList"), platform::LB_GETCOUNT));
    ASSERT_GT(listed, 0);
    for (int entry = 0; entry < listed; ++entry) {
      ClickEntry(entry);
      WaitForThumbnail();
      ++selected;
      EXPECT_TRUE(Shows(selected));
      EXPECT_LE(KeptThumbnailCount(), kKeptThumbnails);
    }
  }
  EXPECT_EQ(KeptThumbnailCount(), kKeptThumbnails);

  // Back on page 1: the first pictures fetched went first, the later ones are kept.
  Search();
  const int oldestKept = kVideos - int(kKeptThumbnails) + 1;
  struct Case {
    int id;
    int requests;  // for its picture, this selection included
  } cases[] = {{oldestKept, 1}, {1, 2}, {service::kResultsPerPage, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ClickEntry(c.id - 1);
    WaitForThumbnail();
    EXPECT_TRUE(Shows(c.id));
    EXPECT_EQ(service->Arrived(ThumbFragment(c.id)), c.requests);
    EXPECT_EQ(KeptThumbnailCount(), kKeptThumbnails);
  }
}

// A picture of `pixels` pixels in a row.
platform::Pixels Picture(int pixels) {
  platform::Pixels picture;
  picture.width = pixels;
  picture.height = 1;
  picture.argb.assign(size_t(pixels), 0xFF000000);
  return picture;
}

// The cache on its own, three pictures and ten pixels' bytes at most: the least recently used
// go first, whichever bound is reached.
TEST(ThumbnailCacheTest, KeepsWithinBothBoundsLeastRecentlyUsedFirst) {
  using Act = std::function<void(ThumbnailCache&)>;
  struct Case {
    const char* what;
    Act act;
    std::vector<std::string> kept;
  };
  const Case cases[] = {
      {"three fit",
       [](ThumbnailCache& c) {
         c.Keep("a", Picture(1));
         c.Keep("b", Picture(1));
         c.Keep("c", Picture(1));
       },
       {"a", "b", "c"}},
      {"a fourth lets the least recently used go",
       [](ThumbnailCache& c) {
         c.Keep("a", Picture(1));
         c.Keep("b", Picture(1));
         c.Keep("c", Picture(1));
         c.Keep("d", Picture(1));
       },
       {"b", "c", "d"}},
      {"showing a picture counts as a use",
       [](ThumbnailCache& c) {
         c.Keep("a", Picture(1));
         c.Keep("b", Picture(1));
         c.Keep("c", Picture(1));
         c.Find("a");
         c.Keep("d", Picture(1));
       },
       {"a", "c", "d"}},
      {"the byte bound",
       [](ThumbnailCache& c) {
         c.Keep("a", Picture(4));
         c.Keep("b", Picture(4));
         c.Keep("c", Picture(4));
       },
       {"b", "c"}},
      {"the same address is replaced, not doubled",
       [](ThumbnailCache& c) {
         c.Keep("a", Picture(1));
         c.Keep("b", Picture(1));
         c.Keep("a", Picture(6));
       },
       {"a", "b"}},
      {"a picture larger than the byte bound is not kept, nor the one before it",
       [](ThumbnailCache& c) {
         c.Keep("a", Picture(1));
         c.Keep("b", Picture(1));
         c.Keep("a", Picture(11));
       },
       {"b"}},
      {"cleared",
       [](ThumbnailCache& c) {
         c.Keep("a", Picture(1));
         c.Keep("b", Picture(1));
         c.Clear();
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ThumbnailCache cache(3, 10 * sizeof(uint32_t));
    c.act(cache);
    EXPECT_EQ(cache.Count(), c.kept.size());
    size_t bytes = 0;
    for (const char* address : {"a", "b", "c", "d"}) {
      const bool wanted = std::find(c.kept.begin(), c.kept.end(), address) != c.kept.end();
      const platform::Pixels* picture = cache.Find(address);
      EXPECT_EQ(picture != nullptr, wanted) << address;
      if (picture != nullptr) bytes += picture->argb.size() * sizeof(uint32_t);
    }
    EXPECT_EQ(cache.ByteCount(), bytes);
    EXPECT_LE(cache.ByteCount(), 10 * sizeof(uint32_t));
  }
}

}  // namespace
}  // namespace app::testing
