/*
 * Asks X11 directly where the pointer is on the screen, and installs, once, an Xlib error handler
 * that drops BadWindow errors from sending events and passes every other error on.
 */
#include "platform/display/sdl_pointer.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace platform::display {

bool QueryPointerOnScreen(SDL_Window* window, int* x, int* y) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  ::Window root = 0, child = 0;
  int windowX = 0, windowY = 0;
  unsigned int buttons = 0;
  // x and y get the pointer relative to the root window, that is, on the screen; the
  // window-relative values and buttons are discarded.
  return XQueryPointer(info.info.x11.display, info.info.x11.window, &root, &child, x, y, &windowX,
                       &windowY, &buttons) != 0;
#else
  (void)window;
  (void)x;
  (void)y;
  return false;
#endif
}

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {
XErrorHandler previousHandler = nullptr;

int IgnoreSendEventToGoneWindow(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == 25 /* X_SendEvent */) return 0;
  return previousHandler ? previousHandler(display, error) : 0;
}
}  // namespace
#endif

void IgnoreWakeUpsToGoneWindows() {
#if defined(SDL_VIDEO_DRIVER_X11)
  // A second install would record this handler as the previous one, so other errors would loop
  // back into it.
  static bool installed = false;
  if (installed) return;
  installed = true;
  previousHandler = XSetErrorHandler(IgnoreSendEventToGoneWindow);
#endif
}

}  // namespace platform::display
