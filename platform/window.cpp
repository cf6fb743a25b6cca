// Windows: classes, the tree, geometry, visibility, styles, properties, focus, capture and
// timers, and the default procedure.
//
// Any message sent may destroy windows, so a Window* is never used across a Send: the code
// looks the handle up again afterwards.
//
// Sections (the first five inside the window system, the rest its public calls):
//   Class table and handles
//   Sending, the tree and stacking
//   Activation, focus, showing, destruction, placement   the ...Now bodies of public calls
//   Screen positions and hit candidates
//   Shared with the rest of the window system
//   Classes
//   Creation and destruction
//   The tree
//   Text
//   Geometry
//   Visibility, enabling, styles
//   Procedures, properties, per-window data
//   Activation, focus, capture, leave tracking
//   Timers
//   The default procedure

#include "platform/window.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "core/encoding.h"
#include "platform/gdi.h"
#include "platform/internal.h"

namespace platform {
namespace internal {
namespace {

// ---- Class table and handles ----------------------------------------------------------------

struct ClassTable {
  // RegisterClass takes this lock without going to the GUI thread, and FindClass takes it as well,
  // so a lookup never sees a class that is only half registered.
  std::mutex mutex;
  // Keys are passed through Lower, so "Button" and "BUTTON" name one class, and a second
  // registration under either spelling fails. Each window holds the shared_ptr to its ClassData.
  std::map<std::string, std::shared_ptr<ClassData>> byName;  // lower-case names
};

ClassTable& Classes() {
  static auto* table = new ClassTable;  // classes stay registered until the process ends
  return *table;
}

// Each byte is cast to unsigned char before tolower, because tolower only accepts values an
// unsigned char can hold, or EOF. A plain char above 0x7F would be negative.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Handles are never reused while the process runs, across restarts of the window system
// too. They start above the special values of SetWindowPos.
std::atomic<Hwnd> nextHandle{0x10};

// ---- Sending, the tree and stacking ---------------------------------------------------------

LResult SendNow(Hwnd window, Message message, WParam wParam = 0, LParam lParam = 0) {
  // Calls the window's current procedure directly, on this thread. An unknown or already erased
  // handle gives 0, which callers cannot tell apart from a procedure that returned 0.
  Window* w = Find(window);
  return w ? w->procedure(window, message, wParam, lParam) : 0;
}

// A caption always gives a dialog frame. A popup gets a popup frame only with the tool-window,
// topmost or no-activate ex style, so a bare WS_POPUP gets no frame.
display::FrameKind FrameOf(uint32_t style, uint32_t exStyle) {
  if (style & WS_CAPTION) return display::FrameKind::Dialog;
  if ((style & WS_POPUP) && (exStyle & (WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE)))
    return display::FrameKind::Popup;
  return display::FrameKind::None;
}

// Walks parents, not owners, up from window. It is true when window is root itself or lies
// anywhere below it.
bool InSubtree(Hwnd root, Hwnd window) {
  for (Window* w = Find(window); w; w = Find(w->parent)) {
    if (w->handle == root) return true;
  }
  return false;
}

// A window counts as disabled when it or any ancestor has WS_DISABLED. This is what keeps focus
// out of a disabled dialog's children.
bool EnabledChain(const Window& w) {
  for (const Window* v = &w; v; v = Find(v->parent)) {
    if (v->style & WS_DISABLED) return false;
  }
  return true;
}

// Restacks a top-level window in the list: topmost windows stay above the others, and the
// windows a window owns stay right above it.
void StackTopLevel(Hwnd window, bool toTop) {
  Context& c = *Ctx();
  // The window is taken out first, so it is put back exactly once and the band end below is found
  // without it.
  std::erase(c.topLevels, window);
  Window* w = Find(window);
  // A handle that no longer names a window is only removed from the list.
  if (!w) return;
  bool topmost = w->exStyle & WS_EX_TOPMOST;
  // topLevels keeps topmost windows first, so the first entry that is not topmost marks the end of
  // the topmost band.
  auto bandEnd = std::find_if(c.topLevels.begin(), c.topLevels.end(), [](Hwnd h) {
    Window* v = Find(h);
    return !(v && (v->exStyle & WS_EX_TOPMOST));
  });
  // Example with [T1, A, B] where T1 is topmost. A topmost T2 raised gives [T2, T1, A, B]. An
  // ordinary C raised gives [T1, C, A, B]. An ordinary C lowered gives [T1, A, B, C].
  if (topmost) {
    c.topLevels.insert(toTop ? c.topLevels.begin() : bandEnd, window);
  } else {
    c.topLevels.insert(toTop ? bandEnd : c.topLevels.end(), window);
  }
  if (toTop) {
    // Owned windows are collected in their current order and then raised from last to first. The
    // first one ends highest, so their order among themselves is kept. The recursion also raises
    // the windows each of them owns.
    std::vector<Hwnd> owned;
    for (Hwnd h : c.topLevels) {
      Window* v = Find(h);
      if (v && v->owner == window) owned.push_back(h);
    }
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) StackTopLevel(*it, true);
  }
}

// Input state is cleared silently: no WM_KILLFOCUS or WM_CAPTURECHANGED is sent. Only the
// display's mouse capture is given up. A frame move is dropped only when it moves this very
// window.
void ForgetInputState(Hwnd window) {
  Context& c = *Ctx();
  if (c.focus && InSubtree(window, c.focus)) c.focus = 0;
  if (c.capture && InSubtree(window, c.capture)) {
    c.capture = 0;
    c.display->CaptureMouse(false);
  }
  if (c.tracked && InSubtree(window, c.tracked)) c.tracked = 0;
  if (c.hover && InSubtree(window, c.hover)) c.hover = 0;
  if (c.move.window == window) c.move = {};
}

// ---- Activation, focus, showing, destruction, placement -------------------------------------
// The bodies of the public calls, run on the GUI thread (the naming rule is in internal.h).

void ActivateAnother(Hwnd leaving) {
  // Acts only when the leaving window was the active one. If no candidate is found, no window
  // stays active.
  Context& c = *Ctx();
  if (c.active != leaving) return;
  // active is cleared before the choice, so SetActiveWindowNow sees no old window and sends no
  // deactivating WM_ACTIVATE to the window that is leaving.
  c.active = 0;
  Window* w = Find(leaving);
  Hwnd next = 0;
  if (w && w->owner) {
    Window* o = Find(w->owner);
    // The owner is preferred when it is visible and enabled. Otherwise the first top-level window
    // in stacking order that can be activated gets the activation.
    if (o && IsVisible(*o) && !(o->style & WS_DISABLED)) next = o->handle;
  }
  if (!next) {
    for (Hwnd h : c.topLevels) {
      Window* v = Find(h);
      if (h != leaving && v && !v->destroying && IsVisible(*v) && !(v->style & WS_DISABLED) &&
          !(v->exStyle & WS_EX_NOACTIVATE)) {
        next = h;
        break;
      }
    }
  }
  if (next) SetActiveWindowNow(next);
}

}  // namespace

// Declared in internal.h: the input code activates a window on a click and when the display
// gives its surface the focus.
Hwnd SetActiveWindowNow(Hwnd window) {
  // Only live, enabled top-level windows can be activated. It returns the previous active window,
  // or 0 when it refuses. Activating the window that is already active sends nothing.
  Context& c = *Ctx();
  Window* w = Find(window);
  if (!w || w->parent || (w->style & WS_DISABLED)) return 0;
  Hwnd old = c.active;
  if (old == window) return old;
  c.active = window;
  // The window is raised in the list and on the display before any message, so the handlers
  // already see the new stacking.
  StackTopLevel(window, true);
  if (w->surface) c.display->RaiseSurface(w->surface->id, true);
  // Each WM_ACTIVATE carries the other window in lParam. The old window gets wParam 0 and the new
  // handle; the new window gets wParam 1 and the old handle.
  if (old && Find(old)) SendNow(old, WM_ACTIVATE, 0, LParam(window));
  // The old window's handler may have activated yet another window. That activation has already
  // sent its own messages, so the stale WM_ACTIVATE is skipped.
  if (Find(window) && c.active == window) SendNow(window, WM_ACTIVATE, 1, LParam(old));
  return old;
}

namespace {

// A window of 0 clears the focus. A window being destroyed, hidden or in a disabled chain is
// refused with 0.
Hwnd SetFocusNow(Hwnd window) {
  Context& c = *Ctx();
  if (window) {
    Window* w = Find(window);
    if (!w || w->destroying || !IsVisible(*w) || !EnabledChain(*w)) return 0;
    Window* top = TopOf(window);
    // Activating the top-level window can send WM_ACTIVATE, and DefWindowProc answers that by
    // focusing the top window. The focus can therefore change before the old value is read below.
    if (top && c.active != top->handle) SetActiveWindowNow(top->handle);
    if (!Find(window)) return 0;
  }
  // old is read after the activation, so WM_KILLFOCUS goes to whatever held the focus at that
  // moment.
  Hwnd old = c.focus;
  if (old == window) return old;
  c.focus = window;
  if (old && Find(old)) SendNow(old, WM_KILLFOCUS, WParam(window));
  // The WM_KILLFOCUS handler may have moved the focus elsewhere. WM_SETFOCUS is sent only if this
  // window still holds it.
  if (window && c.focus == window && Find(window)) SendNow(window, WM_SETFOCUS, WParam(old));
  return old;
}

// Marks the window and every child whose own WS_VISIBLE bit is set. A hidden child's whole subtree
// is skipped.
void MarkSubtreeForPaint(Window& w) {
  Invalidate(w, nullptr, true, false);
  w.ncPaintNeeded = true;
  for (Hwnd child : w.children) {
    Window* cw = Find(child);
    if (cw && (cw->style & WS_VISIBLE)) MarkSubtreeForPaint(*cw);
  }
}

// Returns whether WS_VISIBLE was set before the call, on every path.
bool ShowWindowNow(Hwnd window, Show how) {
  Context& c = *Ctx();
  Window* w = Find(window);
  if (!w) return false;
  bool was = w->style & WS_VISIBLE;
  if (how == Show::Hide) {
    if (!was) return false;
    // WM_SHOWWINDOW goes out before the style bit changes, so its handler still sees the window as
    // visible.
    SendNow(window, WM_SHOWWINDOW, 0);
    if (!(w = Find(window))) return was;
    w->style &= ~WS_VISIBLE;
    if (w->parent) {
      Window* p = Find(w->parent);
      // The parent repaints the area the child covered, so whatever lay beneath it shows again.
      if (p && IsVisible(*p)) Expose(*p, w->rect);
    } else if (w->surface) {
      c.display->ShowSurface(w->surface->id, false);
    }
    // Unlike ForgetInputState, these calls send WM_KILLFOCUS and WM_CAPTURECHANGED to the windows
    // that lose focus or capture.
    if (c.focus && InSubtree(window, c.focus)) SetFocusNow(0);
    if (c.capture && InSubtree(window, c.capture)) ReleaseCapture();
    if (!w->parent) ActivateAnother(window);
    return was;
  }
  if (how == Show::Minimize) {
    // Only a top-level window with a surface can be minimized. A hidden one is shown first,
    // without WM_SHOWWINDOW, and minimized stays set until the next show.
    if (w->parent || !w->surface) return was;
    w->minimized = true;
    if (!was) {
      w->style |= WS_VISIBLE;
      c.display->ShowSurface(w->surface->id, true);
    }
    c.display->Minimize(w->surface->id);
    return was;
  }
  // Show or ShowNoActivate on a minimized top-level window restores it by showing its surface
  // again.
  if (!w->parent && w->minimized) {
    w->minimized = false;
    if (was && w->surface) c.display->ShowSurface(w->surface->id, true);
  }
  if (!was) {
    SendNow(window, WM_SHOWWINDOW, 1);
    if (!(w = Find(window))) return was;
    w->style |= WS_VISIBLE;
    // presentAll makes the next present send the whole surface, not only the dirty parts.
    if (IsVisible(*w)) MarkSubtreeForPaint(*w);
    if (w->surface) {
      w->surface->presentAll = true;
      c.display->ShowSurface(w->surface->id, true);
    }
  }
  // This runs even when the window was already visible, so showing a visible top-level window
  // again activates it.
  if (!w->parent && how != Show::ShowNoActivate && !(w->exStyle & WS_EX_NOACTIVATE)) {
    SetActiveWindowNow(window);
  }
  return was;
}

// Returns false for an unknown window and for one already being destroyed, which is what a
// re-entrant call from a handler meets. Windows it owns go first, then its own messages, its
// children and its bookkeeping.
bool DestroyWindowNow(Hwnd window, bool parentGoing) {
  Context& c = *Ctx();
  Window* w = Find(window);
  if (!w || w->destroying) return false;
  if (!w->parent) {
    std::vector<Hwnd> owned;
    for (Hwnd h : c.topLevels) {
      Window* v = Find(h);
      if (v && v->owner == window) owned.push_back(h);
    }
    for (Hwnd h : owned) DestroyWindowNow(h, false);
    // A handler of an owned window may have destroyed this one already.
    if (!(w = Find(window)) || w->destroying) return false;
  }
  // The flag is set before any message. Nested destroy calls return at once, and SetFocusNow and
  // ActivateAnother pass the window over.
  w->destroying = true;
  // When the parent is going too, exposing its area would only paint something about to vanish.
  if (!parentGoing && w->parent && (w->style & WS_VISIBLE)) {
    Window* p = Find(w->parent);
    if (p && IsVisible(*p)) Expose(*p, w->rect);
  }
  if (w->surface) c.display->ShowSurface(w->surface->id, false);
  ForgetInputState(window);
  SendNow(window, WM_DESTROY);
  // Children go after the parent's WM_DESTROY and before its WM_NCDESTROY; a handler may
  // create or destroy children meanwhile, so the list is read again each round.
  for (;;) {
    w = Find(window);
    std::vector<Hwnd> left;
    for (Hwnd child : w->children) {
      Window* cw = Find(child);
      // Children already being destroyed higher up the stack are skipped, so the loop ends once no
      // other live child is left.
      if (cw && !cw->destroying) left.push_back(child);
    }
    if (left.empty()) break;
    for (Hwnd child : left) DestroyWindowNow(child, true);
  }
  SendNow(window, WM_NCDESTROY);
  w = Find(window);
  // Handlers of WM_DESTROY and of the children may have given focus or capture back to this
  // subtree, so it is cleared again.
  ForgetInputState(window);
  if (w->parent) {
    if (Window* p = Find(w->parent)) std::erase(p->children, window);
  } else {
    std::erase(c.topLevels, window);
  }
  std::erase_if(c.timers, [&](const Timer& t) { return t.window == window; });
  ForgetWindowDcs(window);
  if (w->surface) c.display->DestroySurface(w->surface->id);
  // wasTop is read here because erasing the entry frees the Window, which leaves w dangling.
  bool wasTop = !w->parent;
  c.windows.erase(window);
  // The window is already out of topLevels and the table, so it cannot be chosen again.
  if (wasTop) ActivateAnother(window);
  return true;
}

bool SetWindowPosNow(Hwnd window, Hwnd insertAfter, int x, int y, int width, int height,
                     uint32_t flags) {
  Context& c = *Ctx();
  Window* w = Find(window);
  if (!w) return false;
  Rect old = w->rect;
  Rect now = old;
  // A move keeps the old size: x=10, y=20 on a rect of 50x30 gives {10, 20, 60, 50}.
  if (!(flags & SWP_NOMOVE)) {
    now.right = x + old.Width();
    now.bottom = y + old.Height();
    now.left = x;
    now.top = y;
  }
  // The size is measured from the left and top that may just have changed, and a negative size
  // becomes 0.
  if (!(flags & SWP_NOSIZE)) {
    now.right = now.left + std::max(0, width);
    now.bottom = now.top + std::max(0, height);
  }
  bool restack = false;
  if (!(flags & SWP_NOZORDER)) {
    // A child's siblings are ordered from top to bottom. A named insertAfter puts the window right
    // below that sibling; an unknown one puts it at the bottom.
    if (w->parent) {
      Window* p = Find(w->parent);
      std::vector<Hwnd>& siblings = p->children;
      std::vector<Hwnd> before = siblings;
      std::erase(siblings, window);
      if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST) {
        siblings.insert(siblings.begin(), window);
      } else if (insertAfter == HWND_BOTTOM || insertAfter == HWND_NOTOPMOST) {
        siblings.push_back(window);
      } else {
        auto at = std::find(siblings.begin(), siblings.end(), insertAfter);
        siblings.insert(at == siblings.end() ? siblings.end() : at + 1, window);
      }
      restack = before != siblings;
    } else {
      std::vector<Hwnd> before = c.topLevels;
      // The topmost bit changes before restacking, so StackTopLevel puts the window into its new
      // band.
      if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
        bool topmost = insertAfter == HWND_TOPMOST;
        if (topmost) w->exStyle |= WS_EX_TOPMOST;
        else w->exStyle &= ~WS_EX_TOPMOST;
        if (w->surface) c.display->SetTopmost(w->surface->id, topmost);
      }
      // For a top-level window, any value other than HWND_BOTTOM raises it, including a specific
      // handle.
      StackTopLevel(window, insertAfter != HWND_BOTTOM);
      restack = before != c.topLevels;
      if (restack && w->surface && insertAfter != HWND_BOTTOM) {
        c.display->RaiseSurface(w->surface->id, false);
      }
    }
  }
  bool moved = now.left != old.left || now.top != old.top;
  bool sized = now.Width() != old.Width() || now.Height() != old.Height();
  bool redraw = !(flags & SWP_NOREDRAW);
  if (moved || sized) {
    // The old area is exposed in the parent only when the child was showing and redrawing is
    // allowed.
    if (w->parent && redraw && (w->style & WS_VISIBLE)) {
      Window* p = Find(w->parent);
      if (p && IsVisible(*p)) Expose(*p, old);
    }
    w->rect = now;
    if (w->surface) {
      // The pixel store is resized before the display moves the surface to the new rect.
      if (sized) ResizeSurface(*w);
      c.display->MoveSurface(w->surface->id, now);
    }
  }
  if ((moved || sized || restack) && redraw && IsVisible(*w)) {
    // A child is always marked; a top-level window is marked only when its size changed.
    if (w->parent || sized) MarkSubtreeForPaint(*w);
  }
  if (moved || sized || restack) {
    // WM_WINDOWPOSCHANGED is sent first, then WM_MOVE and WM_SIZE, each packed into two 16-bit
    // halves. Each send is skipped if an earlier handler destroyed the window.
    SendNow(window, WM_WINDOWPOSCHANGED);
    if (moved && Find(window)) SendNow(window, WM_MOVE, 0, MakeLParam(now.left, now.top));
    if (sized && Find(window)) SendNow(window, WM_SIZE, 0, MakeLParam(now.Width(), now.Height()));
  }
  // Show and hide flags are handled after the geometry. If both are given, the window is shown and
  // then hidden.
  if ((flags & SWP_SHOWWINDOW) && Find(window)) {
    ShowWindowNow(window, (flags & SWP_NOACTIVATE) ? Show::ShowNoActivate : Show::Show);
  }
  if ((flags & SWP_HIDEWINDOW) && Find(window)) ShowWindowNow(window, Show::Hide);
  return true;
}

