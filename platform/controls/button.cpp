#include "platform/controls/button.h"

#include <cctype>

#include "platform/controls/control_support.h"
#include "platform/gdi.h"
#include "platform/messages.h"
#include "platform/window.h"

namespace platform {

using namespace controls;

namespace {

// How a press is in progress:
//
// | event                       | Idle                          | Mouse                            | Space                 |
// |-----------------------------|-------------------------------|----------------------------------|-----------------------|
// | left button down            | focus, capture, pressed; Mouse| -                                | -                     |
// | pointer moves               | -                             | pressed while over the button    | -                     |
// | left button up              | -                             | released, capture off, click if  | -                     |
// |                             |                               | over the button; Idle            |                       |
// | Space down                  | pressed; Space                | -                                | - (key repeat)        |
// | Space up                    | -                             | -                                | released, click; Idle |
// | Enter                       | click                         | -                                | -                     |
// | capture/focus lost, disabled| -                             | released, no click; Idle         | released; Idle        |
enum class Press { Idle, Mouse, Space };

struct ButtonState {
  Press press = Press::Idle;
  bool pushed = false;  // what BM_SETSTATE set last
  bool focused = false;
  Hfont font = 0;
};

ButtonState* StateOf(Hwnd window) {
  return reinterpret_cast<ButtonState*>(GetWindowUserData(window));
}

bool IsOwnerDrawn(Hwnd window) {
  return (GetWindowStyle(window) & BS_TYPEMASK) == BS_OWNERDRAW;
}

// An owner-drawn face belongs to the owner: it is told at once instead of through an
// invalidation, because a paint of the button would make an image face that captures the
// pixels beneath it capture its own old face.
void FaceChanged(Hwnd window) {
  if (IsOwnerDrawn(window)) {
    NotifyParent(window, NM_CUSTOMDRAW);
  } else {
    InvalidateRect(window, nullptr, Erase::No);
  }
}

void SetPushed(Hwnd window, bool pushed) { Send(window, BM_SETSTATE, pushed ? 1 : 0); }

// Ends a press without a click. The pressed look goes first, then the capture.
void CancelPress(Hwnd window, ButtonState* state) {
  Press was = state->press;
  state->press = Press::Idle;
  if (was == Press::Idle) return;
  if (state->pushed) SetPushed(window, false);
  if (was == Press::Mouse && IsWindow(window) && GetCapture() == window) ReleaseCapture();
}

void Click(Hwnd window) { NotifyCommand(window, BN_CLICKED); }

void OnLeftDown(Hwnd window, ButtonState* state) {
  if (GetFocus() != window) {
    SetFocus(window);
    if (!IsWindow(window)) return;
  }
  state->press = Press::Mouse;
  SetCapture(window);
  SetPushed(window, true);
}

void OnMouseMove(Hwnd window, ButtonState* state, LParam lParam) {
  if (state->press != Press::Mouse) return;
  bool over = GetClientRect(window).Contains(PointFromLParam(lParam));
  if (over != state->pushed) SetPushed(window, over);
}

void OnLeftUp(Hwnd window, ButtonState* state, LParam lParam) {
  if (state->press != Press::Mouse) return;
  bool over = GetClientRect(window).Contains(PointFromLParam(lParam));
  state->press = Press::Idle;
  if (state->pushed) SetPushed(window, false);
  if (!IsWindow(window)) return;
  if (GetCapture() == window) ReleaseCapture();
  if (over && IsWindow(window)) Click(window);
}

LResult OnKeyDown(Hwnd window, ButtonState* state, WParam key, LParam lParam) {
  if (lParam & (MOD_CONTROL | MOD_ALT)) return DefWindowProc(window, WM_KEYDOWN, key, lParam);
  if (key == VK_SPACE) {
    if (state->press == Press::Idle) {
      state->press = Press::Space;
      SetPushed(window, true);
    }
    return 0;
  }
  if (key == VK_RETURN) {
    if (state->press == Press::Idle) Click(window);
    return 0;
  }
  return DefWindowProc(window, WM_KEYDOWN, key, lParam);
}

LResult OnKeyUp(Hwnd window, ButtonState* state, WParam key, LParam lParam) {
  if (key != VK_SPACE || state->press != Press::Space) {
    return DefWindowProc(window, WM_KEYUP, key, lParam);
  }
  state->press = Press::Idle;
  if (state->pushed) SetPushed(window, false);
  if (IsWindow(window)) Click(window);
  return 0;
}

// A synthetic press and release in the middle of the button, through the window's own
// procedure chain, so that a subclass sees the same messages as for a real click.
void OnClickRequest(Hwnd window) {
  if (!IsWindowEnabled(window) || !IsWindowVisible(window)) return;
  Rect client = GetClientRect(window);
  LParam middle = MakeLParam(client.Width() / 2, client.Height() / 2);
  Send(window, WM_LBUTTONDOWN, MK_LBUTTON, middle);
  if (IsWindow(window)) Send(window, WM_LBUTTONUP, 0, middle);
}

void DrawFace(Hwnd window, ButtonState* state, Hdc dc) {
  Rect rect = GetClientRect(window);
  Hbrush brush = AskControlColors(window, WM_CTLCOLORBTN, dc, COLOR_BTNFACE, COLOR_BTNTEXT);
  if (!IsWindow(window)) return;
  if (!IsNullBrush(brush)) FillRect(dc, rect, brush);
  if (IsOwnerDrawn(window)) return;

  bool isDefault = (GetWindowStyle(window) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
  if (isDefault) DrawEdgePair(dc, rect, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME);
  if (state->pushed) {
    DrawEdgePair(dc, rect, COLOR_BTNSHADOW, COLOR_BTNSHADOW);
    FillSys(dc, rect, COLOR_BTNFACE);
    rect = {rect.left + 1, rect.top + 1, rect.right + 1, rect.bottom + 1};
  } else {
    DrawRaisedFrame(dc, rect);
    FillSys(dc, rect, COLOR_BTNFACE);
  }

  Selected font(dc, FontOrDefault(state->font));
  SetBkMode(dc, BkMode::Transparent);
  std::string text = GetWindowText(window);
  uint32_t format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  if (IsWindowEnabled(window)) {
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawText(dc, text, &rect, format);
  } else {
    // Etched: a light copy one pixel down and right under the grey text.
    Rect light{rect.left + 1, rect.top + 1, rect.right + 1, rect.bottom + 1};
    SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawText(dc, text, &light, format);
    SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
    DrawText(dc, text, &rect, format);
  }
  if (state->focused) {
    Rect client = GetClientRect(window);
    int inset = isDefault ? 4 : 3;
    DrawFocusFrame(dc,
                   {client.left + inset, client.top + inset, client.right - inset,
                    client.bottom - inset},
                   GetSysColor(COLOR_BTNTEXT));
  }
}

void OnPaint(Hwnd window, ButtonState* state) {
  PaintStruct paint;
  Hdc dc = BeginPaint(window, &paint);
  if (dc) DrawFace(window, state, dc);
  if (!IsWindow(window)) return;
  EndPaint(window, &paint);
  if (IsOwnerDrawn(window)) NotifyParent(window, NM_CUSTOMDRAW);
}

bool HasMnemonic(Hwnd button, uint32_t key) {
  return MnemonicKey(GetWindowText(button)) == key;
}

bool IsUsableButton(Hwnd window) {
  return IsClass(window, kButtonClass) && IsWindowVisible(window) &&
         IsWindowEnabled(window);
}

template <typename Match>
Hwnd FindButton(Hwnd parent, const Match& match) {
  for (Hwnd child : GetChildren(parent)) {
    if (IsUsableButton(child) && match(child)) return child;
    if (Hwnd found = FindButton(child, match)) return found;
  }
  return 0;
}

}  // namespace

uint32_t MnemonicKey(std::string_view gbk) {
  for (size_t i = 0; i < gbk.size(); i += CharLength(gbk, i)) {
    if (gbk[i] != '&' || i + 1 >= gbk.size()) continue;
    unsigned char next = uint8_t(gbk[i + 1]);
    if (next == '&') {
      ++i;  // "&&": skip both
      continue;
    }
    if (next < 0x80 && std::isalnum(next)) return uint32_t(std::toupper(next));
    return 0;
  }
  return 0;
}

Hwnd FindMnemonicButton(Hwnd window, uint32_t key) {
  if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
  if (!key) return 0;
  return FindButton(GetTopLevel(window), [key](Hwnd b) { return HasMnemonic(b, key); });
}

Hwnd FindDefaultButton(Hwnd window) {
  return FindButton(GetTopLevel(window), [](Hwnd b) {
    return (GetWindowStyle(b) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
  });
}

LResult ButtonProc(Hwnd window, Message message, WParam wParam, LParam lParam) {
  ButtonState* state = StateOf(window);
  if (!state) {
    if (message != WM_CREATE) return DefWindowProc(window, message, wParam, lParam);
    SetWindowUserData(window, reinterpret_cast<uintptr_t>(new ButtonState));
    return 0;
  }
  switch (message) {
    case WM_NCDESTROY:
      SetWindowUserData(window, 0);
      delete state;
      return DefWindowProc(window, message, wParam, lParam);
    case WM_PAINT: OnPaint(window, state); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETTEXT: {
      LResult result = DefWindowProc(window, message, wParam, lParam);
      FaceChanged(window);
      return result;
    }
    case WM_SETFONT:
      state->font = Hfont(wParam);
      if (lParam) FaceChanged(window);
      return 0;
    case WM_GETFONT: return LResult(state->font);
    case WM_ENABLE:
      if (!wParam) CancelPress(window, state);
      if (IsWindow(window)) FaceChanged(window);
      return 0;
    case WM_SETFOCUS:
      state->focused = true;
      FaceChanged(window);
      return 0;
    case WM_KILLFOCUS:
      state->focused = false;
      CancelPress(window, state);
      if (IsWindow(window)) FaceChanged(window);
      return 0;
    case WM_CAPTURECHANGED:
      if (state->press == Press::Mouse && LParam(window) != lParam) CancelPress(window, state);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: OnLeftDown(window, state); return 0;
    case WM_MOUSEMOVE: OnMouseMove(window, state, lParam); return 0;
    case WM_LBUTTONUP: OnLeftUp(window, state, lParam); return 0;
    case WM_KEYDOWN: return OnKeyDown(window, state, wParam, lParam);
    case WM_KEYUP: return OnKeyUp(window, state, wParam, lParam);
    case BM_SETSTATE:
      if (state->pushed != (wParam != 0)) {
        state->pushed = wParam != 0;
        FaceChanged(window);
      }
      return 0;
    case BM_GETSTATE:
      return LResult(state->pushed ? uint32_t(BST_PUSHED) : 0u) |
             LResult(state->focused ? uint32_t(BST_FOCUS) : 0u);
    case BM_SETSTYLE:
      SetWindowStyle(window, (GetWindowStyle(window) & ~BS_TYPEMASK) | (wParam & BS_TYPEMASK));
      if (lParam) FaceChanged(window);
      return 0;
    case BM_CLICK: OnClickRequest(window); return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

}  // namespace platform
