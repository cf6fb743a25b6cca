#include "kit/png_button.h"

#include "kit/control_resources.h"
#include "kit/image_loading.h"
#include "kit/painter.h"
#include "platform/controls/button.h"
#include "platform/gdi.h"
#include "platform/messages.h"
#include "platform/window.h"

namespace kit {

using platform::Hwnd;
using platform::LParam;
using platform::LResult;
using platform::Message;
using platform::WParam;

platform::Hwnd PngButton::Create(Hwnd parent, int left, int top, int width, int height,
                                 std::optional<std::string_view> gbkText) {
  const Hwnd window = platform::CreateWindow(
      platform::WS_EX_TRANSPARENT, platform::kButtonClass, gbkText.value_or(""),
      platform::WS_CHILD | platform::WS_VISIBLE, left, top, width, height, parent);
  Attach(window);
  return window;
}

void PngButton::Attach(Hwnd window, platform::Himage normal) {
  if (!Bind(window)) return;
  SetProperty(kTypeKey, uintptr_t(ControlType::Button));
  if (normal) StoreImage(window, kNormalImageKey, normal, ImageOwner::Caller);
  // The platform's button stops drawing its own face; it still handles the mouse and keys.
  EditStyle(window, 0, platform::BS_OWNERDRAW);
  SubclassOnce(window, ButtonProc);
  InvalidateInParent(window);
}

void PngButton::SetImages(std::optional<platform::Himage> normal,
                          std::optional<platform::Himage> hover,
                          std::optional<platform::Himage> down,
                          std::optional<platform::Himage> disabled) const {
  const std::pair<std::string_view, std::optional<platform::Himage>> images[] = {
      {kNormalImageKey, normal},
      {kHoverImageKey, hover},
      {kDownImageKey, down},
      {kDisabledImageKey, disabled}};
  for (const auto& [key, image] : images) {
    if (image) StoreImage(window_, key, *image, ImageOwner::Caller);
  }
}

void PngButton::SetImageData(std::optional<std::string_view> normal,
                             std::optional<std::string_view> hover,
                             std::optional<std::string_view> down,
                             std::optional<std::string_view> disabled) const {
  const std::pair<std::string_view, std::optional<std::string_view>> images[] = {
      {kNormalImageKey, normal},
      {kHoverImageKey, hover},
      {kDownImageKey, down},
      {kDisabledImageKey, disabled}};
  for (const auto& [key, bytes] : images) {
    if (bytes) StoreImage(window_, key, ImageFromBytes(*bytes), ImageOwner::Kit);
  }
}

void PngButton::SetBackType(uintptr_t placement) const { SetProperty(kBackTypeKey, placement); }

namespace {

DrawState StateOf(Hwnd window) { return DrawState(platform::GetProp(window, kDrawStateKey)); }

bool HasFocus(Hwnd window) { return platform::GetProp(window, kHasFocusKey) != 0; }

// Draws the face straight into the window's DC from the cached background, outside the
// paint pass: a state change costs one composition and one block copy, and the parent is
// not repainted.
void PaintFace(Hwnd window) { PaintComposite(window, 0, StateImage(window)); }

void OnPaint(Hwnd window) {
  platform::PaintStruct paint;
  const platform::Hdc dc = platform::BeginPaint(window, &paint);
  CaptureBackground(window, dc);
  PaintComposite(window, dc, StateImage(window));
  platform::EndPaint(window, &paint);
}

void OnFocus(Hwnd window, bool gained) {
  platform::SetProp(window, kHasFocusKey, gained ? 1 : 0);
  const DrawState now = StateOf(window);
  if (gained && now == DrawState::Down) SetDrawState(window, DrawState::Hover, Force::Yes);
  if (!gained && now == DrawState::Hover) SetDrawState(window, DrawState::Normal, Force::Yes);
}

// The platform's button sends this to itself while it handles a press and a release.
void OnPushed(Hwnd window, bool pushed) {
  const DrawState state = pushed             ? DrawState::Down
                          : HasFocus(window) ? DrawState::Hover
                                             : DrawState::Normal;
  SetDrawState(window, state, Force::No);
  PaintFace(window);
}

void OnMouseMove(Hwnd window) {
  const DrawState now = StateOf(window);
  if (now == DrawState::Hover || now == DrawState::Down) return;
  platform::TrackMouseEvent(window, platform::TME_LEAVE);
  SetDrawState(window, DrawState::Hover, Force::Yes);
}

void OnLeftUp(Hwnd window) {
  // By now the platform's release has usually turned Down into Hover or Normal already.
  const DrawState next = StateOf(window) == DrawState::Down ? DrawState::Hover : DrawState::Normal;
  SetDrawState(window, next, Force::Yes);
}

// A disabled button keeps its disabled face when the pointer leaves it.
void OnMouseLeave(Hwnd window) {
  const bool enabled = platform::IsWindowEnabled(window);
  SetDrawState(window, enabled ? DrawState::Normal : DrawState::Disabled, Force::Yes);
}

}  // namespace

// How a button's look follows what happens to it (each change repaints the face):
//
//   from                     event                           to
//   Normal, Disabled         mouse moves over it             Hover (leave tracking asked for)
//   any                      left button pressed on it       Down
//   Down                     left button released            Hover
//   Normal, Hover, Disabled  left button released            Normal
//   any                      the mouse left it               Normal (Disabled stays)
//   Down                     focus gained                    Hover
//   Hover                    focus lost                      Normal
//   any                      enabled / disabled              Normal / Disabled
//   any                      BM_SETSTATE pressed / released  Down / Hover with focus, else Normal
//
// Mouse moves while Hover or Down change nothing. The platform's own button processing runs
// first for every message but painting, erasing and focus changes, so its BM_SETSTATE rows
// take effect inside the press and the release.
LResult ButtonProc(Hwnd window, Message message, WParam wParam, LParam lParam) {
  switch (message) {
    case platform::WM_PAINT: OnPaint(window); return 0;
    case platform::WM_ERASEBKGND: return 1;
    case platform::WM_NCPAINT: return 0;
    case platform::WM_SETFOCUS: OnFocus(window, true); return 0;
    case platform::WM_KILLFOCUS: OnFocus(window, false); return 0;
    case platform::WM_NCDESTROY: ReleaseControlResources(window); break;
    default: break;
  }
  const LResult result = CallSavedProc(window, message, wParam, lParam);
  if (!platform::IsWindow(window)) return result;
  switch (message) {
    case platform::WM_ENABLE:
      SetDrawState(window, wParam ? DrawState::Normal : DrawState::Disabled, Force::Yes);
      break;
    case platform::BM_SETSTATE: OnPushed(window, wParam == 1); break;
    case platform::WM_MOUSEMOVE: OnMouseMove(window); break;
    case platform::WM_LBUTTONDOWN: SetDrawState(window, DrawState::Down, Force::Yes); break;
    case platform::WM_LBUTTONUP: OnLeftUp(window); break;
    case platform::WM_MOUSELEAVE: OnMouseLeave(window); break;
    default: break;
  }
  return result;
}

void SetDrawState(Hwnd window, DrawState state, Force force) {
  if (state != StateOf(window)) {
    platform::SetProp(window, kDrawStateKey, uintptr_t(state));
  } else if (force == Force::No) {
    return;
  }
  PaintFace(window);
}

}  // namespace kit
