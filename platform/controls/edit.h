#pragma once
// The edit box ("Edit"), one line or, with ES_MULTILINE, several lines wrapped at the right
// edge with an optional vertical scroll bar (WS_VSCROLL).
//
// The text is GBK and is kept by the control. The caret and both ends of the selection are
// always at character starts: no key, click, paste or length limit splits a two-byte
// character. Keys: Left/Right (Ctrl: by word), Up/Down (lines; in one line the same as
// Left/Right), Home/End (Ctrl: whole text), Page Up/Down, Shift extends the selection,
// Backspace, Delete, Ctrl+A, Ctrl+C, Ctrl+X, Ctrl+V (also Ctrl+Insert, Shift+Delete,
// Shift+Insert) with the system clipboard, Enter in several lines. Typed and input-method
// text arrives as WM_CHAR characters in GBK. The selection is hidden while the box has no
// focus unless ES_NOHIDESEL. Keys the box does not use (Tab, Esc, Enter in one line) go on
// to the default procedure.
//
// Every write of the text by the program (WM_SETTEXT, EM_REPLACESEL) sends WM_COMMAND with
// EN_CHANGE to the parent, also when the new text equals the old; every change by the user
// sends it too. A hidden box reports the same way. Colours come from the parent through
// WM_CTLCOLOREDIT (WM_CTLCOLORSTATIC when read-only or disabled). WS_BORDER draws a plain
// frame, WS_EX_CLIENTEDGE a sunken one; neither: no border.
//
// Messages besides text and font: EM_GETSEL (wParam, lParam: optional uint32_t* start and
// end; the result packs both), EM_SETSEL (wParam start, lParam end; 0, -1 selects all; a
// start of -1 removes the selection), EM_REPLACESEL (lParam const char*), EM_LIMITTEXT
// (wParam bytes, 0 for no limit), EM_SETREADONLY, EM_GETLINECOUNT,
// EM_GETFIRSTVISIBLELINE.

#include <cstdint>
#include <string_view>

#include "platform/types.h"

namespace platform {

inline constexpr std::string_view kEditClass = "Edit";

enum : uint32_t {
  ES_LEFT = 0x0,
  ES_MULTILINE = 0x4,
  ES_AUTOVSCROLL = 0x40,
  ES_AUTOHSCROLL = 0x80,
  ES_NOHIDESEL = 0x100,
  ES_READONLY = 0x800,
  ES_WANTRETURN = 0x1000,
};

enum : Message {
  EM_GETLINECOUNT = 0x0BA,
  EM_GETFIRSTVISIBLELINE = 0x0CE,
  EM_SETREADONLY = 0x0CF,
};

// Registered by RegisterStandardControls.
LResult EditProc(Hwnd window, Message message, WParam wParam, LParam lParam);

}  // namespace platform
