#pragma once
// Starting and stopping the window system. The thread that starts it is the GUI thread: it
// owns every window and runs the message loop; other threads reach windows only through
// calls that are carried over to it.

#include <functional>
#include <memory>

#include "platform/display/display.h"

namespace platform {

namespace display {
class HeadlessDisplay;
}

// Starts the window system on the calling thread with the given back-end. False when it is
// already running or display is null.
bool Start(std::unique_ptr<display::Display> display);
// Starts with the headless back-end; the pointer stays valid until Stop.
display::HeadlessDisplay* StartHeadless();
// Destroys every window, releases requests other threads are waiting on (they get 0), and
// drops the back-end. Drawing objects, images and thread handles stay valid.
void Stop();
bool IsRunning();
bool IsGuiThread();

// Runs `work` on the GUI thread while the calling thread waits, as one request: the window
// calls made inside it run there directly, so a thread that needs several of them in a row
// waits for the GUI thread once instead of once for each. On the GUI thread it runs at once.
// False when it was dropped: the caller was ended by force, or the window system stopped.
bool RunOnGuiThread(const std::function<void()>& work);

Size GetScreenSize();
// The back-end surface of a top-level window (0 for children and bad handles).
display::SurfaceId SurfaceOf(Hwnd topLevel);

// Clipboard text (GBK) through the back-end.
bool SetClipboardText(std::string_view gbk);
std::string GetClipboardText();
// The input method's composition is in progress (keys then belong to it).
bool IsComposing();
// Text input on for the window (caret area in its client coordinates), or off.
bool StartTextInput(Hwnd window, const Rect& caret);
void StopTextInput();

}  // namespace platform
