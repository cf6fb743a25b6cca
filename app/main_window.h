#pragma once
// The two windows of the program as layout tables for the form layer.

#include <string_view>

#include "platform/form.h"

namespace app {

const platform::FormLayout& MainWindowLayout();   // mainWindow
const platform::FormLayout& AboutWindowLayout();  // aboutWindow

// A control of the loaded main window by its name ("resultList", "keywordEdit", ...);
// 0 when the window or the control does not exist. Any thread may call it.
platform::Hwnd MainControl(std::string_view name);

}  // namespace app