// ---- Screen positions and hit candidates ----------------------------------------------------

Point ClientScreenOrigin(const Window& w) {
  // Rects are relative to the parent's client origin, and the client area has no frame offset. A
  // top-level window at (100,50) with a child at (10,5) gives (110,55).
  Point at{w.rect.left, w.rect.top};
  for (Window* p = Find(w.parent); p; p = Find(p->parent)) {
    at.x += p->rect.left;
    at.y += p->rect.top;
  }
  return at;
}

// Windows under a point, in the order they are offered the mouse: children before their
// parent, opaque siblings before transparent ones, the upper before the lower.
void HitCandidates(const Window& w, Point client, std::vector<Hwnd>& out) {
  // Opaque children are offered first, then transparent ones. Each child's own candidates come
  // before the child, because a window appends itself last. Every child containing the point is
  // included, not only the upper one.
  for (int pass = 0; pass < 2; ++pass) {
    for (Hwnd child : w.children) {
      Window* cw = Find(child);
      if (!cw || !(cw->style & WS_VISIBLE) || (cw->style & WS_DISABLED)) continue;
      bool transparent = cw->exStyle & WS_EX_TRANSPARENT;
      // The point is turned into the child's client coordinates before the descent.
      if (transparent != (pass == 1) || !cw->rect.Contains(client)) continue;
      HitCandidates(*cw, {client.x - cw->rect.left, client.y - cw->rect.top}, out);
    }
  }
  out.push_back(w.handle);
}

}  // namespace

