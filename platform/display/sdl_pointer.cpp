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
  return XQueryPointer(info.info.x11.display, info.info.x11.window, &root, &child, x, y,
                       &windowX, &windowY, &buttons) != 0;
#else
  (void)window;
  (void)x;
  (void)y;
  return false;
#endif
}

}  // namespace platform::display
