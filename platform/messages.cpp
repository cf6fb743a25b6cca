// Send, Post and the message loop, and the turning of display input into window messages.
//
// One turn of the pump takes, in this order: requests from other threads, posted messages,
// input (one display event at a time, so a press handler that takes the capture sees the
// release go to it), due timers, paint (when nothing else waits), and at last the
// presenting of what changed.

#include "platform/messages.h"

#include <chrono>

#include "core/encoding.h"
#include "platform/internal.h"

namespace platform {
namespace internal {

namespace {

// Outcome of one pump turn. Message means out holds something to dispatch. Worked means work was
// done but nothing is ready to dispatch, so the caller turns again without waiting. Idle means
// nothing was ready and changed areas were presented.
enum class Step { Message, Worked, Idle };

// Linear scan of the top-level list; null when no live top-level window owns the surface, such as
// an event that arrives after its window is gone.
Window* TopBySurface(display::SurfaceId surface) {
  for (Hwnd h : Ctx()->topLevels) {
    Window* w = Find(h);
    if (w && w->surface && w->surface->id == surface) return w;
  }
  return nullptr;
}

// The held mouse buttons plus Shift and Control from the last display event; other modifier bits
// have no MK_ equivalent and are dropped.
WParam KeyState() {
  Context& c = *Ctx();
  WParam state = c.buttons;
  if (c.modifiers & MOD_SHIFT) state |= MK_SHIFT;
  if (c.modifiers & MOD_CONTROL) state |= MK_CONTROL;
  return state;
}

void PushMouse(Hwnd target, Message message, Point screen) {
  Window* w = Find(target);
  if (!w) return;
  // Sums the rect origins of the window and every ancestor to get client coordinates. Example: a
  // child at (10,20) in a top-level at (100,50) gives origin (110,70), so a point at (130,90)
  // arrives as (20,20).
  Point origin{w->rect.left, w->rect.top};
  for (Window* p = Find(w->parent); p; p = Find(p->parent)) {
    origin.x += p->rect.left;
    origin.y += p->rect.top;
  }
  // The key state is read now, when the event is handled, not later when the message is
  // dispatched.
  Ctx()->input.push_back(
      {target, message, KeyState(), MakeLParam(screen.x - origin.x, screen.y - origin.y)});
}

Hit HitAt(const display::Event& e) {
  Window* top = TopBySurface(e.surface);
  return top ? HitTest(top->handle, e.point) : Hit{};
}

void MouseMoved(const display::Event& e) {
  Context& c = *Ctx();
  // While a window is being moved, moves only drive MoveTo: no mouse message, cursor query or
  // leave check happens.
  if (c.move.window) {
    MoveTo(e.point);
    return;
  }
  Hit hit = HitAt(e);
  c.hover = hit.window;
  // The leave this move causes is queued after the move, so a window holding the capture
  // sees the pointer move off it before it is told the pointer has left.
  Hwnd target = c.capture ? c.capture : hit.window;
  if (Window* w = Find(target)) {
    // The cursor is queried only without a capture. A zero WM_SETCURSOR result falls back to the
    // arrow.
    if (!c.capture) {
      LResult set = w->procedure(target, WM_SETCURSOR, WParam(target),
                                 MakeLParam(hit.code, int(WM_MOUSEMOVE)));
      if (!set) c.display->SetCursor(Cursor::Arrow);
    }
    PushMouse(target, WM_MOUSEMOVE, e.point);
  }
  CheckLeave();
}

void MousePressed(const display::Event& e) {
  Context& c = *Ctx();
  bool left = e.button == display::MouseButton::Left;
  bool right = e.button == display::MouseButton::Right;
  if (left) c.buttons |= MK_LBUTTON;
  if (right) c.buttons |= MK_RBUTTON;
  Hit hit = HitAt(e);
  c.hover = hit.window;
  // Runs before the button message is queued, so a leave for the old hover window comes first.
  CheckLeave();
  Hwnd target = c.capture ? c.capture : hit.window;
  if (!target) return;
  if (Window* top = TopOf(target);
      top && c.active != top->handle && !(top->exStyle & WS_EX_NOACTIVATE)) {
    SetActiveWindowNow(top->handle);
    // Activation runs procedures that may destroy the target, so the press is dropped if the
    // target is gone.
    if (!Find(target)) return;
  }
  // Without a capture, a left press outside the client area becomes a single WM_NCLBUTTONDOWN. Its
  // lParam is the unconverted display point, and no WM_LBUTTONDOWN follows.
  if (!c.capture && left && hit.code != HTCLIENT) {
    c.input.push_back(
        {target, WM_NCLBUTTONDOWN, WParam(hit.code), MakeLParam(e.point.x, e.point.y)});
    return;
  }
  if (left) PushMouse(target, WM_LBUTTONDOWN, e.point);
  if (right) PushMouse(target, WM_RBUTTONDOWN, e.point);
}

void MouseReleased(const display::Event& e) {
  Context& c = *Ctx();
  bool left = e.button == display::MouseButton::Left;
  bool right = e.button == display::MouseButton::Right;
  // The bit is cleared before queuing, so the WM_LBUTTONUP's own wParam no longer carries
  // MK_LBUTTON.
  if (left) c.buttons &= ~WParam(MK_LBUTTON);
  if (right) c.buttons &= ~WParam(MK_RBUTTON);
  // A left release during a move ends the move and reaches no window.
  if (left && c.move.window) {
    EndMove();
    return;
  }
  Hit hit = HitAt(e);
  c.hover = hit.window;
  CheckLeave();
  Hwnd target = c.capture ? c.capture : hit.window;
  if (!target) return;
  if (left) PushMouse(target, WM_LBUTTONUP, e.point);
  if (right) PushMouse(target, WM_RBUTTONUP, e.point);
}

// Falls back to the active window when nothing has focus. Returns 0, so key input is dropped, when
// the target or its top-level window is disabled.
Hwnd KeyTarget() {
  Context& c = *Ctx();
  Hwnd target = c.focus ? c.focus : c.active;
  Window* w = Find(target);
  if (!w || (w->style & WS_DISABLED)) return 0;
  if (Window* top = TopOf(target); !top || (top->style & WS_DISABLED)) return 0;
  return target;
}

void TextTyped(const std::string& utf8) {
  Context& c = *Ctx();
  // Cleared without queuing a WM_IME_COMPOSITION, so a later TextEditing with text counts as a new
  // change.
  c.composing = false;
  Hwnd target = KeyTarget();
  if (!target) return;
  // One WM_CHAR per character: a two-byte GBK character travels whole.
  std::string gbk = core::Utf8ToGbk(utf8);
  for (size_t i = 0; i < gbk.size();) {
    unsigned char lead = static_cast<unsigned char>(gbk[i]);
    WParam ch = lead;
    // A lead byte L with trail T gives L << 8 | T. If IsLeadByte accepts 0xB0, then 0xB0 0xA1
    // gives 0xB0A1. A lead byte at the very end has no trail and goes alone.
    if (core::IsLeadByte(char(lead)) && i + 1 < gbk.size()) {
      ch = WParam(lead) << 8 | static_cast<unsigned char>(gbk[i + 1]);
      i += 2;
    } else {
      ++i;
    }
    c.input.push_back({target, WM_CHAR, ch, 0});
  }
}

Step PumpStep(Msg& out) {
  Context& c = *Ctx();
  // Carried requests return Worked, so the caller rechecks quit and done before anything else
  // runs.
  if (RunCarried()) return Step::Worked;
  if (!c.posted.empty()) {
    out = c.posted.front();
    c.posted.pop_front();
    return Step::Message;
  }
  // A new display event is read only once the input queue is empty. Everything one event queued,
  // such as a move and a leave, is dispatched before the next event is read.
  if (c.input.empty()) {
    display::Event event;
    if (c.display->WaitEvent(event, 0)) {
      HandleEvent(event);
      return Step::Worked;
    }
  }
  if (!c.input.empty()) {
    out = c.input.front();
    c.input.pop_front();
    return Step::Message;
  }
  FireTimers();
  // If firing timers posted messages, the caller turns again so they go out ahead of any paint.
  if (!c.posted.empty()) return Step::Worked;
  // Paint messages are made here and never queued. One window is painted per turn, parents before
  // children.
  if (Hwnd window = NextToPaint()) {
    out = {window, WM_PAINT, 0, 0};
    return Step::Message;
  }
  PresentDirty();
  return Step::Idle;
}

// Waits for the next message; false on quit, when no window is left, or when done says so.
bool NextMessage(Msg& out, const std::function<bool()>* done) {
  for (;;) {
    Context* c = Ctx();
    // Checked on every turn, since handlers run by the pump may post a quit or destroy the last
    // window or the context.
    if (!c || c->quitPending || c->windows.empty()) return false;
    if (done && (*done)()) return false;
    Step step = PumpStep(out);
    if (step == Step::Message) return true;
    // A waiting carried request must not be blocked behind WaitEvent.
    if (step == Step::Worked || CarryPending()) continue;
    display::Event event;
    if (c->display->WaitEvent(event, NextTimerWait())) HandleEvent(event);
  }
}

}  // namespace

// Sends at most one leave per tracking: tracked is cleared, so later calls push nothing until
// tracking is set again.
void CheckLeave() {
  Context& c = *Ctx();
  if (c.tracked && c.tracked != c.hover) {
    c.input.push_back({c.tracked, WM_MOUSELEAVE, 0, 0});
    c.tracked = 0;
  }
}

void HandleEvent(const display::Event& e) {
  Context& c = *Ctx();
  using Kind = display::Event::Kind;
  // Cursor and modifiers are stored before dispatch so that KeyState and the handlers see this
  // event's values.
  if (e.kind == Kind::MouseMove || e.kind == Kind::MouseDown || e.kind == Kind::MouseUp ||
      e.kind == Kind::MouseWheel) {
    c.cursor = e.point;
    c.modifiers = e.modifiers;
  }
  switch (e.kind) {
    case Kind::MouseMove: MouseMoved(e); break;
    case Kind::MouseDown: MousePressed(e); break;
    case Kind::MouseUp: MouseReleased(e); break;
    case Kind::MouseWheel: {
      // The wheel goes to the window under the pointer even during a capture. Its lParam is the
      // display point, not a client point.
      Hwnd target = HitAt(e).window;
      if (target) {
        c.input.push_back({target, WM_MOUSEWHEEL, MakeWParam(int(KeyState()), e.wheel),
                           MakeLParam(e.point.x, e.point.y)});
      }
      break;
    }
    case Kind::MouseLeave:
      c.hover = 0;
      CheckLeave();
      break;
    case Kind::KeyDown:
    case Kind::KeyUp: {
      // Modifiers are updated before queuing, and the lParam carries the MOD_ bits of this event.
      c.modifiers = e.modifiers;
      if (Hwnd target = KeyTarget()) {
        c.input.push_back(
            {target, e.kind == Kind::KeyDown ? WM_KEYDOWN : WM_KEYUP, e.key, LParam(e.modifiers)});
      }
      break;
    }
    case Kind::TextInput: TextTyped(e.text); break;
    case Kind::TextEditing: {
      bool composing = !e.text.empty();
      // Only transitions between composing and not composing are reported; repeated edits while
      // composing queue nothing.
      if (composing != c.composing) {
        c.composing = composing;
        if (Hwnd target = KeyTarget()) {
          c.input.push_back({target, WM_IME_COMPOSITION, composing ? 1u : 0u, 0});
        }
      }
      break;
    }
    case Kind::CloseRequest:
      // A disabled top-level window gets no WM_CLOSE. Otherwise the close is posted and runs from
      // the loop.
      if (Window* top = TopBySurface(e.surface); top && !(top->style & WS_DISABLED)) {
        c.posted.push_back({top->handle, WM_CLOSE, 0, 0});
      }
      break;
    case Kind::Moved:
      if (Window* top = TopBySurface(e.surface)) {
        Hwnd h = top->handle;
        // The size is kept and the rect is moved to the new origin. WM_MOVE is called directly,
        // not queued.
        top->rect = {e.point.x, e.point.y, e.point.x + top->rect.Width(),
                     e.point.y + top->rect.Height()};
        top->procedure(h, WM_MOVE, 0, MakeLParam(e.point.x, e.point.y));
      }
      break;
    case Kind::FocusGained:
      if (Window* top = TopBySurface(e.surface); top && !(top->style & WS_DISABLED)) {
        SetActiveWindowNow(top->handle);
      }
      break;
    case Kind::FocusLost:
      // Only the active window is deactivated, with wParam 0; a focus loss on any other surface
      // changes nothing.
      if (Window* top = TopBySurface(e.surface); top && c.active == top->handle) {
        Hwnd h = top->handle;
        c.active = 0;
        top->procedure(h, WM_ACTIVATE, 0, 0);
      }
      break;
    case Kind::Exposed:
      // presentAll makes the next PresentDirty send the whole surface, not just the dirty areas.
      if (Window* top = TopBySurface(e.surface)) top->surface->presentAll = true;
      break;
    case Kind::None: break;
  }
}

}  // namespace internal

using namespace internal;

LResult Send(Hwnd window, Message message, WParam wParam, LParam lParam) {
  // Capturing by reference works because OnGui's caller waits until the call has run.
  return OnGui([&]() -> LResult {
    Window* w = Find(window);
    return w ? w->procedure(window, message, wParam, lParam) : 0;
  });
}

bool Post(Hwnd window, Message message, WParam wParam, LParam lParam) {
  return OnGui([&] {
    if (!Find(window)) return false;
    Ctx()->posted.push_back({window, message, wParam, lParam});
    return true;
  });
}

LResult CallWindowProc(WndProc procedure, Hwnd window, Message message, WParam wParam,
                       LParam lParam) {
  if (!procedure) return 0;
  return OnGui([&] { return procedure(window, message, wParam, lParam); });
}

void PostQuit(int exitCode) {
  // Only sets flags. Loops see them at their next NextMessage check, so a message being dispatched
  // finishes first.
  OnGui([=] {
    if (Context* c = Ctx()) {
      c->quitPending = true;
      c->quitCode = exitCode;
    }
  });
}

bool GetMessage(Msg& out) {
  if (NeedsCarry()) return false;  // only the GUI thread runs the loop
  return NextMessage(out, nullptr);
}

LResult DispatchMessage(const Msg& msg) {
  if (NeedsCarry()) return 0;
  // WM_PAINT goes through PaintWindow so that nonclient paint and update-region clearing happen
  // around the procedure.
  if (msg.message == WM_PAINT) {
    PaintWindow(msg.window);
    return 0;
  }
  if (msg.message == WM_TIMER) TimerTaken(msg.window, msg.wParam);
  Window* w = Find(msg.window);
  return w ? w->procedure(msg.window, msg.message, msg.wParam, msg.lParam) : 0;
}

int RunMessageLoop() {
  Context* c = Ctx();
  if (!c || NeedsCarry()) return 0;
  // Counts nested RunMessageLoop calls. Example: at depth 2, PostQuit(3) makes the inner loop
  // return 3 with the flag still set; the outer loop then exits too, returns 3 and clears it.
  ++c->loopDepth;
  Msg msg;
  while (NextMessage(msg, nullptr)) DispatchMessage(msg);
  // The context may have been torn down while the loop ran.
  if (!(c = Ctx())) return 0;
  --c->loopDepth;
  if (!c->quitPending) return 0;
  int code = c->quitCode;
  if (c->loopDepth == 0) c->quitPending = false;
  return code;
}

void RunModalLoop(const std::function<bool()>& done) {
  // Leaves loopDepth and quitPending untouched, so a quit ends this loop and the enclosing
  // RunMessageLoop in turn.
  if (!Ctx() || NeedsCarry()) return;
  Msg msg;
  while (NextMessage(msg, &done)) DispatchMessage(msg);
}

void RunUntilIdle() {
  if (!Ctx() || NeedsCarry()) return;
  for (;;) {
    if (!Ctx()) return;
    Msg msg;
    // Worked and Message turns loop at once; only Idle returns, so this never blocks.
    Step step = PumpStep(msg);
    if (step == Step::Message) DispatchMessage(msg);
    if (step == Step::Idle) return;
  }
}

bool RunUntil(const std::function<bool()>& done, unsigned timeoutMs) {
  // Off the GUI thread nothing is pumped; done is only evaluated.
  if (!Ctx() || NeedsCarry()) return done();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    Context* c = Ctx();
    if (!c) break;
    Msg msg;
    Step step = PumpStep(msg);
    if (step == Step::Message) DispatchMessage(msg);
    if (step != Step::Idle || CarryPending()) continue;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    // done() may turn true on another thread without a wake-up: look again soon.
    constexpr int kSliceMs = 5;
    int wait = NextTimerWait();
    // Waits no longer than the time left, the slice, or the next timer. Example: 40 ms left and a
    // timer due in 2 gives 2; with no timer (negative wait) it gives 5.
    int timeout = std::min<int>(int(left.count()), kSliceMs);
    if (wait >= 0) timeout = std::min(timeout, wait);
    display::Event event;
    if (c->display->WaitEvent(event, timeout)) HandleEvent(event);
  }
  return done();
}

}  // namespace platform
