#pragma once
// The tooltip window ("tooltips_class32"): one top-level popup that shows the text of the
// tool under the mouse pointer once the pointer has rested over it for kInitialDelayMs, and
// hides it when the pointer leaves the tool, a mouse button is pressed or kAutoPopMs have
// passed. A tool added with TTF_SUBCLASS is watched by a procedure put in front of the tool
// window's own, so the tool needs no help from its owner; that procedure passes every
// message on unchanged. A window is watched for one tooltip window at a time: the one that
// added it last.
//
// Messages (wParam 0, lParam a ToolInfo*; results 1 for success, 0 otherwise):
//   TTM_ADDTOOLA        adds the tool (window, id), or replaces it when it exists
//   TTM_UPDATETIPTEXTA  new text for the tool (window, id)
//   TTM_SETMAXTIPWIDTH  lParam the width in pixels at which tips wrap (-1: one line per
//                       line break); returns the previous width
//   TTM_DELTOOLA; TTM_GETTEXTA (wParam the size of the buffer the record's text points to;
//   the text is copied there, cut to whole characters); TTM_GETTOOLCOUNT (wParam and lParam
//   0); TTM_POP (hide now).
// The window keeps its own copy of every text.

#include <cstdint>
#include <string_view>

#include "platform/messages.h"
#include "platform/types.h"

namespace platform {

inline constexpr std::string_view kTooltipClass = "tooltips_class32";

inline constexpr unsigned kInitialDelayMs = 500;
inline constexpr unsigned kAutoPopMs = 5000;

enum : uint32_t {
  TTF_CENTERTIP = 0x2,  // centred below the tool instead of below the pointer
  TTF_SUBCLASS = 0x10,  // watch the tool window's mouse messages
};

// The tool-info record. Its size field holds kToolInfoSize, the size the record has on the
// platform the callers were written for; on a 64-bit build the record itself is larger
// because of the text pointer, so the field only identifies the form.
struct ToolInfo {
  uint32_t size = 0;
  uint32_t flags = 0;
  Hwnd window = 0;   // the tool window
  uintptr_t id = 0;  // tells several tools of one window apart
  Rect rect;         // the tool's area in the window's client coordinates
  uintptr_t instance = 0;
  char* text = nullptr;  // GBK, zero-ended; null for none
  LParam lParam = 0;
};
inline constexpr uint32_t kToolInfoSize = 44;

// Our own messages of the tooltip class, beside the three fixed ones in messages.h.
enum : Message {
  TTM_DELTOOLA = WM_USER + 0x60,
  TTM_GETTEXTA = WM_USER + 0x61,
  TTM_GETTOOLCOUNT = WM_USER + 0x62,
  TTM_POP = WM_USER + 0x63,
};

// Registered by RegisterStandardControls.
LResult TooltipProc(Hwnd window, Message message, WParam wParam, LParam lParam);

}  // namespace platform
