#pragma once
// A started kit on the headless screen with one parent window that paints a known pattern
// (vertical stripes of two colours, 4 pixels wide) and records what its controls tell it.
// Pixels are read back from the screen as 0xRRGGBB.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../platform/headless_fixture.h"
#include "../platform/png_fixture.h"
#include "kit/image_loading.h"
#include "kit/kit_startup.h"
#include "platform/image.h"

namespace kit::testing {

using namespace platform;
using platform::testing::EncodePng;
using platform::testing::Rgba;
using platform::testing::SolidPng;

inline constexpr Color kStripeA = Rgb(40, 80, 120);
inline constexpr Color kStripeB = Rgb(200, 160, 40);

// The parent's colour at a point of its client area.
inline Color StripeAt(int x) { return (x / 4) % 2 == 0 ? kStripeA : kStripeB; }

// What the parent was told, in order.
struct ParentLog {
  std::vector<Message> messages;
  std::vector<std::pair<Hwnd, int>> commands;  // WM_COMMAND: control and code
  int paints = 0;
};

inline ParentLog& Log() {
  static ParentLog log;
  return log;
}

inline LResult StripedParentProc(Hwnd window, Message message, WParam wParam, LParam lParam) {
  Log().messages.push_back(message);
  switch (message) {
    case WM_PAINT: {
      ++Log().paints;
      PaintStruct paint;
      Hdc dc = BeginPaint(window, &paint);
      const Rect client = GetClientRect(window);
      for (int x = 0; x < client.right; x += 4) {
        Hbrush brush = CreateSolidBrush(StripeAt(x));
        FillRect(dc, {x, 0, x + 4, client.bottom}, brush);
        DeleteObject(brush);
      }
      EndPaint(window, &paint);
      return 0;
    }
    case WM_COMMAND: Log().commands.push_back({Hwnd(lParam), HighWord(wParam)}); return 0;
    case WM_CTLCOLORSCROLLBAR: return 77;  // only this procedure answers so
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

inline constexpr const char* kStripedParentClass = "KitTestParent";

// Source-over of a straight-alpha colour over an opaque one, per channel.
inline Color Blend(Rgba source, Color beneath) {
  auto mix = [&](int s, int d) {
    return uint8_t((s * source.a + d * (255 - source.a) + 127) / 255);
  };
  return Rgb(mix(source.r, RedOf(beneath)), mix(source.g, GreenOf(beneath)),
             mix(source.b, BlueOf(beneath)));
}

inline ::testing::AssertionResult Near(uint32_t got, Color want, int tolerance = 2) {
  const int g[3] = {int(got >> 16 & 0xFF), int(got >> 8 & 0xFF), int(got & 0xFF)};
  const int w[3] = {RedOf(want), GreenOf(want), BlueOf(want)};
  for (int i = 0; i < 3; ++i) {
    if (std::abs(g[i] - w[i]) > tolerance) {
      return ::testing::AssertionFailure()
             << "got (" << g[0] << ", " << g[1] << ", " << g[2] << "), want (" << w[0] << ", "
             << w[1] << ", " << w[2] << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

class KitTest : public platform::testing::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    KitStartup();
    Log() = {};
    RegisterClass({kStripedParentClass, StripedParentProc, 0, Cursor::Arrow, 0});
    parent = CreateWindow(0, kStripedParentClass, "parent", WS_POPUP | WS_VISIBLE, 100, 100, 400,
                          300, 0);
    ASSERT_NE(parent, 0u);
    RunUntilIdle();
  }
  void TearDown() override {
    HeadlessTest::TearDown();
    FreeFrameDimensionBuffer();
    Log() = {};
  }

  // The presented colour at a client point of a window.
  uint32_t PixelOf(Hwnd window, int x, int y) {
    return ScreenPixel(GetTopLevel(window), ClientToScreen(window, {x, y}));
  }
  Point ScreenPointOf(Hwnd window, int x, int y) { return ClientToScreen(window, {x, y}); }

  Hwnd parent = 0;
};

}  // namespace kit::testing
