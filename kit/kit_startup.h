#pragma once
// The kit's start-up, run once before the first window: the image calls are started, the
// GUID of the time frame dimension is parsed into the process's buffer, and the window class
// "TessilLoadDialog" is registered.

#include <string_view>

#include "platform/types.h"

namespace platform {
struct Guid;
}

namespace kit {

void KitStartup();

// The buffer holding the time frame dimension (an animated image's frames); null before
// KitStartup and after FreeFrameDimensionBuffer.
const platform::Guid* FrameDimensionTime();
// Frees that buffer; the program's exit clean-up calls it.
void FreeFrameDimensionBuffer();

// A window of this class owns, through its properties, a thread ("Tessil_Thread"), an image
// ("Tessil_Image") and a memory block ("Tessil_Stream"), and lets them go when it is
// destroyed: the thread is ended by force (it is never killed, see platform/thread.h), the
// image disposed and the block freed. With "TessilHitMove" 1 a press anywhere on its body
// moves the window as a press on a title bar would.
inline constexpr std::string_view kLoadDialogClass = "TessilLoadDialog";
platform::LResult LoadDialogProc(platform::Hwnd window, platform::Message message,
                                 platform::WParam wParam, platform::LParam lParam);

}  // namespace kit
