/*
 * Turns a static window into a picture box drawn from one background image over its parent's
 * picture. Create and Attach bind the window and install PictureBoxProc, whose paint captures the
 * background and composes the stored image over it. The setters store the image and invalidate the
 * parent's area, so the next paint captures afresh.
 */
#include "kit/png_picture_box.h"

#include "kit/control_resources.h"
#include "kit/image_loading.h"
#include "kit/painter.h"
#include "kit/properties.h"
#include "platform/controls/static_control.h"
#include "platform/gdi.h"
#include "platform/messages.h"
#include "platform/window.h"

namespace kit {

using platform::Himage;
using platform::Hwnd;
using platform::LParam;
using platform::LResult;
using platform::Message;
using platform::WParam;

platform::Hwnd PngPictureBox::Create(Hwnd parent, int left, int top, int width, int height) {
  const Hwnd window =
      platform::CreateWindow(platform::WS_EX_TRANSPARENT, platform::kStaticClass, kPictureBoxText,
                             platform::WS_CHILD | platform::WS_VISIBLE | platform::SS_NOTIFY, left,
                             top, width, height, parent);
  Attach(window);
  return window;
}

void PngPictureBox::Attach(Hwnd window, Himage background) {
  if (!Bind(window)) return;
  SetProperty(kTypeKey, uintptr_t(ControlType::PictureBox));
  // The fixed text overwrites whatever text an existing window had.
  platform::SetWindowText(window, kPictureBoxText);
  SubclassOnce(window, PictureBoxProc);
  if (background) SetBackImage(background);
}

void PngPictureBox::SetBackImage(Himage image) const {
  StoreImage(window_, kBackImageKey, image, ImageOwner::Caller);
  InvalidateInParent(window_);
}

void PngPictureBox::SetBackImageData(std::string_view bytes) const {
  // The decoded image is stored as the kit's own, unlike the caller's handle that SetBackImage
  // keeps.
  StoreImage(window_, kBackImageKey, ImageFromBytes(bytes), ImageOwner::Kit);
  InvalidateInParent(window_);
}

void PngPictureBox::SetBackType(uintptr_t placement) const { SetProperty(kBackTypeKey, placement); }

namespace {

void OnPaint(Hwnd window) {
  platform::PaintStruct paint;
  const platform::Hdc dc = platform::BeginPaint(window, &paint);
  CaptureBackground(window, dc);
  PaintComposite(window, dc, Himage(platform::GetProp(window, kBackImageKey)));
  platform::EndPaint(window, &paint);
}

}  // namespace

LResult PictureBoxProc(Hwnd window, Message message, WParam wParam, LParam lParam) {
  switch (message) {
    case platform::WM_PAINT: OnPaint(window); return 0;
    // Claiming the erase stops the default erase from filling the window before the paint copies
    // the parent's picture beneath it.
    case platform::WM_ERASEBKGND: return 1;
    case platform::WM_NCDESTROY: ReleaseControlResources(window); break;
    default: break;
  }
  return CallSavedProc(window, message, wParam, lParam);
}

}  // namespace kit
