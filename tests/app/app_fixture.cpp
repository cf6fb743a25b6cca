/*
 * Starts the program fresh on the headless display before each test and takes it down afterwards,
 * and provides helpers that drive it. SetUp starts the window system, registers the standard
 * controls, installs the built-in addresses, creates the search state and kit objects, starts the
 * kit and binds the handlers. TearDown first waits for thumbnail workers to finish, then stops the
 * window system. After that it releases the state and resets shared values, so nothing carries
 * over to the next test. The input helpers send events through the headless screen and then pump
 * the loop, so their effects are visible when the test checks.
 */
#include "tests/app/app_fixture.h"

#include "app/handlers.h"
#include "app/main_window.h"
#include "app/search_state.h"
#include "app/service_addresses.h"
#include "app/skin.h"
#include "app/thumbnail_loader.h"
#include "core/encoding.h"
#include "kit/kit_startup.h"
#include "platform/controls/controls.h"
#include "platform/form.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/window.h"

namespace app::testing {

void AppTest::SetUp() {
  screen = platform::StartHeadless();
  // A null screen means a window system is already running. ASSERT leaves SetUp at once, so
  // nothing else is started.
  ASSERT_NE(screen, nullptr) << "the window system is running already";
  platform::RegisterStandardControls();
  UseAddresses(BuiltInAddresses());
  CreateSearchState();
  CreateKitObjects();
  kit::KitStartup();
  RegisterHandlers();
}

void AppTest::TearDown() {
  // No thumbnail worker may outlive the test; each hands over to the window and returns.
  PumpUntil([] { return RunningThumbnailWorkers() == 0; }, "every thumbnail worker has returned",
            30000);
  // Stop destroys every window and lets go of workers waiting on the GUI thread.
  platform::Stop();
  screen = nullptr;
  ReleaseSearchState();
  kit::FreeFrameDimensionBuffer();
  ReleaseKitObjects();
  // These values live in shared state that outlives a test, so they are zeroed by hand.
  State().pageNumber = 0;
  State().workerHandle = 0;
  UseAddresses(BuiltInAddresses());
}

platform::Hwnd AppTest::LoadMainWindow() {
  const platform::Hwnd window = platform::LoadForm(MainWindowLayout());
  // Running what is ready lets the created event's work finish before the window is returned.
  platform::RunUntilIdle();
  return window;
}

platform::Hwnd AppTest::MainWindow() const { return platform::FormWindow(MainWindowLayout()); }

bool AppTest::PumpUntil(const std::function<bool()>& condition, const std::string& what,
                        unsigned deadlineMs) {
  const bool done = platform::RunUntil(condition, deadlineMs);
  EXPECT_TRUE(done) << "not within " << deadlineMs << " ms: " << what;
  return done;
}

void AppTest::Pump() { platform::RunUntilIdle(); }

void AppTest::ClickControl(platform::Hwnd control, platform::display::MouseButton button) {
  const platform::Rect r = platform::GetWindowRect(control);
  // The click lands on the centre of the control's screen rectangle. For example, a rectangle from
  // (10, 20) to (110, 50) is clicked at (60, 35).
  screen->Click({r.left + r.Width() / 2, r.top + r.Height() / 2}, button);
  Pump();
}

void AppTest::PressKey(uint32_t key, uint32_t modifiers) {
  screen->PressKey(key, modifiers);
  Pump();
}

std::string AppTest::TextOf(platform::Hwnd window) {
  return core::GbkToUtf8Lossy(platform::GetWindowText(window));
}

platform::Rect AppTest::RectInParent(platform::Hwnd control) {
  const platform::Rect screenRect = platform::GetWindowRect(control);
  const platform::Hwnd parent = platform::GetParent(control);
  // Only the top-left corner is converted to parent coordinates. The width and height stay the
  // same, so the rectangle keeps its size.
  const platform::Point at = platform::ScreenToClient(parent, {screenRect.left, screenRect.top});
  return {at.x, at.y, at.x + screenRect.Width(), at.y + screenRect.Height()};
}

platform::Color AppTest::PixelOf(platform::Hwnd topLevel, platform::Point client) const {
  const uint32_t argb = screen->PixelAt(platform::SurfaceOf(topLevel), client);
  // The packed value is ARGB: red is bits 16–23, green bits 8–15 and blue bits 0–7. The uint8_t
  // casts keep the low byte of each shift, and alpha is dropped.
  return platform::Rgb(uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb));
}

}  // namespace app::testing
