/*
 * Implements the push button's procedure, which ButtonProc runs through ControlState so that every
 * message reaches ButtonMessage with one ButtonState per window. Presses follow the Press table,
 * and the pressed look changes only by sending BM_SETSTATE to the button itself. OnSetPushed then
 * records that in `pushed` and asks for a redraw. Every redraw request goes through FaceChanged,
 * which notifies the parent of an owner-drawn button instead of invalidating it. MnemonicKey,
 * FindMnemonicButton and FindDefaultButton search the top-level window's visible, enabled buttons
 * depth-first.
 */
#include "platform/controls/button.h"

#include <cctype>

#include "platform/controls/control_state.h"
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

// One per button window, created default-initialised on WM_CREATE and freed after WM_NCDESTROY by
// ControlState.
struct ButtonState {
  Press press = Press::Idle;
  bool pushed = false;  // what BM_SETSTATE set last
  // Set by WM_SETFOCUS and WM_KILLFOCUS; it decides the focus frame and BST_FOCUS.
  bool focused = false;
  // 0 until WM_SETFONT; drawing falls back to the default GUI font, while WM_GETFONT still answers
  // 0.
  Hfont font = 0;
};

// Compares the whole type nibble, so only the exact value 0xB counts, not any style that shares
// its bits.
bool IsOwnerDrawn(Hwnd window) { return (GetWindowStyle(window) & BS_TYPEMASK) == BS_OWNERDRAW; }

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

// Goes through the message rather than writing state->pushed, so a subclass sees BM_SETSTATE;
// `pushed` changes only when OnSetPushed receives it.
void SetPushed(Hwnd window, bool pushed) { Send(window, BM_SETSTATE, pushed ? 1 : 0); }

// Ends a press without a click. The pressed look goes first, then the capture.
void CancelPress(Hwnd window, ButtonState* state) {
  Press was = state->press;
  // Idle is stored before the release and ReleaseCapture, so the WM_CAPTURECHANGED they may cause
  // finds no mouse press and does not cancel a second time.
  state->press = Press::Idle;
  if (was == Press::Idle) return;
  if (state->pushed) SetPushed(window, false);
  if (was == Press::Mouse && GetCapture() == window) ReleaseCapture();
}

void Click(Hwnd window) { NotifyCommand(window, BN_CLICKED); }

void OnLeftDown(Hwnd window, ButtonState* state) {
  // A down arriving during a Space press or an unfinished mouse press is ignored.
  if (state->press != Press::Idle) return;
  if (GetFocus() != window) SetFocus(window);
  state->press = Press::Mouse;
  // With the capture held, the release arrives here even when the pointer has left the button.
  SetCapture(window);
  SetPushed(window, true);
}

void OnMouseMove(Hwnd window, ButtonState* state, Point at) {
  if (state->press != Press::Mouse) return;
  // With a client width of 80 and capture held, x = 90 is not over, so BM_SETSTATE(0) is sent;
  // moving back to x = 40 sends BM_SETSTATE(1). Nothing is sent while the look already matches.
  bool over = GetClientRect(window).Contains(at);
  if (over != state->pushed) SetPushed(window, over);
}

void OnLeftUp(Hwnd window, ButtonState* state, Point at) {
  if (state->press != Press::Mouse) return;
  bool over = GetClientRect(window).Contains(at);
  // The release is measured first. The state is cleaned up next, and the click comes last, so a
  // parent that destroys the button on BN_CLICKED finds nothing left to undo.
  state->press = Press::Idle;
  if (state->pushed) SetPushed(window, false);
  if (GetCapture() == window) ReleaseCapture();
  if (over) Click(window);
}

// False for the keys the button leaves to the default procedure.
bool OnKeyDown(Hwnd window, ButtonState* state, KeyStroke stroke) {
  // Ctrl or Alt combinations go to the default procedure.
  if (stroke.Control() || stroke.Alt()) return false;
  if (stroke.key == VK_SPACE) {
    // Key repeat, or Space during a mouse press, is swallowed without a second press.
    if (state->press == Press::Idle) {
      state->press = Press::Space;
      SetPushed(window, true);
    }
    return true;
  }
  if (stroke.key == VK_RETURN) {
    // Enter clicks at once, with no pressed look, and only when no press is running.
    if (state->press == Press::Idle) Click(window);
    return true;
  }
  return false;
}

bool OnKeyUp(Hwnd window, ButtonState* state, KeyStroke stroke) {
  // A Space release without a Space press, for example after a focus loss cancelled it, does not
  // click.
  if (stroke.key != VK_SPACE || state->press != Press::Space) return false;
  state->press = Press::Idle;
  if (state->pushed) SetPushed(window, false);
  Click(window);
  return true;
}

