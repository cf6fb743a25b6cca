#include "platform/display/sdl_x11_wait.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <cerrno>
#include <cstdint>

namespace platform::display {

X11Wait::X11Wait() : wakeUp_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

X11Wait::~X11Wait() {
  if (wakeUp_ >= 0) close(wakeUp_);
}

bool X11Wait::Attach(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (Attached() || wakeUp_ < 0) return Attached();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  display_ = info.info.x11.display;
  connection_ = ConnectionNumber(info.info.x11.display);
  attached_.store(connection_ >= 0, std::memory_order_release);
  return Attached();
#else
  (void)window;
  return false;
#endif
}

X11Wait::Result X11Wait::Wait(int timeoutMs) {
#if defined(SDL_VIDEO_DRIVER_X11)
  auto* display = static_cast<Display*>(display_);
  XFlush(display);
  if (XEventsQueued(display, QueuedAlready) > 0) return Result::Input;
  pollfd fds[2] = {{connection_, POLLIN, 0}, {wakeUp_, POLLIN, 0}};
  int ready;
  do {
    ready = poll(fds, 2, timeoutMs);
  } while (ready < 0 && errno == EINTR);
  if (fds[1].revents & POLLIN) {
    uint64_t count;
    while (read(wakeUp_, &count, sizeof count) > 0) {}
    return Result::Woken;
  }
  // An error on the connection is SDL's to find when it reads; it must not spin here.
  if (fds[0].revents) return Result::Input;
  return Result::TimedOut;
#else
  (void)timeoutMs;
  return Result::TimedOut;
#endif
}

void X11Wait::Wake() {
  const uint64_t one = 1;
  // A full counter (never in practice) still wakes the poll: the descriptor stays readable.
  [[maybe_unused]] ssize_t written = write(wakeUp_, &one, sizeof one);
}

}  // namespace platform::display
