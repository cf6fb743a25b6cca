#include "tests/e2e/program_fixture.h"

#include "app/program_start.h"
#include "app/search_state.h"
#include "app/service_addresses.h"
#include "app/thumbnail_loader.h"
#include "platform/form.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "service/catalogue.h"

namespace e2e {

void ProgramTest::SetUp() {
  ScreenTest::SetUp();
  if (IsSkipped()) return;
  service::Catalogue catalogue = service::LoadCatalogue(ZEZIZIV_CATALOGUE);
  ASSERT_TRUE(catalogue.error.empty()) << catalogue.error;
  for (const service::Video& video : catalogue.videos) titles_.push_back(video.title);
  service_ = std::make_unique<app::testing::StandIn>(std::move(catalogue.videos));
  ASSERT_TRUE(service_->Started());

  std::string error;
  ASSERT_TRUE(platform::StartForms(platform::DisplayChoice::Screen, &error)) << error;
  // Set only once forms started, so TearDown does nothing for a skipped or failed start.
  started_ = true;
  app::ServiceAddresses addresses = app::BuiltInAddresses();
  addresses.searchBase = addresses.homeSiteBase = addresses.parseServiceBase = service_->Base();
  app::UseAddresses(addresses);
  // The program's own start-up steps: state, kit, handlers, the skinned main window.
  window_ = app::LoadProgram();
  ASSERT_NE(window_, 0u);
  ASSERT_TRUE(WaitUntil([&] { return platform::IsWindowVisible(window_); }, "the window shows"));
}

void ProgramTest::TearDown() {
  if (!started_) return;
  // The workers end before the window system goes.
  const platform::Hthread worker = app::State().workerHandle;
  // A zero handle means no search was ever started; a zero wait only polls the thread.
  WaitUntil([&] { return worker == 0 || platform::WaitForThread(worker, 0); },
            "the search worker has returned");
  WaitUntil([] { return app::RunningThumbnailWorkers() == 0; },
            "every thumbnail worker has returned");
  platform::Stop();
  app::ReleaseSearchState();
  // Restores the built-in addresses, so the next test starts from them.
  app::UseAddresses(app::BuiltInAddresses());
}

void ProgramTest::LetItRun() {
  if (platform::IsGuiThread()) {
    // The predicate never holds, so this keeps the program's loop running until its limit of 10
    // ends.
    platform::RunUntil([] { return false; }, 10);
  } else {
    ScreenTest::LetItRun();
  }
}

std::vector<std::string> ProgramTest::TitlesWith(std::string_view text) const {
  std::vector<std::string> found;
  for (const std::string& title : titles_) {
    if (title.find(text) != std::string::npos) found.push_back(title);
  }
  return found;
}

platform::Point ProgramTest::MiddleOf(platform::Hwnd window) {
  const platform::Rect r = platform::GetWindowRect(window);
  // Halves are truncated, e.g. left 100 and width 75 give x 137.
  return {r.left + r.Width() / 2, r.top + r.Height() / 2};
}

}  // namespace e2e