// ---- Shared with the rest of the window system ----------------------------------------------

TopSurface::~TopSurface() {
  if (pixels) cairo_surface_destroy(pixels);
  if (dirty) cairo_region_destroy(dirty);
}

Window::~Window() {
  if (update) cairo_region_destroy(update);
}

// Gives null when the window system has no context or the handle is 0.
Window* Find(Hwnd window) {
  Context* c = Ctx();
  if (!c || !window) return nullptr;
  auto it = c->windows.find(window);
  return it == c->windows.end() ? nullptr : it->second.get();
}

// The name is lowered as RegisterClass lowers it. The returned shared_ptr keeps the class data
// alive for the caller.
std::shared_ptr<ClassData> FindClass(std::string_view name) {
  ClassTable& table = Classes();
  std::lock_guard lock(table.mutex);
  auto it = table.byName.find(Lower(name));
  return it == table.byName.end() ? nullptr : it->second;
}

// Climbs parents only; an owned window is its own top-level window.
Window* TopOf(Hwnd window) {
  Window* w = Find(window);
  while (w && w->parent) w = Find(w->parent);
  return w;
}

void DestroyAll() {
  Context& c = *Ctx();
  while (!c.topLevels.empty()) {
    Hwnd h = c.topLevels.front();
    // DestroyWindowNow removes the window from topLevels itself. When it refuses, the handle is
    // dropped here so the loop cannot spin forever.
    if (!DestroyWindowNow(h, false)) std::erase(c.topLevels, h);
  }
  // This drops any window still left, such as one whose destruction was already under way.
  c.windows.clear();
}

