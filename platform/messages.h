#pragma once
// Message identities and the calls that move messages: Send (synchronous), Post (queued) and
// the message loop. One GUI thread owns every window; a call made on another thread is
// carried to the GUI thread and the caller waits until it has run there.

#include <cstddef>
#include <functional>

#include "platform/types.h"

namespace platform {

// ---- Message identities ----------------------------------------------------------------
// The control-colour range, the tooltip messages and the notification codes below are fixed
// values other code relies on; the rest are this window system's own numbering.
enum : Message {
  WM_NULL = 0x000,
  WM_CREATE = 0x001,  // lParam: const CreateStruct*; -1 result cancels the creation
  WM_DESTROY = 0x002,
  WM_MOVE = 0x003,           // lParam: new client origin in the parent's client coordinates
  WM_SIZE = 0x005,           // lParam: MakeLParam(width, height)
  WM_ACTIVATE = 0x006,       // wParam: 1 activated, 0 deactivated
  WM_SETFOCUS = 0x007,       // wParam: window that lost the focus
  WM_KILLFOCUS = 0x008,      // wParam: window that takes the focus
  WM_ENABLE = 0x00A,         // wParam: 1 enabled, 0 disabled
  WM_SETTEXT = 0x00C,        // lParam: const char* (GBK, zero-ended); returns 1
  WM_GETTEXT = 0x00D,        // wParam: buffer size, lParam: char*; returns bytes copied
  WM_GETTEXTLENGTH = 0x00E,  // returns the text length in bytes
  WM_PAINT = 0x00F,
  WM_CLOSE = 0x010,
  WM_ERASEBKGND = 0x014,  // wParam: Hdc; nonzero result: erased
  WM_SHOWWINDOW = 0x018,  // wParam: 1 shown, 0 hidden
  WM_SETCURSOR = 0x020,   // wParam: window under the pointer, LowWord(lParam): hit code
  WM_NCDESTROY = 0x082,   // the last message a window receives
  WM_NCHITTEST = 0x084,   // lParam: screen point; returns a hit code (HT...)
  WM_NCPAINT = 0x085,
  WM_NCLBUTTONDOWN = 0x0A1,  // wParam: hit code
  WM_WINDOWPOSCHANGED = 0x047,
  WM_NOTIFY = 0x04E,        // wParam: control id, lParam: NotifyHeader*
  WM_STYLECHANGED = 0x07D,  // wParam: StyleKind::Style or StyleKind::ExStyle
  WM_SETFONT = 0x030,       // wParam: Hfont, lParam: nonzero to repaint
  WM_GETFONT = 0x031,
  WM_KEYDOWN = 0x100,  // wParam: virtual key (VK_...), lParam: modifier bits (MOD_...)
  WM_KEYUP = 0x101,
  WM_CHAR = 0x102,             // wParam: one GBK character: a byte, or lead << 8 | trail
  WM_IME_COMPOSITION = 0x10F,  // wParam: 1 while a composition is in progress, 0 when it ends
  WM_COMMAND = 0x111,          // wParam: MakeWParam(id, notification code), lParam: control
  WM_TIMER = 0x113,            // wParam: timer id
  WM_CTLCOLORMSGBOX = 0x132,   // the control-colour messages: wParam Hdc, lParam control;
  WM_CTLCOLOREDIT = 0x133,     //   the result is the brush to fill the control with
  WM_CTLCOLORLISTBOX = 0x134,
  WM_CTLCOLORBTN = 0x135,
  WM_CTLCOLORDLG = 0x136,
  WM_CTLCOLORSCROLLBAR = 0x137,
  WM_CTLCOLORSTATIC = 0x138,
  WM_MOUSEMOVE = 0x200,  // wParam: MK_... bits, lParam: client point (PointFromLParam)
  WM_LBUTTONDOWN = 0x201,
  WM_LBUTTONUP = 0x202,
  WM_LBUTTONDBLCLK = 0x203,
  WM_RBUTTONDOWN = 0x204,
  WM_RBUTTONUP = 0x205,
  WM_MOUSEWHEEL = 0x20A,      // HighWord(wParam): signed delta, 120 per notch up
  WM_CAPTURECHANGED = 0x215,  // lParam: window that takes the capture (0 for none)
  WM_MOUSELEAVE = 0x2A3,
  WM_USER = 0x400,  // first identity a window class may use for its own messages
};

// Control messages of the standard window classes.
enum : Message {
  BM_GETSTATE = 0x0F2,
  BM_SETSTATE = 0x0F3,  // wParam: 1 pressed, 0 released
  BM_SETSTYLE = 0x0F4,
  BM_CLICK = 0x0F5,
  EM_GETSEL = 0x0B0,
  EM_SETSEL = 0x0B1,
  EM_REPLACESEL = 0x0C2,
  EM_LIMITTEXT = 0x0C5,
  STM_SETIMAGE = 0x172,
  STM_GETIMAGE = 0x173,
  LB_ADDSTRING = 0x180,
  LB_DELETESTRING = 0x182,
  LB_RESETCONTENT = 0x184,
  LB_SETCURSEL = 0x186,
  LB_GETCURSEL = 0x188,
  LB_GETTEXT = 0x189,
  LB_GETTEXTLEN = 0x18A,
  LB_GETCOUNT = 0x18B,
  LB_SETITEMHEIGHT = 0x1A0,
  LB_GETITEMHEIGHT = 0x1A1,
  TTM_ADDTOOLA = WM_USER + 4,
  TTM_UPDATETIPTEXTA = WM_USER + 12,
  TTM_SETMAXTIPWIDTH = WM_USER + 24,
};

// Notification codes carried in the high word of WM_COMMAND's wParam, or in NotifyHeader.
enum : int {
  BN_CLICKED = 0,
  EN_CHANGE = 0x300,
  EN_HSCROLL = 0x601,
  EN_VSCROLL = 0x602,
  LBN_SELCHANGE = 1,
  STN_CLICKED = 0,
  NM_CUSTOMDRAW = -12,
};

// What WM_NOTIFY's lParam points to.
struct NotifyHeader {
  Hwnd from = 0;
  uintptr_t idFrom = 0;
  int code = 0;
};

// Hit codes of WM_NCHITTEST.
enum : int {
  HTTRANSPARENT = -1,  // let the window beneath take the mouse
  HTNOWHERE = 0,
  HTCLIENT = 1,
  HTCAPTION = 2,  // pressing here moves the top-level window
};

// Mouse key bits in the wParam of mouse messages.
enum : WParam { MK_LBUTTON = 0x1, MK_RBUTTON = 0x2, MK_SHIFT = 0x4, MK_CONTROL = 0x8 };

// ---- Reading a message's words ---------------------------------------------------------
// A procedure reads the words on the case line of its switch and hands its handler typed
// values, so no handler picks bits out of a wParam or lParam. PointFromLParam (types.h)
// reads the point of a mouse message.

// WM_KEYDOWN and WM_KEYUP.
struct KeyStroke {
  uint32_t key = 0;        // VK_..., or the upper-case ASCII code of a letter or digit
  uint32_t modifiers = 0;  // MOD_... bits
  bool Shift() const { return modifiers & MOD_SHIFT; }
  bool Control() const { return modifiers & MOD_CONTROL; }
  bool Alt() const { return modifiers & MOD_ALT; }
};
constexpr KeyStroke KeyFromWords(WParam wParam, LParam lParam) {
  return {uint32_t(wParam), uint32_t(lParam)};
}

// Mouse messages: the buttons and keys held (MK_... bits).
constexpr uint32_t MouseKeysFromWParam(WParam wParam) { return uint32_t(wParam); }

// WM_MOUSEWHEEL: the signed delta, 120 a notch away from the user.
constexpr int WheelDeltaFromWParam(WParam wParam) { return int16_t(HighWord(wParam)); }

// WM_COMMAND: who sent it and what it tells.
struct CommandWords {
  uintptr_t id = 0;  // the control's id
  int code = 0;      // the notification code (BN_CLICKED, EN_CHANGE, ...)
  Hwnd control = 0;
};
constexpr CommandWords CommandFromWords(WParam wParam, LParam lParam) {
  return {LowWord(wParam), HighWord(wParam), Hwnd(lParam)};
}

// Messages whose wParam is an index (LB_SETCURSEL, LB_GETTEXT, ...): signed, so the -1 that
// means "none" reads as -1 and no value wraps round into a valid index.
constexpr ptrdiff_t IndexFromWParam(WParam wParam) { return ptrdiff_t(wParam); }

// Messages whose lParam carries a zero-ended text (WM_SETTEXT, EM_REPLACESEL,
// LB_ADDSTRING); a null pointer is the empty text.
inline const char* TextFromLParam(LParam lParam) {
  const char* text = reinterpret_cast<const char*>(lParam);
  return text ? text : "";
}

// ---- Sending and posting ---------------------------------------------------------------

// Calls the window's procedure and returns its result; 0 for an invalid window. From another
// thread the call is carried to the GUI thread and waits for it; a thread that was ended by
// force gets 0 at once and nothing runs.
LResult Send(Hwnd window, Message message, WParam wParam = 0, LParam lParam = 0);

// Queues the message for the window; false for an invalid window or an ended thread.
bool Post(Hwnd window, Message message, WParam wParam = 0, LParam lParam = 0);

// Calls a procedure directly, as a subclassing procedure passes messages to the one it
// replaced. A null procedure gives 0.
LResult CallWindowProc(WndProc procedure, Hwnd window, Message message, WParam wParam,
                       LParam lParam);

// Asks every running message loop to return (the outermost returns exitCode).
void PostQuit(int exitCode);

// ---- The message loop ------------------------------------------------------------------

struct Msg {
  Hwnd window = 0;
  Message message = WM_NULL;
  WParam wParam = 0;
  LParam lParam = 0;
};

// Waits for the next message for this thread's windows. Between messages it runs requests
// carried over from other threads, turns display input into mouse and key messages, fires
// timers, and when nothing else is waiting paints the windows that need it and presents
// the changed areas. False when a quit was posted or no window is left.
bool GetMessage(Msg& out);

// Hands a message from GetMessage to its window's procedure.
LResult DispatchMessage(const Msg& msg);

// GetMessage and DispatchMessage until no window is left or a quit was posted; returns the
// quit's exit code, 0 when the windows ran out.
int RunMessageLoop();

// A nested loop for modal windows (message box, popup menu): runs until done() is true, a
// quit was posted (which stays posted for the outer loop) or no window is left. Requests
// from other threads keep running inside it.
void RunModalLoop(const std::function<bool()>& done);

// Runs everything that is ready without waiting: cross-thread requests, queued and posted
// messages, due timers, paint and presenting. Returns when nothing is left to do. Tests
// and the headless display use it as their pump.
void RunUntilIdle();

// Runs messages (waiting for work when there is none, a few milliseconds at a time) until
// done() is true or timeoutMs of real time have passed; returns done(). For tests that wait
// on other threads, whose conditions may change without waking the loop.
bool RunUntil(const std::function<bool()>& done, unsigned timeoutMs);

}  // namespace platform
