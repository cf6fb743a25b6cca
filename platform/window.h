#pragma once
// Windows: classes, creation and destruction, the tree of children, text, geometry,
// visibility, enabling, styles, properties, procedures, focus, mouse capture, leave tracking
// and timers. Every call validates its handle: a bad handle does nothing and gives 0/false.
// From a thread other than the GUI thread each call is carried to the GUI thread (see
// messages.h).

#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace platform {

// ---- Styles ----------------------------------------------------------------------------
// The low 16 bits of a style belong to the window's class (button kinds, static options);
// the high 16 bits are the window system's.
enum : uint32_t {
  WS_POPUP = 0x80000000u,  // a top-level window without a frame (menus, tooltips)
  WS_CHILD = 0x40000000u,
  WS_MINIMIZE = 0x20000000u,
  WS_VISIBLE = 0x10000000u,
  WS_DISABLED = 0x08000000u,
  WS_CLIPSIBLINGS = 0x04000000u,  // siblings above this window are cut out of its drawing
  WS_CLIPCHILDREN = 0x02000000u,  // visible children are cut out of this window's drawing
  WS_CAPTION = 0x00C00000u,       // a top-level window with a title bar (dialog frame)
  WS_BORDER = 0x00800000u,
  WS_VSCROLL = 0x00200000u,  // a vertical scroll bar, drawn by the control inside its area
  WS_SYSMENU = 0x00080000u,
  WS_THICKFRAME = 0x00040000u,
  WS_MINIMIZEBOX = 0x00020000u,
  WS_TABSTOP = 0x00010000u,
};

enum : uint32_t {
  WS_EX_TOPMOST = 0x00000008u,
  WS_EX_TRANSPARENT = 0x00000020u,  // painted after the siblings beneath; lets hits through
  WS_EX_TOOLWINDOW = 0x00000080u,   // not shown in the taskbar
  WS_EX_CLIENTEDGE = 0x00000200u,   // sunken border, drawn by the control itself
  WS_EX_APPWINDOW = 0x00040000u,
  WS_EX_NOACTIVATE = 0x08000000u,  // showing or clicking it does not activate it
};

// Class styles.
enum : uint32_t { CS_VREDRAW = 0x1, CS_HREDRAW = 0x2, CS_DBLCLKS = 0x8 };

// ---- Classes ---------------------------------------------------------------------------

struct WindowClass {
  std::string name;  // matched case-insensitively, as class names are
  WndProc procedure = nullptr;
  uint32_t style = 0;  // CS_...
  Cursor cursor = Cursor::Arrow;
  // Brush handle, or a system colour index + 1 (COLOR_BTNFACE + 1 is the dialog face);
  // 0 leaves the background unerased.
  Hbrush background = 0;
};

// False when the name is empty, the procedure missing, or the class already registered.
bool RegisterClass(const WindowClass& windowClass);
bool IsClassRegistered(std::string_view name);

// ---- Creation and destruction ----------------------------------------------------------

// What WM_CREATE's lParam points to.
struct CreateStruct {
  const void* createParam = nullptr;
  Hwnd parent = 0;
  uintptr_t id = 0;
  int x = 0, y = 0, width = 0, height = 0;
  uint32_t style = 0, exStyle = 0;
  const char* text = "";  // GBK, zero-ended
  const char* className = "";
};

// Creates a window of a registered class. With WS_CHILD, parent is the parent window and the
// rectangle is in its client coordinates; the new child goes to the bottom of its siblings'
// z-order (so stacking follows creation order). Without WS_CHILD the window is top-level,
// the rectangle is in screen coordinates and parent, when given, is its owner. id is the
// control id carried in WM_COMMAND. Sends WM_CREATE (a -1 result destroys the window again
// and gives 0), then shows the window when WS_VISIBLE was given. 0 when anything is wrong.
Hwnd CreateWindow(uint32_t exStyle, std::string_view className, std::string_view text,
                  uint32_t style, int x, int y, int width, int height, Hwnd parent,
                  uintptr_t id = 0, const void* createParam = nullptr);

// Destroys the window: first the top-level windows it owns, then WM_DESTROY to the window
// and to each descendant (parents before children), then WM_NCDESTROY to each (children
// before parents), and the handles become invalid. A handler may destroy its own window.
bool DestroyWindow(Hwnd window);

bool IsWindow(Hwnd window);

// ---- The tree --------------------------------------------------------------------------

Hwnd GetParent(Hwnd window);    // 0 for a top-level window
Hwnd GetOwner(Hwnd window);     // 0 for a child or an unowned top-level window
Hwnd GetTopLevel(Hwnd window);  // the top-level window holding it (itself when top-level)
// Children in z-order, topmost first.
std::vector<Hwnd> GetChildren(Hwnd window);
// Every top-level window, topmost first.
std::vector<Hwnd> GetTopLevelWindows();
bool IsChild(Hwnd parent, Hwnd window);  // window is a descendant of parent
uintptr_t GetWindowId(Hwnd window);
std::string GetClassName(Hwnd window);

// ---- Text ------------------------------------------------------------------------------

// Through WM_SETTEXT and WM_GETTEXT, so a class may keep its text its own way.
bool SetWindowText(Hwnd window, std::string_view gbk);
std::string GetWindowText(Hwnd window);

// ---- Geometry --------------------------------------------------------------------------