void StartMove(Hwnd topLevel) {
  Context& c = *Ctx();
  Window* w = Find(topLevel);
  if (!w || w->parent) return;
  // Stores the cursor and the window's corner at the start. MoveTo adds the cursor's travel since
  // then to that corner.
  c.move = {topLevel, c.cursor, {w->rect.left, w->rect.top}};
  c.display->CaptureMouse(true);
}

void MoveTo(Point screen) {
  Context& c = *Ctx();
  // Example: a corner of (100,100), an anchor of (150,110) and the cursor at (160,130) give
  // (110,120).
  Point to{c.move.origin.x + screen.x - c.move.anchor.x,
           c.move.origin.y + screen.y - c.move.anchor.y};
  // SWP_NOSIZE makes the zero width and height be ignored.
  SetWindowPosNow(c.move.window, 0, to.x, to.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void EndMove() {
  Context& c = *Ctx();
  c.move = {};
  c.display->CaptureMouse(false);
}

Hit HitTest(Hwnd topLevel, Point screen) {
  Window* top = Find(topLevel);
  // The top-level rect is in screen coordinates, so the screen point is tested against it
  // directly.
  if (!top || top->parent || !IsVisible(*top) || (top->style & WS_DISABLED)) return {};
  if (!top->rect.Contains(screen)) return {};
  std::vector<Hwnd> candidates;
  HitCandidates(*top, {screen.x - top->rect.left, screen.y - top->rect.top}, candidates);
  for (Hwnd h : candidates) {
    LResult code = SendNow(h, WM_NCHITTEST, 0, MakeLParam(screen.x, screen.y));
    // A candidate that answers HTTRANSPARENT, or that its handler destroyed, passes the point on
    // to the next one.
    if (!Find(h) || code == HTTRANSPARENT) continue;
    return {h, int(code)};
  }
  return {};
}

void FireTimers() {
  Context& c = *Ctx();
  uint64_t now = c.display->NowMs();
  for (Timer& t : c.timers) {
    // pending keeps at most one WM_TIMER waiting per timer until TimerTaken clears it.
    if (t.pending || now < t.due) continue;
    t.pending = true;
    // The next due time counts from now, not from the missed one, so late firing never catches up.
    // Interval 100, due 1000, now 1250: one message, next due 1350.
    t.due = now + t.interval;
    c.posted.push_back({t.window, WM_TIMER, t.id, 0});
  }
}

void TimerTaken(Hwnd window, uintptr_t id) {
  for (Timer& t : Ctx()->timers) {
    if (t.window == window && t.id == id) t.pending = false;
  }
}

// Gives -1 when no timer could fire, because there are none or all are pending. Otherwise it gives
// the milliseconds to the soonest one, capped at 1000. Due 5000 at now 4970 gives 30.
int NextTimerWait() {
  Context& c = *Ctx();
  if (c.timers.empty()) return -1;
  uint64_t now = c.display->NowMs();
  uint64_t soonest = UINT64_MAX;
  for (const Timer& t : c.timers) {
    if (!t.pending) soonest = std::min(soonest, t.due);
  }
  if (soonest == UINT64_MAX) return -1;
  return soonest <= now ? 0 : int(std::min<uint64_t>(soonest - now, 1000));
}

}  // namespace internal

using namespace internal;

// ---- Classes ----------------------------------------------------------------------------

bool RegisterClass(const WindowClass& windowClass) {
  // An empty name or a missing procedure is refused. A name already registered in any letter case
  // is refused too, and the first class is kept.
  if (windowClass.name.empty() || !windowClass.procedure) return false;
  ClassTable& table = Classes();
  std::lock_guard lock(table.mutex);
  auto [it, inserted] = table.byName.try_emplace(Lower(windowClass.name));
  if (!inserted) return false;
  it->second = std::make_shared<ClassData>(ClassData{windowClass});
  return true;
}

bool IsClassRegistered(std::string_view name) { return FindClass(name) != nullptr; }

// ---- Creation and destruction --------------------------------------------------------------

Hwnd CreateWindow(uint32_t exStyle, std::string_view className, std::string_view text,
                  uint32_t style, int x, int y, int width, int height, Hwnd parent, uintptr_t id,
                  const void* createParam) {
  // The whole creation runs through OnGui, so the procedure gets WM_CREATE and the rest on the GUI
  // thread.
  return OnGui([&]() -> Hwnd {
    Context* c = Ctx();
    std::shared_ptr<ClassData> windowClass = FindClass(className);
    if (!c || !windowClass) return 0;
    Hwnd owner = 0;
    // A child needs a live parent. For any other window the given parent only names an owner: its
    // top-level window. A popup created with a button as parent is owned by the button's top-level
    // window.
    if (style & WS_CHILD) {
      Window* p = Find(parent);
      if (!p || p->destroying) return 0;
    } else if (parent) {
      Window* o = TopOf(parent);
      if (!o || o->destroying) return 0;
      owner = o->handle;
      parent = 0;
    }
    auto w = std::make_unique<Window>();
    Hwnd handle = nextHandle.fetch_add(1);
    w->handle = handle;
    w->windowClass = windowClass;
    w->procedure = windowClass->info.procedure;
    // WS_VISIBLE is held back until WM_CREATE, WM_SIZE and WM_MOVE are done; ShowWindowNow sets it
    // at the end.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->text = std::string(text);
    w->parent = parent;
    w->owner = owner;
    // A negative width or height gives an empty rect rather than an inverted one.
    w->rect = {x, y, x + std::max(0, width), y + std::max(0, height)};
    w->id = id;
    auto surfaceParams = [&](const Rect& rect, uint32_t style, uint32_t exStyle) {
      display::SurfaceParams params;
      params.rect = rect;
      params.frame = FrameOf(style, exStyle);
      params.titleUtf8 = core::GbkToUtf8Lossy(text);
      params.topmost = exStyle & WS_EX_TOPMOST;
      // WS_EX_APPWINDOW always puts the window on the taskbar. Otherwise only an unowned window
      // that is neither a tool window nor a popup frame goes there.
      params.taskbar = (exStyle & WS_EX_APPWINDOW) || (!(exStyle & WS_EX_TOOLWINDOW) && !owner &&
                                                       params.frame != display::FrameKind::Popup);
      Window* o = Find(owner);
      params.owner = o && o->surface ? o->surface->id : 0;
      return params;
    };
    display::SurfaceParams params;
    if (!parent) {
      w->surface = std::make_unique<TopSurface>();
      ResizeSurface(*w);
      params = surfaceParams(w->rect, style, exStyle);
      w->surface->id = c->display->CreateSurface(params);
      // If the display refuses the surface, the Window is freed on return, and its handle number
      // is simply never used.
      if (!w->surface->id) return 0;
    }
    c->windows.emplace(handle, std::move(w));
    if (parent) {
      // A new child goes to the end of the list, the bottom of its siblings. A new top-level
      // window is raised.
      Find(parent)->children.push_back(handle);
    } else {
      StackTopLevel(handle, true);
    }
    // Copies give the CreateStruct zero-ended strings, which the string_views may not be.
    std::string textCopy(text);
    std::string classCopy(className);
    CreateStruct cs{
        createParam,      parent ? parent : owner, id, x, y, width, height, style, exStyle,
        textCopy.c_str(), classCopy.c_str()};
    LResult created = SendNow(handle, WM_CREATE, 0, LParam(&cs));
    if (!Find(handle)) return 0;
    // A WM_CREATE answer of -1 refuses the window. It is then destroyed with the usual messages
    // and 0 is returned.
    if (created == -1) {
      DestroyWindowNow(handle, false);
      return 0;
    }
    Window* made = Find(handle);
    if (made->surface) {
      // A class may settle its frame in WM_CREATE (a tooltip is a popup whatever it was
      // created with); the surface, still hidden, is made again to match.
      display::SurfaceParams now = surfaceParams(made->rect, made->style, made->exStyle);
      // The surface is made again only when frame, topmost or taskbar changed. Its position and
      // title are not compared.
      if (now.frame != params.frame || now.topmost != params.topmost ||
          now.taskbar != params.taskbar) {
        c->display->DestroySurface(made->surface->id);
        made->surface->id = c->display->CreateSurface(now);
        if (!made->surface->id) {
          DestroyWindowNow(handle, false);
          return 0;
        }
      }
    }
    // WM_SIZE and WM_MOVE are sent once after creation, whatever WM_CREATE did, and the window is
    // checked again after each.
    SendNow(handle, WM_SIZE, 0, MakeLParam(made->rect.Width(), made->rect.Height()));
    if ((made = Find(handle)))
      SendNow(handle, WM_MOVE, 0, MakeLParam(made->rect.left, made->rect.top));
    if (!Find(handle)) return 0;
    if (style & WS_VISIBLE) ShowWindowNow(handle, Show::Show);
    return Find(handle) ? handle : 0;
  });
}

bool DestroyWindow(Hwnd window) {
  // Like every public call, this runs on the GUI thread and gives false when the window system has
  // no context.
  return OnGui([=] { return Ctx() && DestroyWindowNow(window, false); });
}

bool IsWindow(Hwnd window) {
  return OnGui([=] { return Find(window) != nullptr; });
}

// ---- The tree ----------------------------------------------------------------------------

Hwnd GetParent(Hwnd window) {
  return OnGui([=]() -> Hwnd {
    Window* w = Find(window);
    return w ? w->parent : 0;
  });
}

Hwnd GetOwner(Hwnd window) {
  return OnGui([=]() -> Hwnd {
    Window* w = Find(window);
    return w ? w->owner : 0;
  });
}

Hwnd GetTopLevel(Hwnd window) {
  return OnGui([=]() -> Hwnd {
    Window* w = TopOf(window);
    return w ? w->handle : 0;
  });
}

std::vector<Hwnd> GetChildren(Hwnd window) {
  return OnGui([=]() -> std::vector<Hwnd> {
    Window* w = Find(window);
    return w ? w->children : std::vector<Hwnd>{};
  });
}

std::vector<Hwnd> GetTopLevelWindows() {
  return OnGui(
      []() -> std::vector<Hwnd> { return Ctx() ? Ctx()->topLevels : std::vector<Hwnd>{}; });
}

bool IsChild(Hwnd parent, Hwnd window) {
  // A window is not its own child, and any descendant counts, not only a direct child.
  return OnGui([=] { return parent != window && Find(parent) && InSubtree(parent, window); });
}

uintptr_t GetWindowId(Hwnd window) {
  return OnGui([=]() -> uintptr_t {
    Window* w = Find(window);
    return w ? w->id : 0;
  });
}

std::string GetClassName(Hwnd window) {
  return OnGui([=]() -> std::string {
    Window* w = Find(window);
    return w ? w->windowClass->info.name : std::string();
  });
}

// ---- Text ------------------------------------------------------------------------------

bool SetWindowText(Hwnd window, std::string_view gbk) {
  return OnGui([&] {
    if (!Find(window)) return false;
    // GBK texts hold no zero byte; the message carries a zero-ended copy.
    std::string text(gbk.substr(0, gbk.find('\0')));
    return SendNow(window, WM_SETTEXT, 0, LParam(text.c_str())) != 0;
  });
}

std::string GetWindowText(Hwnd window) {
  return OnGui([=]() -> std::string {
    if (!Find(window)) return {};
    // The length is asked first and a buffer of length+1 is made. The count copied is clamped, so
    // a procedure that reports 9 after a length of 5 still yields 5 bytes.
    LResult length = SendNow(window, WM_GETTEXTLENGTH);
    // The length handler may have destroyed the window.
    if (length <= 0 || !Find(window)) return {};
    std::string text(size_t(length) + 1, '\0');
    LResult copied = SendNow(window, WM_GETTEXT, text.size(), LParam(text.data()));
    text.resize(size_t(std::clamp<LResult>(copied, 0, length)));
    return text;
  });
}

// ---- Geometry --------------------------------------------------------------------------

Rect GetWindowRect(Hwnd window) {
  return OnGui([=]() -> Rect {
    Window* w = Find(window);
    if (!w) return {};
    Point at = ClientScreenOrigin(*w);
    return {at.x, at.y, at.x + w->rect.Width(), at.y + w->rect.Height()};
  });
}

Rect GetClientRect(Hwnd window) {
  return OnGui([=]() -> Rect {
    Window* w = Find(window);
    // There is no frame, so the client rect is the window's size from (0,0).
    return w ? Rect{0, 0, w->rect.Width(), w->rect.Height()} : Rect{};
  });
}

Point ScreenToClient(Hwnd window, Point screen) {
  return OnGui([=]() -> Point {
    Window* w = Find(window);
    // An unknown window leaves the point as it was.
    if (!w) return screen;
    Point at = ClientScreenOrigin(*w);
    return {screen.x - at.x, screen.y - at.y};
  });
}

Point ClientToScreen(Hwnd window, Point client) {
  return OnGui([=]() -> Point {
    Window* w = Find(window);
    if (!w) return client;
    Point at = ClientScreenOrigin(*w);
    return {client.x + at.x, client.y + at.y};
  });
}

Hwnd WindowFromPoint(Point screen) {
  return OnGui([=]() -> Hwnd {
    Context* c = Ctx();
    if (!c) return 0;
    // The list is copied because HitTest sends messages that may restack or destroy windows. The
    // first top-level window containing the point decides, even when its HitTest finds nothing.
    for (Hwnd top : std::vector<Hwnd>(c->topLevels)) {
      Window* w = Find(top);
      if (!w || !IsVisible(*w) || w->minimized || !w->rect.Contains(screen)) continue;
      return HitTest(top, screen).window;
    }
    return 0;
  });
}

bool SetWindowPos(Hwnd window, Hwnd insertAfter, int x, int y, int width, int height,
                  uint32_t flags) {
  return OnGui(
      [=] { return Ctx() && SetWindowPosNow(window, insertAfter, x, y, width, height, flags); });
}

bool MoveWindow(Hwnd window, int x, int y, int width, int height, bool repaint) {
  // repaint=false becomes SWP_NOREDRAW; the stacking order and activation stay as they are.
  return SetWindowPos(window, 0, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : uint32_t(SWP_NOREDRAW)));
}

