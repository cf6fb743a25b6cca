// Start and stop of the window system, and the one queue through which other threads reach
// the GUI thread: lock, append, wake the GUI loop, wait; the GUI thread takes requests out one
// at a time and runs them unlocked, so a request that opens a modal loop does not hold up the
// ones behind it.

#include "platform/platform.h"

#include "core/encoding.h"
#include "platform/controls/controls.h"
#include "platform/display/headless.h"
#include "platform/internal.h"
#include "platform/text_layouts.h"

namespace platform {
namespace internal {
namespace {

struct Request {
  const std::function<void()>* work = nullptr;
  const ThreadRecord* from = nullptr;
  enum class State { Pending, Running, Done, Dropped } state = State::Pending;
};

struct CarryQueue {
  std::mutex mutex;
  std::condition_variable finished;
  std::deque<std::shared_ptr<Request>> pending;
  bool accepting = false;
  display::Display* wake = nullptr;  // valid while accepting
};

CarryQueue& Queue() {
  static auto* queue = new CarryQueue;  // lives until the process ends
  return *queue;
}

std::atomic<bool> running{false};
std::atomic<std::thread::id> guiThread{};
// Read by any thread to see whether the window system runs; its contents belong to the GUI
// thread.
std::atomic<Context*> context{nullptr};

}  // namespace

Context* Ctx() { return context.load(std::memory_order_acquire); }

bool NeedsCarry() {
  return running.load(std::memory_order_acquire) &&
         guiThread.load(std::memory_order_acquire) != std::this_thread::get_id();
}

bool Carry(const std::function<void()>& work) {
  const ThreadRecord* me = CurrentThreadRecord();
  if (me && IsEnded(me)) return false;
  auto request = std::make_shared<Request>();
  request->work = &work;
  request->from = me;
  CarryQueue& queue = Queue();
  std::unique_lock lock(queue.mutex);
  // Checked again under the lock: a forced end sets the mark before it takes the lock to
  // release the thread's requests, so either it sees this request or this sees the mark.
  if (!queue.accepting || (me && IsEnded(me))) return false;
  queue.pending.push_back(request);
  queue.wake->Wake();
  queue.finished.wait(lock, [&] {
    return request->state == Request::State::Done || request->state == Request::State::Dropped;
  });
  return request->state == Request::State::Done;
}

bool RunCarried() {
  CarryQueue& queue = Queue();
  bool any = false;
  for (;;) {
    std::shared_ptr<Request> request;
    {
      std::lock_guard lock(queue.mutex);
      while (!queue.pending.empty() && !request) {
        request = queue.pending.front();
        queue.pending.pop_front();
        if (request->from && IsEnded(request->from)) {
          request->state = Request::State::Dropped;
          queue.finished.notify_all();
          request.reset();
        }
      }
      if (!request) break;
      request->state = Request::State::Running;
    }
    (*request->work)();
    {
      std::lock_guard lock(queue.mutex);
      request->state = Request::State::Done;
    }
    queue.finished.notify_all();
    any = true;
  }
  return any;
}

bool CarryPending() {
  CarryQueue& queue = Queue();
  std::lock_guard lock(queue.mutex);
  return !queue.pending.empty();
}

void DropRequestsOf(const ThreadRecord* thread) {
  CarryQueue& queue = Queue();
  std::lock_guard lock(queue.mutex);
  std::erase_if(queue.pending, [&](const std::shared_ptr<Request>& request) {
    if (request->from != thread) return false;
    request->state = Request::State::Dropped;
    return true;
  });
  queue.finished.notify_all();
}

}  // namespace internal

using namespace internal;

bool Start(std::unique_ptr<display::Display> display) {
  if (!display || running.load()) return false;
  auto* fresh = new Context;
  fresh->display = std::move(display);
  context.store(fresh, std::memory_order_release);
  guiThread.store(std::this_thread::get_id(), std::memory_order_release);
  {
    CarryQueue& queue = Queue();
    std::lock_guard lock(queue.mutex);
    queue.accepting = true;
    queue.wake = fresh->display.get();
  }
  running.store(true, std::memory_order_release);
  RegisterStandardControls();
  return true;
}

display::HeadlessDisplay* StartHeadless() {
  auto display = std::make_unique<display::HeadlessDisplay>();
  display::HeadlessDisplay* raw = display.get();
  return Start(std::move(display)) ? raw : nullptr;
}

void Stop() {
  if (!running.load() || NeedsCarry()) return;
  DestroyAll();
  ForgetLaidOutTexts();
  {
    CarryQueue& queue = Queue();
    std::lock_guard lock(queue.mutex);
    queue.accepting = false;
    queue.wake = nullptr;
    for (auto& request : queue.pending) request->state = Request::State::Dropped;
    queue.pending.clear();
    queue.finished.notify_all();
  }
  running.store(false, std::memory_order_release);
  guiThread.store(std::thread::id{}, std::memory_order_release);
  delete context.exchange(nullptr, std::memory_order_acq_rel);
}

bool IsRunning() { return running.load(std::memory_order_acquire); }

bool RunOnGuiThread(const std::function<void()>& work) {
  if (!work) return false;
  if (!NeedsCarry()) {
    if (!running.load(std::memory_order_acquire)) return false;
    work();
    return true;
  }
  return Carry(work);
}

bool IsGuiThread() {
  return running.load(std::memory_order_acquire) &&
         guiThread.load(std::memory_order_acquire) == std::this_thread::get_id();
}

Size GetScreenSize() {
  return OnGui([]() -> Size { return Ctx() ? Ctx()->display->ScreenSize() : Size{}; });
}

display::SurfaceId SurfaceOf(Hwnd topLevel) {
  return OnGui([=]() -> display::SurfaceId {
    Window* w = Find(topLevel);
    return w && w->surface ? w->surface->id : 0;
  });
}

bool SetClipboardText(std::string_view gbk) {
  return OnGui([&] {
    if (!Ctx()) return false;
    Ctx()->display->SetClipboardText(core::GbkToUtf8Lossy(gbk));
    return true;
  });
}

std::string GetClipboardText() {
  return OnGui([]() -> std::string {
    return Ctx() ? core::Utf8ToGbk(Ctx()->display->GetClipboardText()) : std::string();
  });
}

bool IsComposing() {
  return OnGui([] { return Ctx() && Ctx()->composing; });
}

bool StartTextInput(Hwnd window, const Rect& caret) {
  return OnGui([&] {
    Window* w = Find(window);
    Window* top = TopOf(window);
    if (!w || !top || !top->surface) return false;
    Point origin = SurfaceOrigin(*w);
    Rect at{caret.left + origin.x, caret.top + origin.y, caret.right + origin.x,
            caret.bottom + origin.y};
    Ctx()->display->StartTextInput(top->surface->id, at);
    return true;
  });
}

void StopTextInput() {
  OnGui([] {
    if (Ctx()) Ctx()->display->StopTextInput();
  });
}

}  // namespace platform