Rect GetWindowRect(Hwnd window);  // in screen coordinates
Rect GetClientRect(Hwnd window);  // (0, 0, width, height): windows have no frame of ours
Point ScreenToClient(Hwnd window, Point screen);
Point ClientToScreen(Hwnd window, Point client);
// Topmost visible, enabled window at a screen point (children included), honouring
// WS_EX_TRANSPARENT and HTTRANSPARENT; 0 for none.
Hwnd WindowFromPoint(Point screen);

enum : uint32_t {
  SWP_NOSIZE = 0x1,
  SWP_NOMOVE = 0x2,
  SWP_NOZORDER = 0x4,
  SWP_NOREDRAW = 0x8,
  SWP_NOACTIVATE = 0x10,
  SWP_SHOWWINDOW = 0x40,
  SWP_HIDEWINDOW = 0x80,
};
// Values for SetWindowPos's insertAfter.
constexpr Hwnd HWND_TOP = 0;
constexpr Hwnd HWND_BOTTOM = 1;  // never a real handle: real handles start higher
constexpr Hwnd HWND_TOPMOST = 2;
constexpr Hwnd HWND_NOTOPMOST = 3;

// Moves, sizes and restacks (insertAfter: HWND_TOP, HWND_BOTTOM or a sibling to go below).
// Without SWP_NOREDRAW the uncovered parts of the parent and the window itself are
// invalidated. Sends WM_MOVE/WM_SIZE/WM_WINDOWPOSCHANGED for what changed.
bool SetWindowPos(Hwnd window, Hwnd insertAfter, int x, int y, int width, int height,
                  uint32_t flags);
bool MoveWindow(Hwnd window, int x, int y, int width, int height, bool repaint = true);

// ---- Visibility, enabling, styles --------------------------------------------------------

enum class Show { Hide, Show, ShowNoActivate, Minimize, Restore };
// Returns whether the window was visible before.
bool ShowWindow(Hwnd window, Show how);
bool IsWindowVisible(Hwnd window);  // the window and all its ancestors have WS_VISIBLE
bool IsIconic(Hwnd window);

// Sends WM_ENABLE when the state changes; returns whether the window was disabled before.
// A disabled window loses the focus and takes no mouse or key input.
bool EnableWindow(Hwnd window, bool enable);
bool IsWindowEnabled(Hwnd window);

uint32_t GetWindowStyle(Hwnd window);
uint32_t GetWindowExStyle(Hwnd window);
// Write the style words and return the previous value; WM_STYLECHANGED follows. Visibility
// and enabling through these words do not repaint (as with the style word elsewhere).
uint32_t SetWindowStyle(Hwnd window, uint32_t style);
uint32_t SetWindowExStyle(Hwnd window, uint32_t exStyle);
enum class StyleKind : WParam { Style = 0, ExStyle = 1 };

// ---- Procedures, properties, per-window data -----------------------------------------------

// Replaces the window's procedure; returns the previous one (null for a bad handle or a
// null procedure, which is refused).
WndProc SetWindowProc(Hwnd window, WndProc procedure);
WndProc GetWindowProc(Hwnd window);

// The default behaviour of every message a procedure does not handle itself: text, erase
// with the class brush, WM_CLOSE destroys, WM_NCLBUTTONDOWN with HTCAPTION moves the
// top-level window with the mouse until the left button is released, the class cursor on
// WM_SETCURSOR, control colours from the system colours.
LResult DefWindowProc(Hwnd window, Message message, WParam wParam, LParam lParam);

// Named properties holding one machine word; a missing property reads 0. Keys are compared
// byte for byte.
bool SetProp(Hwnd window, std::string_view key, uintptr_t value);
uintptr_t GetProp(Hwnd window, std::string_view key);
uintptr_t RemoveProp(Hwnd window, std::string_view key);

// One word for the class's own use (a control's state object); read 0 until set.
uintptr_t SetWindowUserData(Hwnd window, uintptr_t value);
uintptr_t GetWindowUserData(Hwnd window);

// ---- Activation, focus, capture, leave tracking -------------------------------------------

Hwnd SetActiveWindow(Hwnd topLevel);
Hwnd GetActiveWindow();
// Sends WM_KILLFOCUS to the old focus and WM_SETFOCUS to the new one; returns the old one.
// 0 takes the focus away. A hidden or disabled window does not take the focus.
Hwnd SetFocus(Hwnd window);
Hwnd GetFocus();

// Mouse messages go to the capture window wherever the pointer is.
Hwnd SetCapture(Hwnd window);
bool ReleaseCapture();  // WM_CAPTURECHANGED to the window that had it
Hwnd GetCapture();

enum : uint32_t { TME_LEAVE = 0x2, TME_CANCEL = 0x80000000u };
// One-shot: after the request, WM_MOUSELEAVE is posted once when the pointer is no longer
// over the window (at once when it is not over it now).
bool TrackMouseEvent(Hwnd window, uint32_t flags);

Point GetCursorPos();  // last known pointer position, in screen coordinates

// ---- Timers ----------------------------------------------------------------------------

// Posts WM_TIMER with the id every interval milliseconds until killed; a second SetTimer with
// the same window and id restarts it.
bool SetTimer(Hwnd window, uintptr_t id, unsigned intervalMs);
bool KillTimer(Hwnd window, uintptr_t id);

}  // namespace platform
