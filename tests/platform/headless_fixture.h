#pragma once
// A running window system on the headless display for each test, and small helpers to
// record messages and read the screen.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/headless.h"
#include "platform/gdi.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/window.h"

namespace platform::testing {

// One message as a procedure saw it.
struct Seen {
  Hwnd window;
  Message message;
  WParam wParam;
  LParam lParam;
};

// Everything the recording procedure below saw, in order. Tests clear it between steps.
inline std::vector<Seen>& Journal() {
  static std::vector<Seen> journal;
  return journal;
}

inline std::vector<Message> MessagesOf(Hwnd window, const std::vector<Message>& only = {}) {
  std::vector<Message> out;
  for (const Seen& s : Journal()) {
    if (s.window != window) continue;
    if (!only.empty() && std::find(only.begin(), only.end(), s.message) == only.end()) continue;
    out.push_back(s.message);
  }
  return out;
}

// Records every message and leaves the rest to the default procedure.
inline LResult RecordingProc(Hwnd window, Message message, WParam wParam, LParam lParam) {
  Journal().push_back({window, message, wParam, lParam});
  return DefWindowProc(window, message, wParam, lParam);
}

inline constexpr const char* kRecordingClass = "TestRecording";
inline constexpr const char* kPlainClass = "TestPlain";  // erases white, records nothing

class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen = StartHeadless();
    ASSERT_NE(screen, nullptr);
    RegisterClass({kRecordingClass, RecordingProc, 0, Cursor::Arrow, 0});
    RegisterClass({kPlainClass, DefWindowProc, 0, Cursor::Arrow, GetSysColorBrush(COLOR_WINDOW)});
    Journal().clear();
  }
  void TearDown() override {
    Stop();
    Journal().clear();
  }

  // A shown top-level window without frame at a screen rectangle.
  Hwnd TopLevel(const Rect& r, const char* className = kRecordingClass, uint32_t style = 0) {
    return CreateWindow(0, className, "top", WS_POPUP | WS_VISIBLE | style, r.left, r.top,
                        r.Width(), r.Height(), 0);
  }
  Hwnd Child(Hwnd parent, const Rect& r, const char* className = kRecordingClass,
             uint32_t style = 0, uint32_t exStyle = 0) {
    return CreateWindow(exStyle, className, "", WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                        r.Width(), r.Height(), parent);
  }

  // The presented pixel at a screen point as 0xRRGGBB (alpha dropped).
  uint32_t ScreenPixel(Hwnd top, Point screenPoint) {
    Rect r = GetWindowRect(top);
    uint32_t argb =
        screen->PixelAt(SurfaceOf(top), {screenPoint.x - r.left, screenPoint.y - r.top});
    return argb & 0xFFFFFF;
  }

  display::HeadlessDisplay* screen = nullptr;
};

constexpr uint32_t Rgb24(Color c) {
  return uint32_t(RedOf(c)) << 16 | uint32_t(GreenOf(c)) << 8 | BlueOf(c);
}

}  // namespace platform::testing
