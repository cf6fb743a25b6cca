#pragma once
// The popup menu: a list of commands and separators shown as a topmost popup window with its
// top-left corner at a screen point (moved in when it would leave the screen). The item under
// the pointer is highlighted; releasing either mouse button on an item, or Enter on the
// highlighted one, chooses it; Up and Down move the highlight past separators. Esc, or a
// press of either button outside the menu, closes it without a choice; such a press and its
// release are the menu's, so a click that only dismisses it does nothing beneath.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace platform {

struct MenuItem {
  uintptr_t command = 0;  // never 0 for a command
  std::string caption;    // GBK; "&x" underlines x
  bool separator = false;

  static MenuItem Command(uintptr_t command, std::string_view caption) {
    return {command, std::string(caption), false};
  }
  static MenuItem Separator() { return {0, {}, true}; }
};

// Shows the menu and runs a nested message loop until it closes; returns the chosen command,
// 0 when it was closed without a choice. The caller runs the command afterwards, on the GUI
// thread, once the menu is gone. The menu is owned by `owner` (closed with it). Returns 0 at
// once when called off the GUI thread, while another popup menu is open, or for a menu
// without commands.
uintptr_t TrackPopupMenu(const std::vector<MenuItem>& items, Point screenTopLeft, Hwnd owner);

// Registered by RegisterStandardControls.
inline constexpr std::string_view kPopupMenuClass = "PopupMenu";
LResult PopupMenuProc(Hwnd window, Message message, WParam wParam, LParam lParam);

}  // namespace platform
