/*
 * Starts the image library, parses the time frame-dimension identifier into a heap buffer, and
 * registers the load-dialog window class. LoadDialogProc serves that class: on destruction it
 * frees what the window holds in its properties, and on a left click it can drag the window.
 * FrameDimensionTime returns null before KitStartup and after FreeFrameDimensionBuffer.
 */
#include "kit/kit_startup.h"

#include <memory>

#include "kit/properties.h"
#include "platform/gdi.h"
#include "platform/image.h"
#include "platform/memory.h"
#include "platform/messages.h"
#include "platform/thread.h"
#include "platform/window.h"

namespace kit {
namespace {

using namespace platform;

// The image calls stay started until the process ends.
uintptr_t imageToken = 0;
std::unique_ptr<Guid> frameDimensionTime;

constexpr std::string_view kFrameDimensionTimeText = "{6AEDBD6D-3FB5-418A-83A6-7F45229DC872}";

// The worker thread is stopped by force and its handle closed before the image and memory block it
// may use are freed.
void OnDestroy(Hwnd window) {
  if (const Hthread thread = Hthread(GetProp(window, kThreadKey))) {
    EndThreadByForce(thread, 0);
    CloseThreadHandle(thread);
  }
  if (const Himage image = Himage(GetProp(window, kImageKey))) DisposeImage(image);
  if (const Hglobal block = Hglobal(GetProp(window, kStreamKey))) GlobalFree(block);
}

}  // namespace

void KitStartup() {
  ImageStartup(&imageToken);
  // A buffer left by an earlier call is reused; after FreeFrameDimensionBuffer a new one is made.
  if (!frameDimensionTime) frameDimensionTime = std::make_unique<Guid>();
  GuidFromString(AnsiToUtf16(kFrameDimensionTimeText), frameDimensionTime.get());
  RegisterClass({.name = std::string(kLoadDialogClass),
                 .procedure = LoadDialogProc,
                 .style = CS_HREDRAW | CS_VREDRAW,
                 .cursor = Cursor::Arrow,
                 .background = GetSysColorBrush(COLOR_BTNFACE)});
}

const Guid* FrameDimensionTime() { return frameDimensionTime.get(); }

// After this, FrameDimensionTime returns null until KitStartup runs again.
void FreeFrameDimensionBuffer() { frameDimensionTime.reset(); }

LResult LoadDialogProc(Hwnd window, Message message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_DESTROY: OnDestroy(window); break;
    case WM_LBUTTONDOWN: {
      // The default handling runs first. When the hit-move property is 1, the mouse capture is
      // released and a caption click is sent, so the window is dragged as if by its title bar.
      const LResult result = DefWindowProc(window, message, wParam, lParam);
      if (GetProp(window, kHitMoveKey) == 1) {
        ReleaseCapture();
        Send(window, WM_NCLBUTTONDOWN, HTCAPTION, 0);
      }
      return result;
    }
    default: break;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace kit
