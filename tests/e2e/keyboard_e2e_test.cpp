// The keyboard as a person uses it right after start, in the program's real main window on
// an X screen (Xvfb, the sdl back-end), against the stand-in service on loopback: type a
// Chinese keyword at once, without clicking anywhere, press Enter, and see the list. The
// screenshot is kept in the artifacts folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/program_start.h"
#include "app/search_state.h"
#include "app/thumbnail_loader.h"
#include "core/encoding.h"
#include "platform/controls/list_box.h"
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

constexpr const char* kKeyword = "熊猫";

class KeyboardE2eTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!server_.Start(&why)) GTEST_SKIP() << "no Xvfb: " << why;
    service::Catalogue catalogue = service::LoadCatalogue(ZEZIZIV_CATALOGUE);
    ASSERT_TRUE(catalogue.error.empty()) << catalogue.error;
    for (const service::Video& video : catalogue.videos) {
      matching_ += video.title.find(kKeyword) != std::string::npos;
    }
    ASSERT_GT(matching_, 0) << "the catalogue has titles with the keyword";
    service_ = std::make_unique<app::testing::StandIn>(std::move(catalogue.videos));
    ASSERT_TRUE(service_->Started());

    std::string error;
    ASSERT_TRUE(platform::StartForms(platform::DisplayChoice::Screen, &error)) << error;
    started_ = true;
    app::testing::UseSearchBase(service_->Base());
    // As the program starts: the process-wide objects, the handlers and the main window.
    window_ = app::LoadProgram();
    ASSERT_NE(window_, 0u);
    ASSERT_TRUE(PumpUntil([&] { return platform::IsWindowVisible(window_); }, "the window shows"));
  }

  void TearDown() override {
    if (!started_) return;
    const platform::Hthread worker = app::State().workerHandle;
    PumpUntil([&] { return worker == 0 || platform::WaitForThread(worker, 0); },
              "the search worker has returned");
    PumpUntil([] { return app::RunningThumbnailWorkers() == 0; },
              "every thumbnail worker has returned");
    platform::Stop();
    app::ReleaseSearchState();
  }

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

  e2e::XServer server_;
  std::unique_ptr<app::testing::StandIn> service_;
  int matching_ = 0;
  bool started_ = false;
  Hwnd window_ = 0;
};

TEST_F(KeyboardE2eTest, TypeAtOnceWithoutClickingPressEnterAndSeeTheList) {
  const Hwnd keywordEdit = app::MainControl("keywordEdit");
  const Hwnd resultList = app::MainControl("resultList");
  EXPECT_EQ(platform::GetFocus(), keywordEdit) << "the keyword box has the keys from the start";

  Xdotool({"type", "--delay", "60", kKeyword});
  ASSERT_TRUE(PumpUntil(
      [&] { return platform::GetWindowText(keywordEdit) == core::Utf8ToGbk(kKeyword); },
      "the keyword is in the box"));

  Xdotool({"key", "Return"});
  const int listed = std::min(matching_, 20);
  ASSERT_TRUE(PumpUntil(
      [&] {
        return platform::Send(resultList, platform::LB_GETCOUNT) == listed &&
               !platform::IsWindowVisible(app::MainControl("loadingLabel"));
      },
      "the results are listed"));
  for (int i = 0; i < listed; ++i) {
    const std::string entry = core::GbkToUtf8Lossy(platform::ListBoxText(resultList, i));
    EXPECT_NE(entry.find(kKeyword), std::string::npos) << entry;
  }
  EXPECT_EQ(service_->CountTargets("/v?keyword="), 1) << "Enter searched once";
  EXPECT_EQ(platform::GetFocus(), keywordEdit) << "Enter leaves the keys in the box";

  // The screen as the person sees it: the keyword in its box over the listed titles.
  // Let the last paint reach the screen.
  e2e::PumpUntil([] { return false; }, [] { platform::RunUntil([] { return false; }, 10); }, 300);
  e2e::Screenshot shot;
  const std::string path = e2e::ArtifactsDir() + "/keyboard_e2e.png";
  ASSERT_TRUE(e2e::TakeScreenshot(path, &shot)) << path;
  const platform::Rect box = platform::GetWindowRect(keywordEdit);
  int dark = 0;  // the keyword's strokes in the white box
  for (int y = box.top; y < box.bottom; ++y) {
    for (int x = box.left; x < box.right; ++x) dark += e2e::NearColor(shot.At(x, y), 0xFF1E1E1E, 60);
  }
  EXPECT_GT(dark, 20) << "the keyword shows in its box; screenshot " << path;
}

}  // namespace
