#pragma once
// Opening an address (a GBK text) in the user's web browser through the desktop's opener
// (xdg-open).
//
// The addresses come from pages of an outside service, so only plain http and https
// addresses are handed on: the opener is given the address as its one argument, started
// directly (never through a shell), and not waited for. Anything else opens nothing, and
// nothing is reported either way.

#include <string>
#include <string_view>

namespace platform {

// The environment variable that names another opener program (looked up in PATH like a
// command name) in place of xdg-open, e.g. a recorder in tests.
inline constexpr const char* kOpenerVariable = "ZEZIZIV_OPENER";

// True for an address the browser may be asked to open: the scheme "http" or "https" in any
// letter case followed by "://" and at least one more byte, and no byte below 0x21 (control
// characters and spaces) and no DEL anywhere.
bool IsOpenableAddress(std::string_view address);

// The address as the browser gets it: the GBK text converted to UTF-8 (an invalid sequence
// becomes U+FFFD), and every byte outside printable ASCII (and the space) written as "%"
// and two uppercase hexadecimal digits. Browsers read addresses as UTF-8, and no Linux
// browser reads GBK; an address of printable ASCII (escapes included) stays as it is.
std::string BrowserAddress(std::string_view address);

// Starts the opener with BrowserAddress of the address when IsOpenableAddress holds; returns
// at once. Openers that have finished are reaped on each call, so at most the ones still
// running and those that ended since the last call are left as children.
void OpenUrl(std::string_view address);

// Openers started and not yet reaped.
int PendingOpeners();

// Waits until every opener started so far has ended and been reaped, at most deadlineMs;
// false when some are still running then. For tests and for an orderly end.
bool WaitForOpeners(int deadlineMs);

}  // namespace platform
