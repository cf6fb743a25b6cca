#pragma once
// The two popup menus of the main window. Neither is shown as a menu bar; each pops up at
// the pointer and runs the chosen command on the GUI thread once it has closed.

#include <span>
#include <string_view>

namespace app {

struct MenuEntry {
  std::string_view caption;  // UTF-8, exactly as shown (leading and trailing spaces kept)
  void (*command)();         // null for a separator
};

struct Menu {
  std::string_view caption;  // the top-level menu's name; never shown
  std::span<const MenuEntry> entries;
};

const Menu& SystemMenu();     // "系统", popped up by menuButton
const Menu& OperationMenu();  // "操作", popped up by the right button on resultList

// Shows the menu with its top-left corner 3 pixels right of and below the pointer, owned by
// the main window, and runs the chosen entry's command; closing it without a choice runs
// nothing.
void PopUpAtPointer(const Menu& menu);

}  // namespace app