void OnFocusChanged(Hwnd window, ButtonState* state, bool focused) {
  state->focused = focused;
  // Losing the focus mid-press ends it with no click.
  if (!focused) CancelPress(window, state);
  FaceChanged(window);
}

void OnEnable(Hwnd window, ButtonState* state, bool enabled) {
  if (!enabled) CancelPress(window, state);
  FaceChanged(window);
}

void OnCaptureChanged(Hwnd window, ButtonState* state, Hwnd newCapture) {
  // Reports of the capture moving to this button itself are ignored.
  if (state->press == Press::Mouse && newCapture != window) CancelPress(window, state);
}

void OnSetFont(Hwnd window, ButtonState* state, Hfont font, bool redraw) {
  state->font = font;
  if (redraw) FaceChanged(window);
}

void OnSetPushed(Hwnd window, ButtonState* state, bool pushed) {
  if (state->pushed == pushed) return;
  state->pushed = pushed;
  FaceChanged(window);
}

void OnSetStyle(Hwnd window, uint32_t kind, bool redraw) {
  // Only the type nibble is replaced: style 0x50010001 with kind 0xB becomes 0x5001000B.
  SetWindowStyle(window, (GetWindowStyle(window) & ~BS_TYPEMASK) | (kind & BS_TYPEMASK));
  if (redraw) FaceChanged(window);
}

// A synthetic press and release in the middle of the button, through the window's own
// procedure chain, so that a subclass sees the same messages as for a real click.
void OnClickRequest(Hwnd window) {
  // Hidden or disabled buttons ignore BM_CLICK.
  if (!IsWindowEnabled(window) || !IsWindowVisible(window)) return;
  Rect client = GetClientRect(window);
  // A 75 by 23 client gives the point (37, 11).
  LParam middle = MakeLParam(client.Width() / 2, client.Height() / 2);
  Send(window, WM_LBUTTONDOWN, MK_LBUTTON, middle);
  Send(window, WM_LBUTTONUP, 0, middle);
}

void DrawFace(Hwnd window, ButtonState* state, Hdc dc) {
  Rect rect = GetClientRect(window);
  // Fills with the parent's answer, skipping the null brush; an owner-drawn button stops after
  // this fill.
  Hbrush brush = AskControlColors(window, WM_CTLCOLORBTN, dc, COLOR_BTNFACE, COLOR_BTNTEXT);
  if (!IsNullBrush(brush)) FillRect(dc, rect, brush);
  if (IsOwnerDrawn(window)) return;

  bool isDefault = (GetWindowStyle(window) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
  // DrawEdgePair shrinks rect, so the default frame costs one pixel before the face frame.
  if (isDefault) DrawEdgePair(dc, rect, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME);
  if (state->pushed) {
    DrawEdgePair(dc, rect, COLOR_BTNSHADOW, COLOR_BTNSHADOW);
    FillSys(dc, rect, COLOR_BTNFACE);
    // The text rectangle moves one pixel right and down, so the caption appears to sink.
    rect = {rect.left + 1, rect.top + 1, rect.right + 1, rect.bottom + 1};
  } else {
    DrawRaisedFrame(dc, rect);
    FillSys(dc, rect, COLOR_BTNFACE);
  }

  Selected font(dc, FontOrDefault(state->font));
  // Transparent, so the text does not paint the background colour AskControlColors left on the DC.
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
    // Measured from the unshrunk client: two frame pixels plus one gap give 3, and the extra
    // default frame pixel gives 4.
    int inset = isDefault ? 4 : 3;
    DrawFocusFrame(
        dc, {client.left + inset, client.top + inset, client.right - inset, client.bottom - inset},
        GetSysColor(COLOR_BTNTEXT));
  }
}

void OnPaint(Hwnd window, ButtonState* state) {
  PaintStruct paint;
  Hdc dc = BeginPaint(window, &paint);
  // EndPaint runs even when BeginPaint gave no DC.
  if (dc) DrawFace(window, state, dc);
  EndPaint(window, &paint);
  // The notification follows EndPaint, so the owner draws over the finished background fill.
  if (IsOwnerDrawn(window)) NotifyParent(window, NM_CUSTOMDRAW);
}

// The key is already upper-case here, and MnemonicKey answers upper case.
bool HasMnemonic(Hwnd button, uint32_t key) { return MnemonicKey(GetWindowText(button)) == key; }

