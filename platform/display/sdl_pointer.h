#pragma once
// What the sdl back-end asks of X11 directly: where the mouse pointer is, and an error
// handler. Kept apart from sdl.cpp because the X11 headers define names (None, Status, ...)
// that clash with ours.

struct SDL_Window;

namespace platform::display {

// False when the display server cannot say (another video driver than X11).
bool QueryPointerOnScreen(SDL_Window* window, int* x, int* y);

// SDL 2.26 can send its cross-thread wake-up to a window that was destroyed; Xlib's default
// handler would end the process for that BadWindow, also when SDL quits and the error comes
// in as it closes its connections. From now on such an error is ignored (the wake-up is
// lost, and the back-end's bounded waits make up for it); every other error goes to the
// handler that was there before. Called before SDL_Init, so SDL keeps this handler as the
// one it restores.
void IgnoreWakeUpsToGoneWindows();

}  // namespace platform::display
