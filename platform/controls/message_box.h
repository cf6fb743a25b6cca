#pragma once
// The message box: a dialog-framed window centred on the screen with the caption as its
// title, the text, and one OK button; no icon. It is modal to the whole program: while it
// is open every other top-level window is disabled, so they take no input, and it runs its
// own nested message loop. Enter, Space, Esc, the OK button and the close box close it.

#include <string_view>

#include "platform/types.h"

namespace platform {

inline constexpr std::string_view kMessageBoxClass = "MessageBox";
// "确定" in GBK.
inline constexpr std::string_view kMessageBoxOkText = "\xC8\xB7\xB6\xA8";

enum : int { IDOK = 1 };

// Shows the box and returns IDOK once it is closed; 0 when it cannot be shown (off the GUI
// thread, or no window can be made). Windows that were disabled before stay disabled after.
int ShowMessageBox(std::string_view gbkText, std::string_view gbkCaption);

// Registered by RegisterStandardControls.
LResult MessageBoxProc(Hwnd window, Message message, WParam wParam, LParam lParam);

}  // namespace platform
