// The procedure the kit puts on the parent of its controls. The parent keeps its own
// procedure for everything; the hook only
//   - paints an image button's face when the button says its face needs drawing
//     (WM_NOTIFY with NM_CUSTOMDRAW from an owner-drawn button),
//   - repaints an edit-style kit control whose text scrolled or changed, and
//   - answers the colour questions of kit controls with the null brush and a transparent
//     background, so that nothing the platform draws for them covers the parent's picture.
// WM_CTLCOLORSCROLLBAR is not among the questions answered: a scroll bar keeps its colours.

#include "kit/control_resources.h"
#include "kit/painter.h"
#include "kit/png_control.h"
#include "kit/properties.h"
#include "platform/gdi.h"
#include "platform/messages.h"
#include "platform/window.h"

namespace kit {
namespace {

using namespace platform;

ControlType TypeOf(Hwnd window) { return ControlType(GetProp(window, kTypeKey)); }

void OnNotify(LParam lParam) {
  const auto* header = reinterpret_cast<const NotifyHeader*>(lParam);
  if (header && TypeOf(header->from) == ControlType::Button && header->code == NM_CUSTOMDRAW) {
    PaintComposite(header->from, 0, StateImage(header->from));
  }
}

void OnCommand(const CommandWords& command) {
  const int code = command.code;
  if (TypeOf(command.control) == ControlType::TextColored &&
      (code == EN_VSCROLL || code == EN_HSCROLL || code == EN_CHANGE)) {
    InvalidateRect(command.control, nullptr, Erase::Yes);
  }
}

// The answer for a kit control; 0 for any other window, whose question goes on.
Hbrush TransparentColors(Hdc dc, Hwnd control) {
  const ControlType type = TypeOf(control);
  if (type == ControlType::None) return 0;
  if (type == ControlType::TextColored) SetTextColor(dc, Color(GetProp(control, kTextColorKey)));
  SetBkMode(dc, BkMode::Transparent);
  return GetStockObject(StockObject::NullBrush);
}

}  // namespace

LResult ParentHookProc(Hwnd parent, Message message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_NOTIFY: OnNotify(lParam); break;
    case WM_COMMAND: OnCommand(CommandFromWords(wParam, lParam)); break;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
      if (const Hbrush brush = TransparentColors(Hdc(wParam), Hwnd(lParam))) {
        return LResult(brush);
      }
      break;
    // A window hooked first and attached as a kit control afterwards keeps this procedure.
    case WM_NCDESTROY: ReleaseControlResources(parent); break;
    default: break;
  }
  return CallSavedProc(parent, message, wParam, lParam);
}

}  // namespace kit
