#pragma once
// The sdl back-end's wait on X11: for events from the X server, or for a wake-up from another
// thread, in one poll. SDL 2.26 wakes a waiting loop by sending an event to one of the
// program's windows through the X server, a round trip that costs a search or a thumbnail
// tens of microseconds at every hand-over to the GUI thread; an eventfd wakes the poll
// directly. Kept apart from sdl.cpp because the X11 headers define names that clash with
// ours.

#include <atomic>

struct SDL_Window;

namespace platform::display {

class X11Wait {
 public:
  X11Wait();
  ~X11Wait();
  X11Wait(const X11Wait&) = delete;
  X11Wait& operator=(const X11Wait&) = delete;

  // Takes the X connection of the window's display; false when SDL runs on another video
  // driver, and then nothing here is used. GUI thread.
  bool Attach(SDL_Window* window);
  // The connection is known, so waits and wake-ups go through here. Any thread.
  bool Attached() const { return attached_.load(std::memory_order_acquire); }

  enum class Result { Input, Woken, TimedOut };
  // Sends what Xlib holds back, then waits until events are there to read, Wake was called
  // (since the last wait that reported it), or timeoutMs passed. GUI thread, after SDL's
  // queue was emptied: events SDL has not read yet are seen as Input at once.
  Result Wait(int timeoutMs);
  // Any thread.
  void Wake();

 private:
  void* display_ = nullptr;  // Xlib's Display
  int connection_ = -1;
  int wakeUp_ = -1;  // eventfd
  std::atomic<bool> attached_{false};
};

}  // namespace platform::display
