#pragma once
// Driving the program's popup menus on the headless display: acting from inside the menu's
// own loop once it is open, and finding its commands by where the highlight falls.

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "platform/controls/popup_menu.h"
#include "platform/display/headless.h"
#include "platform/gdi.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/window.h"

namespace app::testing {

// The open popup menu, 0 when none is.
inline platform::Hwnd OpenPopupMenu() {
  for (platform::Hwnd w : platform::GetTopLevelWindows()) {
    if (platform::GetClassName(w) == platform::kPopupMenuClass) return w;
  }
  return 0;
}

// Runs a step inside the loop of the next popup menu once it is open. A timer on the
// headless clock fires only when no input is waiting, so the step gets its turn after the
// input that opens the menu; until the menu is there the clock is moved on for another turn,
// a bounded number of times.
class WhenMenuOpen {
 public:
  WhenMenuOpen(platform::display::HeadlessDisplay* screen,
               std::function<void(platform::Hwnd menu)> step) {
    Pending() = std::move(step);
    Turns() = 0;
    Screen() = screen;
    if (!platform::IsClassRegistered(kClass)) platform::RegisterClass({kClass, Proc});
    helper_ = platform::CreateWindow(0, kClass, "", platform::WS_POPUP, 0, 0, 0, 0, 0);
    platform::SetTimer(helper_, kTimer, 1);
    screen->AdvanceClock(1);
  }
  ~WhenMenuOpen() {
    EXPECT_FALSE(Pending()) << "no popup menu opened";
    Pending() = nullptr;
    if (platform::IsWindow(helper_)) {
      platform::KillTimer(helper_, kTimer);
      platform::DestroyWindow(helper_);
    }
  }
  WhenMenuOpen(const WhenMenuOpen&) = delete;
  WhenMenuOpen& operator=(const WhenMenuOpen&) = delete;

 private:
  static constexpr const char* kClass = "ActionsTestMenuStep";
  static constexpr uintptr_t kTimer = 41;
  static constexpr int kMaxTurns = 1000;

  static std::function<void(platform::Hwnd)>& Pending() {
    static std::function<void(platform::Hwnd)> step;
    return step;
  }
  static int& Turns() {
    static int turns = 0;
    return turns;
  }
  static platform::display::HeadlessDisplay*& Screen() {
    static platform::display::HeadlessDisplay* screen = nullptr;
    return screen;
  }
  static platform::LResult Proc(platform::Hwnd window, platform::Message message,
                                platform::WParam wParam, platform::LParam lParam) {
    if (message != platform::WM_TIMER || wParam != kTimer) {
      return platform::DefWindowProc(window, message, wParam, lParam);
    }
    if (!Pending()) return 0;
    if (const platform::Hwnd menu = OpenPopupMenu()) {
      platform::KillTimer(window, kTimer);
      auto step = std::move(Pending());
      Pending() = nullptr;
      step(menu);
    } else if (++Turns() < kMaxTurns) {
      Screen()->AdvanceClock(1);
    }
    return 0;
  }

  platform::Hwnd helper_ = 0;
};

// Screen points in the middle of each command of the open menu, top to bottom, found by
// moving the pointer down the menu and watching where each highlight begins and ends.
inline std::vector<platform::Point> CommandPoints(platform::display::HeadlessDisplay* screen,
                                                  platform::Hwnd menu) {
  const platform::Rect r = platform::GetWindowRect(menu);
  const uint32_t lit = platform::GetSysColor(platform::COLOR_HIGHLIGHT);
  auto litAt = [&](int y) {
    const uint32_t argb = screen->PixelAt(platform::SurfaceOf(menu), {5, y - r.top});
    return platform::Rgb(uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb)) == lit;
  };
  std::vector<std::pair<int, int>> runs;  // [top, bottom) of each highlight
  for (int y = r.top; y < r.bottom; ++y) {
    screen->MoveMouse({r.left + 10, y});
    platform::RunUntilIdle();
    const bool on = litAt(y);
    const bool continues = y > r.top && on && litAt(y - 1);
    if (!runs.empty() && runs.back().second == 0 && !continues) runs.back().second = y;
    if (on && !continues) runs.push_back({y, 0});
  }
  if (!runs.empty() && runs.back().second == 0) runs.back().second = r.bottom;
  std::vector<platform::Point> points;
  for (auto [top, bottom] : runs) points.push_back({r.left + 20, (top + bottom) / 2});
  return points;
}

// Counts the mouse-button messages one control gets, in front of its own procedures, for as
// long as the object lives.
class MouseButtonsSeen {
 public:
  explicit MouseButtonsSeen(platform::Hwnd control) : control_(control) {
    Count() = 0;
    Saved() = platform::SetWindowProc(control, Proc);
  }
  ~MouseButtonsSeen() {
    if (platform::IsWindow(control_)) platform::SetWindowProc(control_, Saved());
  }
  MouseButtonsSeen(const MouseButtonsSeen&) = delete;
  MouseButtonsSeen& operator=(const MouseButtonsSeen&) = delete;
  int count() const { return Count(); }

 private:
  static int& Count() {
    static int count = 0;
    return count;
  }
  static platform::WndProc& Saved() {
    static platform::WndProc saved = nullptr;
    return saved;
  }
  static platform::LResult Proc(platform::Hwnd window, platform::Message message,
                                platform::WParam wParam, platform::LParam lParam) {
    switch (message) {
      case platform::WM_LBUTTONDOWN:
      case platform::WM_LBUTTONUP:
      case platform::WM_LBUTTONDBLCLK:
      case platform::WM_RBUTTONDOWN:
      case platform::WM_RBUTTONUP: ++Count(); break;
      default: break;
    }
    return platform::CallWindowProc(Saved(), window, message, wParam, lParam);
  }

  platform::Hwnd control_;
};

}  // namespace app::testing