// ---- Visibility, enabling, styles --------------------------------------------------------

bool ShowWindow(Hwnd window, Show how) {
  return OnGui([=] { return Ctx() && ShowWindowNow(window, how); });
}

bool IsWindowVisible(Hwnd window) {
  return OnGui([=] {
    Window* w = Find(window);
    return w && IsVisible(*w);
  });
}

bool IsIconic(Hwnd window) {
  return OnGui([=] {
    Window* w = Find(window);
    return w && w->minimized;
  });
}

bool EnableWindow(Hwnd window, bool enable) {
  return OnGui([=] {
    Context* c = Ctx();
    Window* w = Find(window);
    if (!w) return false;
    bool wasDisabled = w->style & WS_DISABLED;
    // Returns whether the window was disabled before. With no change, nothing is sent: enable=true
    // on an enabled window returns false at once.
    if (enable != wasDisabled) return wasDisabled;
    if (enable) {
      w->style &= ~WS_DISABLED;
    } else {
      w->style |= WS_DISABLED;
      // Disabling takes focus and capture out of the subtree, with their messages.
      if (c->focus && InSubtree(window, c->focus)) SetFocusNow(0);
      if (c->capture && InSubtree(window, c->capture)) ReleaseCapture();
    }
    SendNow(window, WM_ENABLE, enable ? 1 : 0);
    return wasDisabled;
  });
}

