#pragma once
// Plain types shared by every part of the window system: handles, geometry, colours and the
// message words. Nothing here pulls in a drawing or display library.

#include <cstdint>

namespace platform {

// Handles are small integers; 0 means none. A handle is never reused while the process runs,
// so a stale handle is simply no longer valid, and every public call checks it first.
using Hwnd = uint32_t;     // window
using Hdc = uint32_t;      // device context
using Hgdiobj = uint32_t;  // any drawing object: bitmap, brush or font
using Hbitmap = Hgdiobj;
using Hbrush = Hgdiobj;
using Hfont = Hgdiobj;
using Himage = uint32_t;     // decoded image (the alpha-drawing part)
using Hgraphics = uint32_t;  // drawing surface of the alpha-drawing part on a DC
using Hglobal = uint32_t;    // global memory block
using Hthread = uint32_t;    // thread started by StartThread

using Message = uint32_t;
using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;
using WndProc = LResult (*)(Hwnd, Message, WParam, LParam);

struct Point {
  int x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  int width = 0, height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// Right and bottom are exclusive.
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Empty() const { return right <= left || bottom <= top; }
  bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// A colour reference as the drawing calls take it: 0x00BBGGRR.
using Color = uint32_t;
constexpr Color Rgb(uint8_t r, uint8_t g, uint8_t b) {
  return Color(r) | (Color(g) << 8) | (Color(b) << 16);
}
constexpr uint8_t RedOf(Color c) { return uint8_t(c); }
constexpr uint8_t GreenOf(Color c) { return uint8_t(c >> 8); }
constexpr uint8_t BlueOf(Color c) { return uint8_t(c >> 16); }

// Packing of two 16-bit values into one message word, as mouse positions and notification
// codes travel.
constexpr LParam MakeLParam(int low, int high) {
  return LParam(uint32_t(uint16_t(low)) | (uint32_t(uint16_t(high)) << 16));
}
constexpr WParam MakeWParam(int low, int high) { return WParam(MakeLParam(low, high)); }
constexpr uint16_t LowWord(uintptr_t v) { return uint16_t(v); }
constexpr uint16_t HighWord(uintptr_t v) { return uint16_t(v >> 16); }
// Signed coordinates of a mouse message (a captured mouse can be left or above the window).
constexpr Point PointFromLParam(LParam l) { return {int16_t(LowWord(l)), int16_t(HighWord(l))}; }

enum class Cursor { Arrow, Hand, IBeam, Wait, SizeAll };

// Virtual keys of key messages. Letters and digits are their upper-case ASCII codes.
enum : uint32_t {
  VK_BACK = 0x08,
  VK_TAB = 0x09,
  VK_RETURN = 0x0D,
  VK_SHIFT = 0x10,
  VK_CONTROL = 0x11,
  VK_MENU = 0x12,  // Alt
  VK_ESCAPE = 0x1B,
  VK_SPACE = 0x20,
  VK_PRIOR = 0x21,  // Page Up
  VK_NEXT = 0x22,   // Page Down
  VK_END = 0x23,
  VK_HOME = 0x24,
  VK_LEFT = 0x25,
  VK_UP = 0x26,
  VK_RIGHT = 0x27,
  VK_DOWN = 0x28,
  VK_INSERT = 0x2D,
  VK_DELETE = 0x2E,
  VK_F1 = 0x70,  // to VK_F1 + 11
  VK_F4 = 0x73,
};

// Modifier bits in the lParam of key messages and in display events.
enum : uint32_t { MOD_SHIFT = 0x1, MOD_CONTROL = 0x2, MOD_ALT = 0x4 };

}  // namespace platform
