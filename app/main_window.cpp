#include "app/main_window.h"

namespace app {

// The layouts are filled in with the main window; until then both are empty.
const platform::FormLayout& MainWindowLayout() {
  static const platform::FormLayout layout{};
  return layout;
}

const platform::FormLayout& AboutWindowLayout() {
  static const platform::FormLayout layout{};
  return layout;
}

platform::Hwnd MainControl(std::string_view name) {
  return platform::FindControl(MainWindowLayout(), name);
}

}  // namespace app
