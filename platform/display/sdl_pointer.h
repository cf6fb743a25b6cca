#pragma once
// Where the mouse pointer is on the screen right now, asked of the display server. Kept
// apart from sdl.cpp because the X11 headers define names (None, Status, ...) that clash
// with ours.

struct SDL_Window;

namespace platform::display {

// False when the display server cannot say (another video driver than X11).
bool QueryPointerOnScreen(SDL_Window* window, int* x, int* y);

}  // namespace platform::display
