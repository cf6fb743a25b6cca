#pragma once
// The per-window state of a standard control, and the one rule for its lifetime. Internal to
// the controls.
//
// A control keeps its state in the window's user data. Its procedure hands every message to
// ControlState<State>::Procedure, which makes the state when WM_CREATE comes, passes each
// later message with the state to the control's handler (the one switch of the control), and
// lets the state go after WM_NCDESTROY, the last message a window receives.
//
// A handler may destroy its own window: a notification to the parent, a change of focus or
// capture, or a message the control sends itself can run a handler of the program that
// destroys the control. So the state outlives every handler call running on it: each call
// holds a protector for its length, WM_NCDESTROY only marks the state, and the outermost
// call frees it on its way out. A handler therefore never holds freed state and needs no
// check that its window still exists after a call that can re-enter: every call on the
// handle of a destroyed window does nothing and answers 0, and handles are never given out
// again. A paint whose colour question destroys the window goes on too: the DC of a window
// that is gone draws nothing, and EndPaint still frees it. A handler checks (IsWindow) only
// where it must stop because the window is gone, and says so there.

#include "platform/messages.h"
#include "platform/types.h"
#include "platform/window.h"

namespace platform::controls {

// Who the state belongs to.
enum class StateOwner {
  // The window: made (default-constructed) on WM_CREATE, deleted once the window is gone.
  Window,
  // Whoever created the window, which lends it through CreateWindow's createParam and reads
  // it after the window is gone (a modal window's outcome). A window created without one
  // is refused.
  Creator,
};

template <class State, StateOwner owner = StateOwner::Window>
class ControlState {
 public:
  // The control's switch: every message after WM_CREATE, WM_NCDESTROY included.
  using Handler = LResult (*)(Hwnd window, State* state, Message message, WParam wParam,
                              LParam lParam);
  // Sets a new state up from the creation parameters (only for states the window owns).
  using Starter = void (*)(Hwnd window, State* state, const CreateStruct& create);

  static LResult Procedure(Hwnd window, Message message, WParam wParam, LParam lParam,
                           Handler handle, Starter start = nullptr) {
    auto* record = reinterpret_cast<Record*>(GetWindowUserData(window));
    if (!record) {
      if (message != WM_CREATE) return DefWindowProc(window, message, wParam, lParam);
      return Make(window, reinterpret_cast<const CreateStruct*>(lParam), start) ? 0 : -1;
    }
    Protector protector(record);
    if (message == WM_NCDESTROY) {
      SetWindowUserData(window, 0);
      record->windowGone = true;
    }
    return handle(window, record->state, message, wParam, lParam);
  }

 private:
  struct Record {
    State* state = nullptr;
    int calls = 0;            // handler calls on the state running now, nested ones included
    bool windowGone = false;  // WM_NCDESTROY has come
    ~Record() {
      if constexpr (owner == StateOwner::Window) delete state;
    }
  };

  // Held for the length of one handler call; the last to leave after WM_NCDESTROY frees the
  // record.
  class Protector {
   public:
    explicit Protector(Record* record) : record_(record) { ++record_->calls; }
    ~Protector() {
      if (--record_->calls == 0 && record_->windowGone) delete record_;
    }
    Protector(const Protector&) = delete;
    Protector& operator=(const Protector&) = delete;

   private:
    Record* record_;
  };

  static bool Make(Hwnd window, const CreateStruct* create, Starter start) {
    State* state = nullptr;
    if constexpr (owner == StateOwner::Window) {
      state = new State;
      if (start && create) start(window, state, *create);
    } else {
      if (!create || !create->createParam) return false;
      state = const_cast<State*>(static_cast<const State*>(create->createParam));
    }
    auto* record = new Record;
    record->state = state;
    SetWindowUserData(window, reinterpret_cast<uintptr_t>(record));
    return true;
  }
};

}  // namespace platform::controls
