#include "platform/controls/popup_menu.h"

#include <algorithm>

#include "platform/controls/button.h"
#include "platform/controls/control_state.h"
#include "platform/controls/control_support.h"
#include "platform/gdi.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/window.h"

namespace platform {

using namespace controls;

namespace {

constexpr int kFrame = 3;      // raised frame and a pixel of face
constexpr int kTextLeft = 18;  // room for a check mark, as menus keep
constexpr int kTextRight = 18;
constexpr int kItemPadding = 4;  // above and below the text
constexpr int kSeparatorHeight = 8;

struct MenuState {
  const std::vector<MenuItem>* items = nullptr;
  std::vector<int> tops;  // client y of each item; one more entry for the bottom
  int highlighted = -1;
  uintptr_t chosen = 0;
  bool closed = false;
  // A release chooses only after the pointer has moved or a button was pressed in the menu,
  // so the release of the press that opened the menu chooses nothing.
  bool armed = false;
  // The button (MK_LBUTTON or MK_RBUTTON) whose press outside closed the menu: the menu
  // stays hidden with the capture until that button comes up, so neither the press nor its
  // release reaches the window beneath.
  uint32_t awaitedRelease = 0;
  bool hiding = false;  // the capture goes only because the menu hides itself
  Point openedAt;
  Hfont font = 0;
};

constexpr std::string_view kSavedProcKey = "PopupMenu_SavedProc";

Hwnd g_openMenu = 0;  // GUI thread only

const MenuItem& ItemAt(const MenuState* state, int index) { return (*state->items)[size_t(index)]; }
int Count(const MenuState* state) { return int(state->items->size()); }

// Lays the items out from the top and returns the menu's size.
Size Layout(MenuState* state) {
  MeasureDc measure(state->font);
  int itemHeight = measure.LineHeight() + 2 * kItemPadding;
  int width = 0, y = kFrame;
  state->tops.clear();
  for (const MenuItem& item : *state->items) {
    state->tops.push_back(y);
    if (item.separator) {
      y += kSeparatorHeight;
      continue;
    }
    Rect text{0, 0, 0x7FFF, 0};
    DrawText(measure.dc(), item.caption, &text, DT_SINGLELINE | DT_CALCRECT);
    width = std::max(width, text.Width());
    y += itemHeight;
  }
  state->tops.push_back(y);
  return {kFrame + kTextLeft + width + kTextRight + kFrame, y + kFrame};
}

// The item under a client point; -1 outside the menu, on a separator or on the frame.
int ItemAtPoint(const MenuState* state, Hwnd menu, Point p) {
  Rect client = GetClientRect(menu);
  if (!client.Contains(p) || p.x < kFrame || p.x >= client.right - kFrame) return -1;
  for (int i = 0; i < Count(state); ++i) {
    if (p.y >= state->tops[size_t(i)] && p.y < state->tops[size_t(i) + 1]) {
      return ItemAt(state, i).separator ? -1 : i;
    }
  }
  return -1;
}

void Highlight(Hwnd menu, MenuState* state, int index) {
  if (index == state->highlighted) return;
  state->highlighted = index;
  InvalidateRect(menu, nullptr, Erase::No);
}

void Close(MenuState* state, uintptr_t command) {
  if (state->closed) return;  // the first outcome stands
  state->chosen = command;
  state->closed = true;
}

// A press outside closes the menu and is used up by it, its release too.
void CloseByPressOutside(Hwnd menu, MenuState* state, uint32_t button) {
  Close(state, 0);
  state->awaitedRelease = button;
  state->hiding = true;
  ShowWindow(menu, Show::Hide);  // takes the capture away with it
  SetCapture(menu);
  state->hiding = false;
}

void MoveHighlight(Hwnd menu, MenuState* state, int step) {
  int count = Count(state);
  int index = state->highlighted;
  for (int tries = 0; tries < count; ++tries) {
    index = index < 0 ? (step > 0 ? 0 : count - 1) : (index + step + count) % count;
    if (!ItemAt(state, index).separator) {
      Highlight(menu, state, index);
      return;
    }
  }
}

// While the release of a press outside is awaited, the mouse does nothing else.
void OnMouseMove(Hwnd menu, MenuState* state, uint32_t keys, Point p) {
  if (state->awaitedRelease != 0) {
    // A move without the button held means its release went astray: wait no longer.
    if (!(keys & state->awaitedRelease)) state->awaitedRelease = 0;
    return;
  }
  if (ClientToScreen(menu, p) != state->openedAt) state->armed = true;
  Highlight(menu, state, ItemAtPoint(state, menu, p));
}

// button: MK_LBUTTON or MK_RBUTTON.
void OnButtonDown(Hwnd menu, MenuState* state, uint32_t button, Point p) {
  if (state->awaitedRelease != 0) return;
  if (!GetClientRect(menu).Contains(p)) {
    CloseByPressOutside(menu, state, button);
    return;
  }
  state->armed = true;
  Highlight(menu, state, ItemAtPoint(state, menu, p));
}

void OnButtonUp(Hwnd menu, MenuState* state, uint32_t button, Point p) {
  if (state->awaitedRelease != 0) {
    if (button == state->awaitedRelease) state->awaitedRelease = 0;
    return;
  }
  int item = ItemAtPoint(state, menu, p);
  if (state->armed && item >= 0) Close(state, ItemAt(state, item).command);
}

void OnKey(Hwnd menu, MenuState* state, KeyStroke stroke) {
  switch (stroke.key) {
    case VK_UP: MoveHighlight(menu, state, -1); return;
    case VK_DOWN: MoveHighlight(menu, state, +1); return;
    case VK_RETURN:
    case VK_SPACE:
      if (state->highlighted >= 0) Close(state, ItemAt(state, state->highlighted).command);
      return;
    case VK_ESCAPE:
    case VK_MENU: Close(state, 0); return;
    default: break;
  }
  for (int i = 0; i < Count(state); ++i) {
    const MenuItem& item = ItemAt(state, i);
    if (!item.separator && MnemonicKey(item.caption) == stroke.key) {
      Close(state, item.command);
      return;
    }
  }
}

void OnCaptureChanged(Hwnd menu, MenuState* state, Hwnd newCapture) {
  if (newCapture == menu || state->hiding) return;
  Close(state, 0);
  state->awaitedRelease = 0;
}

void OnPaint(Hwnd menu, MenuState* state) {
  PaintStruct paint;
  Hdc dc = BeginPaint(menu, &paint);
  if (!dc) return;
  Rect client = GetClientRect(menu);
  Rect face = client;
  DrawRaisedFrame(dc, face);
  FillSys(dc, face, COLOR_MENU);
  Selected font(dc, FontOrDefault(state->font));
  SetBkMode(dc, BkMode::Transparent);
  for (int i = 0; i < Count(state); ++i) {
    const MenuItem& item = ItemAt(state, i);
    Rect row{kFrame, state->tops[size_t(i)], client.right - kFrame, state->tops[size_t(i) + 1]};
    if (item.separator) {
      int middle = row.top + row.Height() / 2 - 1;
      FillSys(dc, {row.left + 1, middle, row.right - 1, middle + 1}, COLOR_BTNSHADOW);
      FillSys(dc, {row.left + 1, middle + 1, row.right - 1, middle + 2}, COLOR_BTNHIGHLIGHT);
      continue;
    }
    bool lit = i == state->highlighted;
    if (lit) FillSys(dc, row, COLOR_HIGHLIGHT);
    SetTextColor(dc, GetSysColor(lit ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    Rect text{row.left + kTextLeft, row.top, row.right - kTextRight, row.bottom};
    DrawText(dc, item.caption, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  }
  EndPaint(menu, &paint);
}

// Keeps the menu on the screen. A menu that does not fit right of or below the point opens
// to the left of or above the pointer instead, as far from it as the point was, so it does
// not come up under the pointer.
Point PlaceOnScreen(Point at, Size size, Point pointer) {
  Size screen = GetScreenSize();
  if (at.x + size.width > screen.width) {
    at.x = std::min(at.x, pointer.x) - size.width - std::max(0, at.x - pointer.x);
  }
  if (at.y + size.height > screen.height) {
    at.y = std::min(at.y, pointer.y) - size.height - std::max(0, at.y - pointer.y);
  }
  at.x = std::clamp(at.x, 0, std::max(0, screen.width - size.width));
  at.y = std::clamp(at.y, 0, std::max(0, screen.height - size.height));
  return at;
}

// The state belongs to TrackPopupMenu, which reads the outcome once the menu is gone.
LResult MenuMessage(Hwnd window, MenuState* state, Message message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_NCDESTROY:
      Close(state, 0);  // a choice made before stands; otherwise the menu chose nothing
      return DefWindowProc(window, message, wParam, lParam);
    case WM_PAINT: OnPaint(window, state); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_MOUSEMOVE:
      OnMouseMove(window, state, MouseKeysFromWParam(wParam), PointFromLParam(lParam));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      OnButtonDown(window, state, MK_LBUTTON, PointFromLParam(lParam));
      return 0;
    case WM_RBUTTONDOWN: OnButtonDown(window, state, MK_RBUTTON, PointFromLParam(lParam)); return 0;
    case WM_LBUTTONUP: OnButtonUp(window, state, MK_LBUTTON, PointFromLParam(lParam)); return 0;
    case WM_RBUTTONUP: OnButtonUp(window, state, MK_RBUTTON, PointFromLParam(lParam)); return 0;
    case WM_KEYDOWN: OnKey(window, state, KeyFromWords(wParam, lParam)); return 0;
    case WM_CAPTURECHANGED: OnCaptureChanged(window, state, Hwnd(lParam)); return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

}  // namespace

LResult PopupMenuProc(Hwnd window, Message message, WParam wParam, LParam lParam) {
  return ControlState<MenuState, StateOwner::Creator>::Procedure(window, message, wParam, lParam,
                                                                 MenuMessage);
}

namespace {

// The keyboard stays with the window that had it, as with any menu: its key messages are
// turned over to the open menu by a procedure put in front of its own for as long as the
// menu is open. Afterwards it passes everything on, should it be left in place because
// another procedure was put in front of it meanwhile.
LResult KeyForwardProc(Hwnd window, Message message, WParam wParam, LParam lParam) {
  auto saved = reinterpret_cast<WndProc>(GetProp(window, kSavedProcKey));
  bool key = message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR;
  if (key && g_openMenu && IsWindow(g_openMenu)) {
    if (message == WM_KEYDOWN) Send(g_openMenu, message, wParam, lParam);
    return 0;
  }
  return CallWindowProc(saved, window, message, wParam, lParam);
}

Hwnd ForwardKeys(Hwnd from) {
  if (!from || GetProp(from, kSavedProcKey)) return from;
  WndProc previous = SetWindowProc(from, KeyForwardProc);
  if (!previous) return 0;
  SetProp(from, kSavedProcKey, reinterpret_cast<uintptr_t>(previous));
  return from;
}

void StopForwarding(Hwnd from) {
  if (!from || GetWindowProc(from) != KeyForwardProc) return;
  auto saved = reinterpret_cast<WndProc>(RemoveProp(from, kSavedProcKey));
  if (saved) SetWindowProc(from, saved);
}

}  // namespace

uintptr_t TrackPopupMenu(const std::vector<MenuItem>& items, Point screenTopLeft, Hwnd owner) {
  if (!IsGuiThread() || g_openMenu) return 0;
  if (std::none_of(items.begin(), items.end(), [](const MenuItem& i) { return !i.separator; })) {
    return 0;
  }
  MenuState state;
  state.items = &items;
  state.openedAt = GetCursorPos();
  Size size = Layout(&state);
  Point at = PlaceOnScreen(screenTopLeft, size, state.openedAt);
  Hwnd menu = CreateWindow(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kPopupMenuClass, "",
                           WS_POPUP, at.x, at.y, size.width, size.height, owner, 0, &state);
  if (!menu) return 0;
  g_openMenu = menu;
  Hwnd activeAtOpen = GetActiveWindow();
  Hwnd keys = ForwardKeys(GetFocus() ? GetFocus() : activeAtOpen);
  ShowWindow(menu, Show::ShowNoActivate);
  SetCapture(menu);
  // The menu also goes when the program loses the activation (the user turned to another
  // program, or the window it belongs to went away). A menu destroyed from outside ends the
  // loop even while it awaits the release of a press.
  RunModalLoop([&] {
    return (state.closed && state.awaitedRelease == 0) || !IsWindow(menu) ||
           GetActiveWindow() != activeAtOpen;
  });
  g_openMenu = 0;
  StopForwarding(keys);
  if (GetCapture() == menu) ReleaseCapture();
  DestroyWindow(menu);
  return state.chosen;
}

}  // namespace platform
