#pragma once
// State shared by the files of the window system. Not for use above platform/.
//
// Everything here is touched on the GUI thread only, except the carry-over queue, which has
// its own lock. Public calls made on other threads reach this state through OnGui.

#include <cairo.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/display/display.h"
#include "platform/messages.h"
#include "platform/window.h"

namespace platform::internal {

struct ThreadRecord;

struct ClassData {
  WindowClass info;
};

// The pixels of one top-level window; all its children draw into them.
struct TopSurface {
  display::SurfaceId id = 0;
  cairo_surface_t* pixels = nullptr;  // ARGB32, the window's size
  cairo_region_t* dirty = nullptr;    // drawn since the last Present
  bool presentAll = false;
  ~TopSurface();
};

struct Window {
  Hwnd handle = 0;
  std::shared_ptr<ClassData> windowClass;
  WndProc procedure = nullptr;
  uint32_t style = 0, exStyle = 0;
  std::string text;
  Hwnd parent = 0;             // children only
  Hwnd owner = 0;              // top-level windows only
  std::vector<Hwnd> children;  // topmost first
  Rect rect;  // children: parent's client coordinates; top-level: screen coordinates
  uintptr_t id = 0;
  uintptr_t userData = 0;
  std::map<std::string, uintptr_t, std::less<>> properties;
  cairo_region_t* update = nullptr;  // client coordinates; null when nothing to paint
  bool eraseNeeded = false;
  bool ncPaintNeeded = false;
  bool destroying = false;
  bool minimized = false;
  std::unique_ptr<TopSurface> surface;  // top-level only
  ~Window();
};

struct Timer {
  Hwnd window = 0;
  uintptr_t id = 0;
  unsigned interval = 0;
  uint64_t due = 0;
  bool pending = false;  // a WM_TIMER is queued and not yet taken
};

struct MoveState {
  Hwnd window = 0;  // top-level being moved by the mouse, 0 for none
  Point anchor;     // pointer position when the move began
  Point origin;     // window position then
};

struct Context {
  std::unique_ptr<display::Display> display;
  std::unordered_map<Hwnd, std::unique_ptr<Window>> windows;
  std::vector<Hwnd> topLevels;  // topmost first
  std::deque<Msg> posted;
  std::deque<Msg> input;
  std::vector<Timer> timers;
  Hwnd focus = 0, active = 0, capture = 0;
  Hwnd tracked = 0;  // window waiting for its WM_MOUSELEAVE
  Hwnd hover = 0;    // window under the pointer at the last mouse event
  Point cursor;
  uint32_t buttons = 0;  // MK_LBUTTON / MK_RBUTTON held
  uint32_t modifiers = 0;
  MoveState move;
  bool composing = false;
  bool quitPending = false;
  int quitCode = 0;
  int loopDepth = 0;
};

// The running window system, or null.
Context* Ctx();
Window* Find(Hwnd window);
std::shared_ptr<ClassData> FindClass(std::string_view name);

// ---- Carrying calls to the GUI thread ------------------------------------------------------

// True when the window system runs and the caller is not its GUI thread.
bool NeedsCarry();
// Runs work on the GUI thread and waits for it. False when it was dropped: the caller was
// ended by force, the window system stopped, or the request was released by a forced end.
bool Carry(const std::function<void()>& work);
// Runs requests waiting from other threads, one at a time; true when any ran.
bool RunCarried();
// A request is waiting. Checked right before the loop blocks: a poll of the display may have
// taken the wake-up that came with it, while any later wake-up stays for the blocking wait.
bool CarryPending();
// Releases every waiting request of the thread (they return 0).
void DropRequestsOf(const ThreadRecord* thread);
ThreadRecord* CurrentThreadRecord();
bool IsEnded(const ThreadRecord* thread);

template <class F>
auto OnGui(F&& work) -> decltype(work()) {
  using R = decltype(work());
  if (!NeedsCarry()) return work();
  if constexpr (std::is_void_v<R>) {
    Carry(work);
  } else {
    R result{};
    if (!Carry([&] { result = work(); })) return R{};
    return result;
  }
}

// ---- Geometry and painting (paint.cpp) -------------------------------------------------------

bool IsVisible(const Window& w);  // the window and its ancestors are shown
Window* TopOf(Hwnd window);
// Client origin of the window in its top-level surface's coordinates.
Point SurfaceOrigin(const Window& w);
// Where the window may draw, in surface coordinates (a new region the caller destroys).
cairo_region_t* VisibleRegion(const Window& w);
// Adds to the update region; cascades to children unless the window clips them (or always,
// with allChildren).
void Invalidate(Window& w, const cairo_rectangle_int_t* rect, bool erase, bool allChildren);
// The area of a child left or uncovered: its parent repaints there, children included.
void Expose(Window& parent, const Rect& area);
void MarkDirty(Window& top, const cairo_rectangle_int_t& surfaceArea);
// Next window to paint (parents before children, siblings bottom to top); 0 when none.
Hwnd NextToPaint();
void PaintWindow(Hwnd window);
void PresentDirty();
void ResizeSurface(Window& top);

// ---- DCs (gdi.cpp) -----------------------------------------------------------------------

// A DC on a window's surface, clipped to the region (surface coordinates; taken over).
Hdc MakeWindowDc(Hwnd window, cairo_region_t* clip);
void ForgetWindowDcs(Hwnd window);
bool DestroyWindowDc(Hdc dc);

// ---- Windows (window.cpp) -------------------------------------------------------------------

void DestroyAll();
void StartMove(Hwnd topLevel);
void MoveTo(Point screen);
void EndMove();
// The window that takes the mouse at a screen point of a top-level window, and its hit code.
struct Hit {
  Hwnd window = 0;
  int code = 0;
};
Hit HitTest(Hwnd topLevel, Point screen);
// One rule names the variants of an operation. The public call (`SetActiveWindow`,
// `SetFocus`, `ShowWindow`, `DestroyWindow`, `SetWindowPos`, `Send`) may be made on any
// thread: it carries itself to the GUI thread and does nothing while the window system is
// stopped. Its body, for code already on the GUI thread, has the same name with `Now` at the
// end and does the same work at once, messages included. No other names for the same thing.
Hwnd SetActiveWindowNow(Hwnd topLevel);
void FireTimers();
void TimerTaken(Hwnd window, uintptr_t id);
int NextTimerWait();  // milliseconds until a timer is due, -1 for none

// ---- Input (messages.cpp) ----------------------------------------------------------------------

void HandleEvent(const display::Event& event);
void CheckLeave();

}  // namespace platform::internal
