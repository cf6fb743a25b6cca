#pragma once
// The two windows of the program as layout tables for the form layer.

#include <string>
#include <string_view>

#include "platform/form.h"

namespace app {

const platform::FormLayout& MainWindowLayout();   // mainWindow
const platform::FormLayout& AboutWindowLayout();  // aboutWindow

// A control of the loaded main window by its name ("resultList", "keywordEdit", ...);
// 0 when the window or the control does not exist. Any thread may call it.
platform::Hwnd MainControl(std::string_view name);

// A control of the loaded about window by its name; 0 when there is none.
platform::Hwnd AboutControl(std::string_view name);

// Opens aboutWindow owned by the main window, not modal. When it is open already no second
// one is made: a minimised one is restored, else it is activated. 0 when it cannot be made.
platform::Hwnd OpenAboutWindow();

// The four lines of the about text (UTF-8), with the contact handle and the domain of the
// maker's site as the addresses give it.
std::string AboutText();

// An icon file holding only the image of that size with the most colours, taken out of a
// whole icon file; "" when the file has no such image or is damaged.
std::string IconImageOfSize(std::string_view iconFile, int size);

}  // namespace app
