/*
 * Binds existing windows to the kit by changing their styles, hooking their parent and keeping
 * state in window properties. Bind must run before the other members, since each acts on the
 * handle it stores. SubclassOnce and CallSavedProc share the saved-procedure property, through
 * which every kit procedure forwards its messages. One process-wide tooltip window serves all
 * controls; a control's tool is added once and then only updated.
 */
#include "kit/png_control.h"

#include <string>

#include "kit/properties.h"
#include "platform/controls/tooltip.h"
#include "platform/gdi.h"
#include "platform/messages.h"
#include "platform/window.h"

namespace kit {
namespace {

using namespace platform;

// A parent that carries a control type is itself a kit control whose procedure the kit has already
// replaced, so Bind does not hook it.
bool HasControlType(Hwnd window) { return GetProp(window, kTypeKey) != 0; }

// The one tooltip window of the process, made on first use. It lives as long as the process;
// should the window system have destroyed it (a restart), the next use makes a new one.
Hwnd TooltipWindow() {
  static Hwnd tooltip = 0;
  // IsWindow fails both for the initial 0 and for a destroyed handle, so both cases fall through
  // to creating the window.
  if (IsWindow(tooltip)) return tooltip;
  tooltip = CreateWindow(WS_EX_TOPMOST, kTooltipClass, "", 0, 0, 0, 0, 0, 0);
  // Tips wrap at 1024 pixels and honour line breaks.
  if (tooltip) platform::Send(tooltip, TTM_SETMAXTIPWIDTH, 0, 1024);
  return tooltip;
}

}  // namespace

bool PngControl::Bind(Hwnd window) {
  if (!IsWindow(window)) return false;
  const Hwnd parent = GetParent(window);
  if (!HasControlType(parent)) SubclassOnce(parent, ParentHookProc);
  // Clipping is cleared on both sides. The parent then paints beneath the control, and its
  // siblings no longer cut it out, so the control's paint finds the parent's picture there to
  // copy.
  EditStyle(window, WS_CLIPSIBLINGS, 0);
  EditExStyle(window, 0, WS_EX_TRANSPARENT);
  EditStyle(parent, WS_CLIPCHILDREN, 0);
  window_ = window;
  return true;
}

bool PngControl::SetProperty(std::string_view key, uintptr_t value) const {
  return SetProp(window_, key, value);
}

uintptr_t PngControl::GetProperty(std::string_view key) const { return GetProp(window_, key); }

LResult PngControl::Send(Message message, WParam wParam, LParam lParam) const {
  return platform::Send(window_, message, wParam, lParam);
}

void PngControl::SetToolTip(std::string_view gbk, bool centred) const {
  const Hwnd tooltip = TooltipWindow();
  std::string text(gbk);  // the record wants a zero-ended text; the tooltip keeps a copy
  ToolInfo info;
  info.size = kToolInfoSize;
  info.window = window_;
  info.text = text.empty() ? nullptr : text.data();
  // The property set below marks a window that was already added as a tool. An update reuses the
  // record with only size, window and text filled in.
  if (GetProp(window_, kIsToolKey) != 0) {
    platform::Send(tooltip, TTM_UPDATETIPTEXTA, 0, LParam(&info));
    return;
  }
  SetProp(window_, kIsToolKey, 1);
  info.flags = TTF_SUBCLASS | (centred ? 0u : uint32_t(TTF_CENTERTIP));
  info.rect = GetClientRect(window_);
  platform::Send(tooltip, TTM_ADDTOOLA, 0, LParam(&info));
}

void PngControl::Move(std::optional<int> left, std::optional<int> top, std::optional<int> width,
                      std::optional<int> height, std::optional<bool> noRedraw) const {
  const Rect screen = GetWindowRect(window_);
  uint32_t flags = SWP_NOZORDER;
  if (noRedraw.value_or(false)) flags |= SWP_NOREDRAW;
  // Position and size are each kept only when both of their parts are omitted. With one part
  // given, the other is read from the current rectangle, so Move(10) keeps top, width and height.
  if (!left && !top) flags |= SWP_NOMOVE;
  if (!width && !height) flags |= SWP_NOSIZE;
  const Hwnd parent = GetParent(window_);
  const Point now =
      parent ? ScreenToClient(parent, {screen.left, screen.top}) : Point{screen.left, screen.top};
  SetWindowPos(window_, HWND_TOP, left.value_or(now.x), top.value_or(now.y),
               width.value_or(screen.Width()), height.value_or(screen.Height()), flags);
}

bool PngControl::IsValid() const { return IsWindow(window_); }

void PngControl::Invalidate() const { InvalidateRect(window_, nullptr, Erase::No); }

void SubclassOnce(Hwnd window, WndProc procedure) {
  if (GetProp(window, kSavedProcKey) != 0) return;
  const WndProc previous = SetWindowProc(window, procedure);
  if (previous) SetProp(window, kSavedProcKey, reinterpret_cast<uintptr_t>(previous));
}

namespace {

bool EditStyleWord(Hwnd window, StyleKind kind, uint32_t clear, uint32_t set, uint32_t extra) {
  const uint32_t current =
      kind == StyleKind::Style ? GetWindowStyle(window) : GetWindowExStyle(window);
  // For a current style of 0x10 with clear 0 and set 0x20, wanted is 0x30. A result equal to the
  // current word returns before any write or repositioning.
  const uint32_t wanted = (current & ~clear) | set;
  if (wanted == current) return false;
  if (kind == StyleKind::Style) {
    SetWindowStyle(window, wanted);
  } else {
    SetWindowExStyle(window, wanted);
  }
  if (extra != 0) {
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | extra);
  }
  return true;
}

}  // namespace

bool EditStyle(Hwnd window, uint32_t clear, uint32_t set, uint32_t extraPositionFlags) {
  return EditStyleWord(window, StyleKind::Style, clear, set, extraPositionFlags);
}

bool EditExStyle(Hwnd window, uint32_t clear, uint32_t set, uint32_t extraPositionFlags) {
  return EditStyleWord(window, StyleKind::ExStyle, clear, set, extraPositionFlags);
}

LResult CallSavedProc(Hwnd window, Message message, WParam wParam, LParam lParam) {
  const auto saved = reinterpret_cast<WndProc>(GetProp(window, kSavedProcKey));
  return CallWindowProc(saved, window, message, wParam, lParam);
}

}  // namespace kit
