#pragma once
// Forms: a top-level window and its controls built from a layout table, with the keyboard
// navigation of a dialog (Tab and Shift+Tab between tab stops, Esc closes, Enter presses
// the default button, Alt+letter presses the button with that mnemonic) and events wired to
// handlers by name.
//
// Layout tables are constant data written in UTF-8 (texts, font faces); loading converts
// them to GBK, the code page of every text inside the window system, so "&A.我知道啦" in a
// table is the GBK text "&A.我知道啦" on the screen. Handlers take no arguments and return
// nothing; a table names them, and RegisterHandler binds a name to a function. An event
// whose handler name is empty or not registered does nothing.
//
// Everything here runs on the GUI thread, except FindControl, which any thread may call.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace platform {

using Handler = void (*)();

// Binds a handler name used in layout tables to a function (null removes the binding).
void RegisterHandler(std::string_view name, Handler handler);
Handler FindHandler(std::string_view name);

enum class ControlKind {
  Label,    // "Static" text; transparent or filled with its background colour
  Picture,  // "Static" picture over its background colour
  Button,   // "Button" push button
  Edit,     // "Edit" box, one line or several
  ListBox,  // "ListBox"
};

enum class Align { Left, Center, Right };

enum class TextLayout {
  Wrap,        // word-wrapped from the top
  SingleLine,  // one line, centred vertically
};

enum class Border { None, Plain, Sunken };

struct FontRow {
  std::string_view face{};  // tried before the standard chain of CJK faces
  int height = 0;           // character height in pixels; 0: the default GUI font
  int weight = 400;         // 400 normal, 700 bold
};

// One control. Its rectangle is in the client coordinates of its parent: the window, or
// the control named in `parent` (which must come later in the table, since a parent lies
// beneath its children; it is created first all the same).
struct ControlRow {
  ControlKind kind = ControlKind::Label;
  std::string_view name{};
  std::string_view parent{};  // "" for the window itself
  int left = 0, top = 0, width = 0, height = 0;
  bool visible = true;
  bool tabStop = false;
  bool enabled = true;
  std::string_view text{};
  std::optional<Color> textColor{};   // none: the system's colour for the kind
  std::optional<Color> background{};  // none: the system's colour for the kind
  FontRow font{};
  Align align = Align::Left;             // labels; edit boxes are always left-aligned
  TextLayout layout = TextLayout::Wrap;  // labels
  bool transparent = false;              // a label drawing only its text over what lies beneath
  Cursor cursor = Cursor::Arrow;
  std::string_view picture{};      // picture boxes: encoded bytes (PNG, JPEG, BMP, icon, ...)
  bool stretch = false;            // the picture fills the control; else natural size, top-left
  bool multiLine = false;          // edit boxes
  bool verticalScrollBar = false;  // edit and list boxes
  Border border = Border::None;
  // One-line edit boxes: the button Enter presses while the box has the focus, as a click
  // would (a search box searching on Enter); the focus stays in the box.
  std::string_view enterPresses{};
  // Handler names.
  std::string_view onClicked{};           // buttons; picture boxes and labels (they then take
                                          // the mouse instead of letting it through)
  std::string_view onSelectionChanged{};  // list boxes, changed by the user
  std::string_view onTextChanged{};       // edit boxes, every write and every edit
  std::string_view onRightButtonDown{};   // any control
};

enum class FormFrame {
  None,    // no border, no title bar; the window draws everything
  Dialog,  // a fixed dialog frame with title bar and close box from the desktop
};

struct FormLayout {
  std::string_view text{};  // title, or the taskbar text of a window without title bar
  int width = 0, height = 0;
  bool centred = true;  // centred on the screen when created; else at left, top
  int left = 0, top = 0;
  FormFrame frame = FormFrame::None;
  bool minimizeBox = true;
  std::optional<Color> background{};  // none: the system's dialog colour
  std::string_view icon{};            // an icon file's bytes; the largest image is used
  bool moveByBody = false;  // a press on the window's own surface drags it like a title bar
  bool escCloses = true;
  bool enterMovesFocus = false;      // Enter without a default button moves to the next tab stop
  std::string_view defaultButton{};  // name of the button Enter presses
  std::string_view initialFocus{};   // "" for the first tab stop
  std::string_view onCreated{};
  std::span<const ControlRow> controls{};  // stacking order: the first row lies on top
};

// Starting the form layer on the calling thread, which becomes the GUI thread: the run
// directory becomes the current directory, the window system starts on a display, and the
// standard control classes are registered.
enum class DisplayChoice {
  FromEnvironment,  // headless when ZEZIZIV_DISPLAY is "headless", else the real screen
  Screen,
  Headless,
};
// False when no display could be started (the reason in *error when given).
bool StartForms(DisplayChoice choice = DisplayChoice::FromEnvironment,
                std::string* error = nullptr);

// Builds the window and its controls (hidden), raises the created event, then shows the
// window and gives the focus to the initial control. owner: the window that owns it (it
// stays above the owner and is destroyed with it). When the form is loaded already, no
// second window is made: the one there is restored when minimised, else activated. 0 when
// the window cannot be made; the failure has then been reported in a message box.
Hwnd LoadForm(const FormLayout& form, Hwnd owner = 0);

// The program's message loop: runs until no loaded form is left (helper windows such as a
// tooltip window, which live as long as the process, do not count) or a quit is posted.
// Returns the quit's code, 0 when the forms ran out.
int RunFormLoop();

// The loaded window of the form, 0 when it is not loaded.
Hwnd FormWindow(const FormLayout& form);

// The control of the loaded form with that name; 0 when there is none.
Hwnd FindControl(const FormLayout& form, std::string_view name);

// Destroys the form's window and its controls; the form can be loaded again. False when it
// was not loaded. Destroying the window any other way (closing it, destroying its owner)
// unloads the form the same way.
bool DestroyForm(const FormLayout& form);

}  // namespace platform
