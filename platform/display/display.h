#pragma once
// What a display back-end gives the window system: top-level surfaces on a screen, the
// presenting of changed areas, input events, a wake-up from other threads, a clock, and the
// desktop services (titles, icons, clipboard, text input, cursor). The window system keeps
// the pixels of each top-level window itself and hands them over in Present; everything
// above this interface runs the same on every back-end.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace platform::display {

using SurfaceId = uint32_t;  // 0 = none

enum class FrameKind {
  None,    // borderless: the window draws everything (moves by its body when asked)
  Dialog,  // title bar and close box from the desktop; not resizable
  Popup,   // menus and tooltips: no frame, no taskbar entry, no activation
};

struct SurfaceParams {
  Rect rect;  // screen coordinates of the drawable area
  FrameKind frame = FrameKind::None;
  std::string titleUtf8;  // taskbar text
  bool topmost = false;
  bool taskbar = true;
  SurfaceId owner = 0;  // kept above its owner
};

// A view of one top-level window's pixels: premultiplied ARGB32, native endianness.
struct PixelView {
  const uint32_t* pixels = nullptr;
  int width = 0, height = 0;
  int stride = 0;  // in pixels
};

enum class MouseButton { Left, Right, Middle };

struct Event {
  enum class Kind {
    None,
    MouseMove,   // screen point
    MouseDown,   // screen point, button
    MouseUp,     // screen point, button
    MouseWheel,  // screen point, wheel (120 per notch, positive away from the user)
    MouseLeave,  // the pointer left every surface
    KeyDown,     // key (VK_...), modifiers
    KeyUp,
    TextInput,     // text: committed UTF-8
    TextEditing,   // text: the composition in progress ("" when it ends)
    CloseRequest,  // the desktop's close box or shortcut
    Moved,         // the desktop moved the surface: point is its new top-left
    FocusGained,   // keyboard focus came to the surface
    FocusLost,
    Exposed,  // the surface needs presenting in full again
  };
  Kind kind = Kind::None;
  SurfaceId surface = 0;  // the surface under the pointer / with the keyboard focus
  Point point;            // screen coordinates
  MouseButton button = MouseButton::Left;
  int wheel = 0;
  uint32_t key = 0;
  uint32_t modifiers = 0;
  std::string text;
};

class Display {
 public:
  virtual ~Display() = default;

  virtual Size ScreenSize() = 0;

  // Surfaces start hidden. 0 when one cannot be made.
  virtual SurfaceId CreateSurface(const SurfaceParams& params) = 0;
  virtual void DestroySurface(SurfaceId surface) = 0;
  // Showing also restores a minimised surface.
  virtual void ShowSurface(SurfaceId surface, bool show) = 0;
  // New position and size of the drawable area in screen coordinates; a new size takes
  // effect with the next Present of that size.
  virtual void MoveSurface(SurfaceId surface, const Rect& rect) = 0;
  virtual void RaiseSurface(SurfaceId surface, bool activate) = 0;
  virtual void SetTitle(SurfaceId surface, std::string_view utf8) = 0;
  virtual void SetIcon(SurfaceId surface, const PixelView& icon) = 0;
  virtual void SetTopmost(SurfaceId surface, bool topmost) = 0;
  virtual void Minimize(SurfaceId surface) = 0;

  // Copies the listed areas (surface coordinates) of the pixels to the screen.
  virtual void Present(SurfaceId surface, const PixelView& pixels, const Rect* areas,
                       int count) = 0;

  // Next event, waiting up to timeoutMs (negative: without limit; 0: not at all). False
  // when the time ran out or Wake was called.
  virtual bool WaitEvent(Event& out, int timeoutMs) = 0;
  // Thread-safe: makes a WaitEvent in progress (or the next one) return.
  virtual void Wake() = 0;
  // Milliseconds of a monotonic clock; timers run on it.
  virtual uint64_t NowMs() = 0;

  // Keeps mouse events coming to the surface while a button is held outside it.
  virtual void CaptureMouse(bool capture) = 0;
  virtual void SetCursor(Cursor cursor) = 0;
  virtual void SetClipboardText(std::string_view utf8) = 0;
  virtual std::string GetClipboardText() = 0;
  // Text input (and the input method) on, with the caret area for the candidate window.
  virtual void StartTextInput(SurfaceId surface, const Rect& caret) = 0;
  virtual void StopTextInput() = 0;
};

}  // namespace platform::display