bool IsWindowEnabled(Hwnd window) {
  return OnGui([=] {
    Window* w = Find(window);
    return w && !(w->style & WS_DISABLED);
  });
}

uint32_t GetWindowStyle(Hwnd window) {
  return OnGui([=]() -> uint32_t {
    Window* w = Find(window);
    return w ? w->style : 0;
  });
}

uint32_t GetWindowExStyle(Hwnd window) {
  return OnGui([=]() -> uint32_t {
    Window* w = Find(window);
    return w ? w->exStyle : 0;
  });
}

uint32_t SetWindowStyle(Hwnd window, uint32_t style) {
  return OnGui([=]() -> uint32_t {
    Window* w = Find(window);
    if (!w) return 0;
    uint32_t old = w->style;
    w->style = style;
    // Only the bits are stored, plus WM_STYLECHANGED on a change. WS_VISIBLE or WS_DISABLED set
    // this way skip what ShowWindow and EnableWindow do.
    if (old != style) SendNow(window, WM_STYLECHANGED, WParam(StyleKind::Style));
    return old;
  });
}

uint32_t SetWindowExStyle(Hwnd window, uint32_t exStyle) {
  return OnGui([=]() -> uint32_t {
    Window* w = Find(window);
    if (!w) return 0;
    uint32_t old = w->exStyle;
    w->exStyle = exStyle;
    if (old != exStyle) SendNow(window, WM_STYLECHANGED, WParam(StyleKind::ExStyle));
    return old;
  });
}

