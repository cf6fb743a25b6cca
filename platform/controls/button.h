#pragma once
// The push button ("Button"). It takes the focus and the mouse capture on a left press,
// shows itself pressed while the pointer stays over it, and sends WM_COMMAND with BN_CLICKED
// to its parent when the button is released over it. Space does the same from the keyboard;
// Enter clicks at once. The pressed look is set through BM_SETSTATE sent to the button
// itself, inside the processing of the press and of the release, so a procedure that
// subclasses the button sees BM_SETSTATE(1) within WM_LBUTTONDOWN and BM_SETSTATE(0) within
// WM_LBUTTONUP (before the click notification).
//
// The face is the classic raised box in system colours, with the text centred on one line
// ("&A" underlines A). With BS_OWNERDRAW the button draws no face: it fills its background
// with the brush its parent gives for WM_CTLCOLORBTN (none for the null brush) and sends
// WM_NOTIFY with NM_CUSTOMDRAW to its parent whenever the face should be drawn again.

#include <cstdint>
#include <string_view>

#include "platform/types.h"

namespace platform {

inline constexpr std::string_view kButtonClass = "Button";

// Button kinds in the low bits of the style.
enum : uint32_t {
  BS_PUSHBUTTON = 0x0,
  BS_DEFPUSHBUTTON = 0x1,  // the window's default button: a dark frame; Enter presses it
  BS_OWNERDRAW = 0xB,
  BS_TYPEMASK = 0xF,
};

// Bits of BM_GETSTATE's result.
enum : uint32_t { BST_PUSHED = 0x4, BST_FOCUS = 0x8 };

// The virtual key of a text's mnemonic ("&A.我知道啦" gives 'A'); 0 when it has none.
// "&&" is a literal ampersand.
uint32_t MnemonicKey(std::string_view gbk);

// A visible, enabled button in the top-level window holding `window` whose mnemonic is the
// key (letters compared without case); 0 when there is none.
Hwnd FindMnemonicButton(Hwnd window, uint32_t key);

// The first visible, enabled BS_DEFPUSHBUTTON button in the top-level window holding
// `window`; 0 when there is none.
Hwnd FindDefaultButton(Hwnd window);

// Registered by RegisterStandardControls.
LResult ButtonProc(Hwnd window, Message message, WParam wParam, LParam lParam);

}  // namespace platform
