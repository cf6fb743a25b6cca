#pragma once
// The list box ("ListBox"): texts in the order they were added (never sorted), at most one
// selected. The user selects with the left button (pressing and dragging), Up, Down, Page
// Up, Page Down, Home and End; each change the user makes sends WM_COMMAND with
// LBN_SELCHANGE to the parent, while changes made by the program (LB_SETCURSEL,
// LB_RESETCONTENT, LB_DELETESTRING) send nothing. The wheel and the vertical scroll bar
// (WS_VSCROLL, shown when the entries do not fit) scroll without selecting.
//
// The right button never changes the selection: WM_RBUTTONDOWN is passed on to the parent
// as WM_RBUTTONDOWN with the point in the parent's client coordinates, so the parent can
// pop up a menu for the entry that is selected.
//
// An entry is one font line plus one pixel high unless LB_SETITEMHEIGHT says otherwise.
// Colours come from the parent through WM_CTLCOLORLISTBOX; the selected entry is drawn in
// the highlight colours.
//
// Messages: LB_ADDSTRING (lParam: const char*, returns the index), LB_DELETESTRING,
// LB_RESETCONTENT, LB_GETCOUNT, LB_GETTEXT (wParam index, lParam buffer of LB_GETTEXTLEN + 1
// bytes; LB_ERR outside the list, with "" written), LB_GETTEXTLEN, LB_GETCURSEL (LB_ERR = -1
// for none), LB_SETCURSEL (-1 clears), LB_SETITEMHEIGHT (lParam), LB_GETITEMHEIGHT,
// LB_GETTOPINDEX, LB_SETTOPINDEX.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace platform {

inline constexpr std::string_view kListBoxClass = "ListBox";

enum : uint32_t {
  LBS_NOTIFY = 0x1,  // accepted for compatibility; selection changes are always reported
  LBS_NOINTEGRALHEIGHT = 0x100,
};

enum : Message { LB_GETTOPINDEX = 0x18E, LB_SETTOPINDEX = 0x197 };

enum : LResult { LB_ERR = -1 };

// The text of the entry at the index; "" outside the list (-1 included). Any thread.
std::string ListBoxText(Hwnd listBox, int index);

// Registered by RegisterStandardControls.
LResult ListBoxProc(Hwnd window, Message message, WParam wParam, LParam lParam);

}  // namespace platform
