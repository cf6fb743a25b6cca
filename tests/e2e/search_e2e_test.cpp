// A search as a person makes it, in the program's real main window on an X screen (Xvfb,
// the sdl back-end), against the stand-in service on loopback: type a Chinese keyword, click
// the search button, wait for the list, select an entry and see its thumbnail. The
// screenshot is kept in the artifacts folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/handlers.h"
#include "app/main_window.h"
#include "app/program_start.h"
#include "app/search_state.h"
#include "core/encoding.h"
#include "core/http_get.h"
#include "platform/controls/list_box.h"
#include "platform/controls/static_control.h"
#include "platform/decode/decode.h"
#include "platform/form.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "service/catalogue.h"
#include "tests/app/stand_in.h"
#include "tests/e2e/x_server.h"

namespace {

using platform::Hwnd;

constexpr const char* kKeyword = "兔子";

class SearchE2eTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!server_.Start(&why)) GTEST_SKIP() << "no Xvfb: " << why;
    service::Catalogue catalogue = service::LoadCatalogue(ZEZIZIV_CATALOGUE);
    ASSERT_TRUE(catalogue.error.empty()) << catalogue.error;
    for (const service::Video& video : catalogue.videos) {
      if (video.title.find(kKeyword) != std::string::npos) rabbitTitles_.push_back(video.title);
    }
    ASSERT_FALSE(rabbitTitles_.empty());
    service_ = std::make_unique<app::testing::StandIn>(std::move(catalogue.videos));
    ASSERT_TRUE(service_->Started());

    std::string error;
    ASSERT_TRUE(platform::StartForms(platform::DisplayChoice::Screen, &error)) << error;
    started_ = true;
    app::testing::UseSearchBase(service_->Base());
    // The program's own start-up steps: state, kit, handlers, the skinned main window.
    window_ = app::LoadProgram();
    ASSERT_NE(window_, 0u);
    ASSERT_TRUE(PumpUntil([&] { return platform::IsWindowVisible(window_); }, "the window shows"));
  }

  void TearDown() override {
    if (!started_) return;
    // The worker ends before the window system goes.
    const platform::Hthread worker = app::State().workerHandle;
    PumpUntil([&] { return worker == 0 || platform::WaitForThread(worker, 0); },
              "the search worker has returned");
    platform::Stop();
    app::ReleaseSearchState();
  }

  // Lets the program's loop run, a bounded wait at a time, until done() holds.
  static bool PumpUntil(const std::function<bool()>& done, const std::string& what,
                        int deadlineMs = 15000) {
    const bool held = e2e::PumpUntil(done, [] { platform::RunUntil([] { return false; }, 10); },
                                     deadlineMs);
    EXPECT_TRUE(held) << "not within " << deadlineMs << " ms: " << what;
    return held;
  }

  // Runs xdotool while the program's loop keeps going, as a person uses a running program.
  static void Xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    e2e::Child tool(args);
    ASSERT_TRUE(tool.Started()) << "xdotool cannot be started";
    int code = -1;
    ASSERT_TRUE(PumpUntil([&] { return tool.Exited(&code); }, "xdotool " + args[1]));
    EXPECT_EQ(code, 0) << "xdotool " << args[1];
  }

  static void ClickAt(platform::Point screen) {
    Xdotool({"mousemove", std::to_string(screen.x), std::to_string(screen.y), "click", "1"});
  }
  static void ClickMiddleOf(Hwnd control) {
    const platform::Rect r = platform::GetWindowRect(control);
    ClickAt({r.left + r.Width() / 2, r.top + r.Height() / 2});
  }

  static int ListCount() {
    return int(platform::Send(app::MainControl("resultList"), platform::LB_GETCOUNT));
  }

  e2e::XServer server_;
  std::unique_ptr<app::testing::StandIn> service_;
  std::vector<std::string> rabbitTitles_;
  bool started_ = false;
  Hwnd window_ = 0;
};

TEST_F(SearchE2eTest, TypeSearchSelectAndSeeTheThumbnail) {
  const Hwnd keywordEdit = app::MainControl("keywordEdit");
  const Hwnd resultList = app::MainControl("resultList");
  const Hwnd loadingLabel = app::MainControl("loadingLabel");

  ClickMiddleOf(keywordEdit);
  Xdotool({"type", "--delay", "60", kKeyword});
  ASSERT_TRUE(PumpUntil(
      [&] { return platform::GetWindowText(keywordEdit) == core::Utf8ToGbk(kKeyword); },
      "the keyword is in the box"));

  ClickMiddleOf(app::MainControl("searchButton"));
  ASSERT_TRUE(PumpUntil(
      [&] { return ListCount() > 0 && !platform::IsWindowVisible(loadingLabel); },
      "the results are listed"));
  const int listed = std::min<int>(int(rabbitTitles_.size()), 20);
  ASSERT_EQ(ListCount(), listed);
  for (int i = 0; i < listed; ++i) {
    const std::string entry = core::GbkToUtf8Lossy(platform::ListBoxText(resultList, i));
    EXPECT_NE(entry.find(kKeyword), std::string::npos) << entry;
  }

  // The second entry, so the selection is not the last listed record already.
  const int entry = listed > 1 ? 1 : 0;
  const int itemHeight = int(platform::Send(resultList, platform::LB_GETITEMHEIGHT));
  ClickAt(platform::ClientToScreen(resultList, {40, entry * itemHeight + itemHeight / 2}));
  const std::string title = platform::ListBoxText(resultList, entry);
  ASSERT_TRUE(PumpUntil(
      [&] {
        return platform::Send(resultList, platform::LB_GETCURSEL) == entry &&
               app::State().currentRecord.title == title &&
               platform::GetWindowText(app::MainControl("previewTitleLabel")) == title;
      },
      "the selected result is in the preview"));
  const Hwnd preview = app::MainControl("previewPicture");
  EXPECT_NE(platform::Send(preview, platform::STM_GETIMAGE), 0);

  // The thumbnail on the screen: the card's flat colour, away from its number and play mark,
  // stretched from 160 x 120 to the 147 x 104 picture.
  const std::optional<platform::Pixels> card =
      platform::DecodeImage(core::HttpGet(app::State().currentRecord.thumbnail));
  ASSERT_TRUE(card.has_value());
  const uint32_t cardColour = card->argb[size_t(30 * card->width + 140)] | 0xFF000000u;
  const platform::Point onScreen = platform::ClientToScreen(preview, {140 * 147 / 160, 30 * 104 / 120});
  e2e::Screenshot shot;
  const std::string path = e2e::ArtifactsDir() + "/search_e2e.png";
  const bool shown = PumpUntil(
      [&] {
        return e2e::TakeScreenshot(path, &shot) &&
               e2e::NearColor(shot.At(onScreen.x, onScreen.y), cardColour, 12);
      },
      "the thumbnail is on the screen");
  EXPECT_TRUE(shown) << "screen " << e2e::ColorText(shot.At(onScreen.x, onScreen.y))
                     << ", card " << e2e::ColorText(cardColour) << "; screenshot " << path;
}

}  // namespace