// ---- Procedures, properties, per-window data -----------------------------------------------

WndProc SetWindowProc(Hwnd window, WndProc procedure) {
  return OnGui([=]() -> WndProc {
    Window* w = Find(window);
    // A null procedure is refused with nullptr, and the current one stays.
    if (!w || !procedure) return nullptr;
    WndProc old = w->procedure;
    w->procedure = procedure;
    return old;
  });
}

WndProc GetWindowProc(Hwnd window) {
  return OnGui([=]() -> WndProc {
    Window* w = Find(window);
    return w ? w->procedure : nullptr;
  });
}

bool SetProp(Hwnd window, std::string_view key, uintptr_t value) {
  return OnGui([&] {
    Window* w = Find(window);
    if (!w || key.empty()) return false;
    // An empty key is refused. A key that is already set is overwritten.
    w->properties.insert_or_assign(std::string(key), value);
    return true;
  });
}

uintptr_t GetProp(Hwnd window, std::string_view key) {
  return OnGui([&]() -> uintptr_t {
    Window* w = Find(window);
    if (!w) return 0;
    auto it = w->properties.find(key);
    return it == w->properties.end() ? 0 : it->second;
  });
}

uintptr_t RemoveProp(Hwnd window, std::string_view key) {
  return OnGui([&]() -> uintptr_t {
    Window* w = Find(window);
    if (!w) return 0;
    auto it = w->properties.find(key);
    if (it == w->properties.end()) return 0;
    uintptr_t value = it->second;
    w->properties.erase(it);
    return value;
  });
}

uintptr_t SetWindowUserData(Hwnd window, uintptr_t value) {
  return OnGui([=]() -> uintptr_t {
    Window* w = Find(window);
    if (!w) return 0;
    // Returns the value held before.
    return std::exchange(w->userData, value);
  });
}

uintptr_t GetWindowUserData(Hwnd window) {
  return OnGui([=]() -> uintptr_t {
    Window* w = Find(window);
    return w ? w->userData : 0;
  });
}

// ---- Activation, focus, capture, leave tracking -------------------------------------------

Hwnd SetActiveWindow(Hwnd topLevel) {
  return OnGui([=]() -> Hwnd { return Ctx() ? SetActiveWindowNow(topLevel) : 0; });
}

Hwnd GetActiveWindow() {
  return OnGui([]() -> Hwnd { return Ctx() ? Ctx()->active : 0; });
}

Hwnd SetFocus(Hwnd window) {
  return OnGui([=]() -> Hwnd { return Ctx() ? SetFocusNow(window) : 0; });
}

Hwnd GetFocus() {
  return OnGui([]() -> Hwnd { return Ctx() ? Ctx()->focus : 0; });
}

Hwnd SetCapture(Hwnd window) {
  return OnGui([=]() -> Hwnd {
    Context* c = Ctx();
    if (!c || !Find(window)) return 0;
    Hwnd old = c->capture;
    // Capturing again with the holder sends nothing. Otherwise only the window losing capture is
    // told, with the new holder in lParam.
    if (old == window) return old;
    c->capture = window;
    c->display->CaptureMouse(true);
    if (old && Find(old)) SendNow(old, WM_CAPTURECHANGED, 0, LParam(window));
    return old;
  });
}

bool ReleaseCapture() {
  return OnGui([] {
    Context* c = Ctx();
    if (!c) return false;
    Hwnd old = std::exchange(c->capture, 0);
    if (!old) return true;
    // The display keeps the mouse while a frame move is under way, because the move depends on it
    // as well.
    if (!c->move.window) c->display->CaptureMouse(false);
    if (Find(old)) SendNow(old, WM_CAPTURECHANGED, 0, 0);
    return true;
  });
}

Hwnd GetCapture() {
  return OnGui([]() -> Hwnd { return Ctx() ? Ctx()->capture : 0; });
}

bool TrackMouseEvent(Hwnd window, uint32_t flags) {
  return OnGui([=] {
    Context* c = Ctx();
    if (!c || !Find(window)) return false;
    if (flags & TME_CANCEL) {
      // A cancel stops leave tracking only when this window is the one tracked, and is reported as
      // done either way.
      if ((flags & TME_LEAVE) && c->tracked == window) c->tracked = 0;
      return true;
    }
    if (!(flags & TME_LEAVE)) return false;
    // A window the mouse is not over gets its WM_MOUSELEAVE posted at once and is not tracked.
    if (c->hover != window) {
      // Not over the window now: the leave is due at once.
      if (c->tracked == window) c->tracked = 0;
      c->posted.push_back({window, WM_MOUSELEAVE, 0, 0});
      return true;
    }
    c->tracked = window;
    return true;
  });
}

