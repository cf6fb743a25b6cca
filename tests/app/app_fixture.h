#pragma once
// The program on the headless display, one fresh start per test: the window system and the
// standard controls, the search state with its initial values, every handler name bound,
// and helpers to load the main window (without entering the message loop), drive it and
// wait for it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "platform/display/headless.h"
#include "platform/types.h"

namespace app::testing {

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Loads mainWindow as start-up does (its created event runs MainWindowCreated), then runs
  // what is ready. 0 when it cannot be made.
  platform::Hwnd LoadMainWindow();
  platform::Hwnd MainWindow() const;

  // Runs the message loop until condition() holds; fails the test with `what` when it
  // still does not after deadlineMs of real time. Returns condition().
  bool PumpUntil(const std::function<bool()>& condition, const std::string& what,
                 unsigned deadlineMs = 10000);
  // Runs everything that is ready now.
  void Pump();

  // Input as a person gives it, then everything that is ready runs.
  void ClickControl(platform::Hwnd control,
                    platform::display::MouseButton button = platform::display::MouseButton::Left);
  void PressKey(uint32_t key, uint32_t modifiers = 0);

  // A control's text in UTF-8 (the window system keeps GBK).
  static std::string TextOf(platform::Hwnd window);
  // A control's rectangle in its parent's client coordinates.
  static platform::Rect RectInParent(platform::Hwnd control);
  // The presented colour at a point of a top-level window's client area.
  platform::Color PixelOf(platform::Hwnd topLevel, platform::Point client) const;

  platform::display::HeadlessDisplay* screen = nullptr;
};

}  // namespace app::testing