bool IsUsableButton(Hwnd window) {
  return IsClass(window, kButtonClass) && IsWindowVisible(window) && IsWindowEnabled(window);
}

template <typename Match>
Hwnd FindButton(Hwnd parent, const Match& match) {
  // Depth-first in child order: a matching child wins before its own children are searched. An
  // unusable child's children are still searched.
  for (Hwnd child : GetChildren(parent)) {
    if (IsUsableButton(child) && match(child)) return child;
    if (Hwnd found = FindButton(child, match)) return found;
  }
  return 0;
}

LResult ButtonMessage(Hwnd window, ButtonState* state, Message message, WParam wParam,
                      LParam lParam) {
  switch (message) {
    case WM_PAINT: OnPaint(window, state); return 0;
    // Answers "erased"; all drawing happens in WM_PAINT.
    case WM_ERASEBKGND: return 1;
    case WM_SETTEXT: {
      // The default procedure stores the text before the redraw is requested.
      LResult result = DefWindowProc(window, message, wParam, lParam);
      FaceChanged(window);
      return result;
    }
    case WM_SETFONT: OnSetFont(window, state, Hfont(wParam), lParam != 0); return 0;
    case WM_GETFONT: return LResult(state->font);
    case WM_ENABLE: OnEnable(window, state, wParam != 0); return 0;
    case WM_SETFOCUS: OnFocusChanged(window, state, true); return 0;
    case WM_KILLFOCUS: OnFocusChanged(window, state, false); return 0;
    case WM_CAPTURECHANGED: OnCaptureChanged(window, state, Hwnd(lParam)); return 0;
    case WM_LBUTTONDOWN:
    // A double-click is taken as a fresh press.
    case WM_LBUTTONDBLCLK: OnLeftDown(window, state); return 0;
    case WM_MOUSEMOVE: OnMouseMove(window, state, PointFromLParam(lParam)); return 0;
    case WM_LBUTTONUP: OnLeftUp(window, state, PointFromLParam(lParam)); return 0;
    case WM_KEYDOWN:
      if (OnKeyDown(window, state, KeyFromWords(wParam, lParam))) return 0;
      return DefWindowProc(window, message, wParam, lParam);
    case WM_KEYUP:
      if (OnKeyUp(window, state, KeyFromWords(wParam, lParam))) return 0;
      return DefWindowProc(window, message, wParam, lParam);
    case BM_SETSTATE: OnSetPushed(window, state, wParam != 0); return 0;
    // Pushed and focused together give 0xC.
    case BM_GETSTATE:
      return LResult(state->pushed ? uint32_t(BST_PUSHED) : 0u) |
             LResult(state->focused ? uint32_t(BST_FOCUS) : 0u);
    case BM_SETSTYLE: OnSetStyle(window, uint32_t(wParam), lParam != 0); return 0;
    case BM_CLICK: OnClickRequest(window); return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

}  // namespace

uint32_t MnemonicKey(std::string_view gbk) {
  // Steps by whole GBK characters, so only bytes at character starts are tested for '&'.
  for (size_t i = 0; i < gbk.size(); i += CharLength(gbk, i)) {
    // An '&' as the last byte has nothing to mark and is passed over.
    if (gbk[i] != '&' || i + 1 >= gbk.size()) continue;
    unsigned char next = uint8_t(gbk[i + 1]);
    if (next == '&') {
      // Together with the loop's one-byte step, this moves past both ampersands.
      ++i;  // "&&": skip both
      continue;
    }
    // "&a" gives 'A' and "&1" gives '1'. The first single '&' decides, so "& x" gives 0.
    if (next < 0x80 && std::isalnum(next)) return uint32_t(std::toupper(next));
    return 0;
  }
  return 0;
}

Hwnd FindMnemonicButton(Hwnd window, uint32_t key) {
  if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
  // Without this check, key 0 would match every button without a mnemonic, since MnemonicKey
  // answers 0 for them.
  if (!key) return 0;
  return FindButton(GetTopLevel(window), [key](Hwnd b) { return HasMnemonic(b, key); });
}

Hwnd FindDefaultButton(Hwnd window) {
  return FindButton(GetTopLevel(window),
                    [](Hwnd b) { return (GetWindowStyle(b) & BS_TYPEMASK) == BS_DEFPUSHBUTTON; });
}

LResult ButtonProc(Hwnd window, Message message, WParam wParam, LParam lParam) {
  // The window owns the state; no starter is needed.
  return ControlState<ButtonState>::Procedure(window, message, wParam, lParam, ButtonMessage);
}

}  // namespace platform