Point GetCursorPos() {
  return OnGui([]() -> Point { return Ctx() ? Ctx()->cursor : Point{}; });
}

// ---- Timers ----------------------------------------------------------------------------

bool SetTimer(Hwnd window, uintptr_t id, unsigned intervalMs) {
  return OnGui([=] {
    Context* c = Ctx();
    if (!c || !Find(window)) return false;
    // The interval is at least 1 ms. The same window and id reset the existing timer instead of
    // adding a second one, and leave its pending flag as it was.
    unsigned interval = std::max(1u, intervalMs);
    uint64_t due = c->display->NowMs() + interval;
    for (Timer& t : c->timers) {
      if (t.window == window && t.id == id) {
        t.interval = interval;
        t.due = due;
        return true;
      }
    }
    c->timers.push_back({window, id, interval, due, false});
    return true;
  });
}

bool KillTimer(Hwnd window, uintptr_t id) {
  return OnGui([=] {
    Context* c = Ctx();
    if (!c) return false;
    // True only when a timer was removed.
    return std::erase_if(c->timers,
                         [&](const Timer& t) { return t.window == window && t.id == id; }) > 0;
  });
}

// ---- The default procedure -------------------------------------------------------------------

namespace {

LResult EraseWithClassBrush(Hwnd window, Hdc dc) {
  Window* w = Find(window);
  // With no class brush it returns 0, meaning the background was not erased.
  if (!w || !w->windowClass->info.background) return 0;
  FillRect(dc, Rect{0, 0, w->rect.Width(), w->rect.Height()}, w->windowClass->info.background);
  return 1;
}

LResult ControlColor(Message message, Hdc dc) {
  // Edit fields and list boxes get the window colour, all others the button face. The brush handle
  // travels back in the LResult.
  bool field = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
  int background = field ? COLOR_WINDOW : COLOR_BTNFACE;
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(background));
  return LResult(GetSysColorBrush(background));
}

LResult SetCursorDefault(Hwnd window, WParam under, LParam lParam) {
  Window* w = Find(window);
  if (!w) return 0;
  if (w->parent) {
    // The parent's chain is asked first, and any nonzero answer there ends the search.
    if (LResult r = SendNow(w->parent, WM_SETCURSOR, under, lParam)) return r;
    if (!(w = Find(window))) return 0;
  }
  // The class cursor is set only by the window actually under the mouse, and only over its client
  // area.
  if (Hwnd(under) != window || LowWord(uintptr_t(lParam)) != HTCLIENT) return 0;
  Ctx()->display->SetCursor(w->windowClass->info.cursor);
  return 1;
}

}  // namespace

LResult DefWindowProc(Hwnd window, Message message, WParam wParam, LParam lParam) {
  return OnGui([=]() -> LResult {
    Context* c = Ctx();
    Window* w = Find(window);
    if (!c || !w) return 0;
    switch (message) {
      case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(lParam);
        w->text = text ? text : "";
        if (w->surface) c->display->SetTitle(w->surface->id, core::GbkToUtf8Lossy(w->text));
        return 1;
      }
      case WM_GETTEXT: {
        char* buffer = reinterpret_cast<char*>(lParam);
        // wParam is the buffer size including the end mark. "abcdef" with wParam 4 copies "abc"
        // and returns 3.
        if (!buffer || wParam == 0) return 0;
        size_t n = std::min<size_t>(w->text.size(), wParam - 1);
        std::copy_n(w->text.data(), n, buffer);
        buffer[n] = '\0';
        return LResult(n);
      }
      case WM_GETTEXTLENGTH: return LResult(w->text.size());
      case WM_ERASEBKGND: return EraseWithClassBrush(window, Hdc(wParam));
      case WM_PAINT: {
        PaintStruct ps;
        BeginPaint(window, &ps);
        EndPaint(window, &ps);
        return 0;
      }
      // The default for a close request is to destroy the window, owned windows and children
      // included.
      case WM_CLOSE: DestroyWindowNow(window, false); return 0;
      case WM_NCHITTEST: {
        Point at = PointFromLParam(lParam);
        Point origin = ClientScreenOrigin(*w);
        Rect onScreen{origin.x, origin.y, origin.x + w->rect.Width(), origin.y + w->rect.Height()};
        // Every point inside the window is client area, since windows here draw no frame of their
        // own.
        return onScreen.Contains(at) ? HTCLIENT : HTNOWHERE;
      }
      case WM_NCLBUTTONDOWN:
        // A caption hit starts a frame move of the top-level window, which MoveTo and EndMove
        // carry on.
        if (wParam == WParam(HTCAPTION)) {
          if (Window* top = TopOf(window)) StartMove(top->handle);
        }
        return 0;
      case WM_SETCURSOR: return SetCursorDefault(window, wParam, lParam);
      case WM_ACTIVATE:
        // An activated window gives itself the focus, unless the focus is already in its subtree.
        if (wParam && !(c->focus && InSubtree(window, c->focus))) SetFocusNow(window);
        return 0;
      // The wheel passes up to the parent, so it climbs until some procedure handles it, or the
      // top-level window's default gives 0.
      case WM_MOUSEWHEEL: return w->parent ? SendNow(w->parent, message, wParam, lParam) : 0;
      case WM_KEYDOWN:
        // Alt+F4 asks the top-level window to close, as the desktop's shortcut does.
        if (wParam == VK_F4 && (lParam & MOD_ALT)) {
          // WM_CLOSE is posted rather than sent, so the key handler returns before the window can
          // go.
          if (Window* top = TopOf(window)) c->posted.push_back({top->handle, WM_CLOSE, 0, 0});
        }
        return 0;
      case WM_CTLCOLORMSGBOX:
      case WM_CTLCOLOREDIT:
      case WM_CTLCOLORLISTBOX:
      case WM_CTLCOLORBTN:
      case WM_CTLCOLORDLG:
      case WM_CTLCOLORSCROLLBAR:
      case WM_CTLCOLORSTATIC: return ControlColor(message, Hdc(wParam));
      default: return 0;
    }
  });
}

}  // namespace platform
