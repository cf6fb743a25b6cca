// Forms built from layout tables: the registry of loaded forms and handler names, the
// colours and commands of form controls, a dialog's keys, the two window procedures (the
// form's and the one laid over each control) and building a form from its table.
//
// Sections:
//   Registry, colours and commands
//   Keyboard navigation
//   Window procedures
//   Building
//   Public calls

#include "platform/form.h"

#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

#include "core/encoding.h"
#include "platform/controls/button.h"
#include "platform/controls/edit.h"
#include "platform/controls/list_box.h"
#include "platform/controls/message_box.h"
#include "platform/controls/static_control.h"
#include "platform/decode/decode.h"
#include "platform/gdi.h"
#include "platform/internal.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/window.h"

namespace platform {
namespace {

// ---- Registry, colours and commands ---------------------------------------------------------

constexpr std::string_view kFormClass = "ZezizivForm";

struct FormControl {
  const ControlRow* row = nullptr;
  Hwnd window = 0;
  WndProc saved = nullptr;
  bool parentOfControls = false;  // answers for its children like the form window does
};

struct FormState {
  const FormLayout* layout = nullptr;
  Hwnd window = 0;
  std::vector<FormControl> controls;  // in table order
};

// The registry of loaded forms and handler names. Changed on the GUI thread only; the lock
// is for FindControl and FindHandler from other threads.
struct Registry {
  std::mutex mutex;
  bool loopRunning = false;  // RunFormLoop is running: the last form to go ends it
  std::vector<std::unique_ptr<FormState>> forms;
  std::map<std::string, Handler, std::less<>> handlers;
};

Registry& Forms() {
  static auto* registry = new Registry;  // outlives every window; never torn down
  return *registry;
}

FormState* FormOfLayout(const FormLayout& layout) {
  for (auto& form : Forms().forms) {
    if (form->layout == &layout) return form.get();
  }
  return nullptr;
}

FormState* FormOfWindow(Hwnd window) {
  for (auto& form : Forms().forms) {
    if (form->window == window) return form.get();
  }
  return nullptr;
}

// The control and its form; nulls for a window that is no form control.
std::pair<FormState*, FormControl*> ControlOfWindow(Hwnd window) {
  for (auto& form : Forms().forms) {
    for (FormControl& control : form->controls) {
      if (control.window == window) return {form.get(), &control};
    }
  }
  return {nullptr, nullptr};
}

// Calls the handler bound to the name. Nothing may be touched after it: a handler can
// destroy the form, its window and the registry entry we came from.
void Raise(std::string_view handlerName) {
  if (handlerName.empty()) return;
  if (Handler handler = FindHandler(handlerName)) handler();
}

std::string Gbk(std::string_view utf8) { return core::Utf8ToGbk(utf8); }

// Drawing objects live until the process ends and are shared between forms: there are only
// as many as the tables have distinct colours and fonts.
Hbrush BrushOf(Color color) {
  static auto* brushes = new std::map<Color, Hbrush>;
  Hbrush& brush = (*brushes)[color];
  if (brush == 0) brush = CreateSolidBrush(color);
  return brush;
}

Hfont FontOf(const FontRow& row) {
  static auto* fonts = new std::map<std::tuple<std::string, int, int>, Hfont>;
  const std::string face = Gbk(row.face);
  Hfont& font = (*fonts)[{face, row.height, row.weight}];
  if (font == 0) font = CreateFont(FontSpec{face, -row.height, row.weight, 134});
  return font;
}

bool IsControlColor(Message message) {
  return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC;
}

// The colours of a form control, answered to its WM_CTLCOLOR... message. Colours the table
// leaves open are the system's, as the default procedure gives them.
LResult ControlColors(Hwnd answering, Message message, Hdc dc, Hwnd control) {
  const auto [form, state] = ControlOfWindow(control);
  if (state == nullptr) return DefWindowProc(answering, message, WParam(dc), LParam(control));
  const ControlRow& row = *state->row;
  LResult brush = 0;
  if (row.transparent) {
    SetBkMode(dc, BkMode::Transparent);
    brush = LResult(GetStockObject(StockObject::NullBrush));
  } else if (row.background) {
    SetBkColor(dc, *row.background);
    SetBkMode(dc, BkMode::Opaque);
    brush = LResult(BrushOf(*row.background));
  } else {
    brush = DefWindowProc(answering, message, WParam(dc), LParam(control));
  }
  if (row.textColor) SetTextColor(dc, *row.textColor);
  return brush;
}

// A command from a control: its event by kind and notification code.
void ControlCommand(const CommandWords& command) {
  const auto [form, state] = ControlOfWindow(command.control);
  if (state == nullptr) return;
  const ControlRow& row = *state->row;
  const int code = command.code;
  switch (row.kind) {
    case ControlKind::Button:
    case ControlKind::Label:
    case ControlKind::Picture:
      if (code == 0) Raise(row.onClicked);  // BN_CLICKED, STN_CLICKED
      break;
    case ControlKind::Edit:
      if (code == EN_CHANGE) Raise(row.onTextChanged);
      break;
    case ControlKind::ListBox:
      if (code == LBN_SELCHANGE) Raise(row.onSelectionChanged);
      break;
  }
}

// ---- Keyboard navigation -------------------------------------------------------------------

bool CanTakeFocus(Hwnd window) { return IsWindowVisible(window) && IsWindowEnabled(window); }

// The tab stops that can take the focus now, in table order.
std::vector<Hwnd> TabStops(const FormState& form) {
  std::vector<Hwnd> stops;
  for (const FormControl& control : form.controls) {
    if (control.row->tabStop && CanTakeFocus(control.window)) stops.push_back(control.window);
  }
  return stops;
}

void MoveFocus(const FormState& form, bool backwards) {
  const std::vector<Hwnd> stops = TabStops(form);
  if (stops.empty()) return;
  const Hwnd focus = GetFocus();
  size_t at = stops.size();
  for (size_t i = 0; i < stops.size(); ++i) {
    if (stops[i] == focus || IsChild(stops[i], focus)) at = i;
  }
  size_t next;
  if (at == stops.size()) {
    next = backwards ? stops.size() - 1 : 0;
  } else {
    next = backwards ? (at + stops.size() - 1) % stops.size() : (at + 1) % stops.size();
  }
  SetFocus(stops[next]);
}

const FormControl* ButtonNamed(const FormState& form, std::string_view name) {
  if (name.empty()) return nullptr;
  for (const FormControl& control : form.controls) {
    if (control.row->name == name && control.row->kind == ControlKind::Button) return &control;
  }
  return nullptr;
}

// Reports a click of the button to its parent, as a click with the mouse would; the focus
// stays where it is (Enter in an edit box searches and leaves the caret there).
void PressButton(Hwnd button) {
  const Hwnd parent = GetParent(button);
  Send(parent, WM_COMMAND, MakeWParam(int(GetWindowId(button)), BN_CLICKED), LParam(button));
}

// Dialog keys, looked at before the focused control gets them. True when used up.
//
// | key              | condition                                   | effect                   |
// |------------------|---------------------------------------------|--------------------------|
// | any of these     | an input method is composing                | left to the control      |
// | Tab / Shift+Tab  |                                             | next / previous tab stop |
// | Esc              | the form closes by Esc                      | close the window         |
// | Enter            | the focus is on a button, or a multi-line   | left to the control      |
// |                  | edit box                                    |                          |
// | Enter            | a one-line edit box naming a button to      | press it when it can be  |
// |                  | press                                       | pressed                  |
// | Enter            | a default button that can be pressed        | press it                 |
// | Enter            | no such button, Enter moves the focus       | next tab stop            |
// | Alt+letter/digit | a button whose text has that mnemonic       | press it                 |
bool DialogKey(Hwnd form, Hwnd focus, WParam key, LParam modifiers) {
  FormState* state = FormOfWindow(form);
  if (state == nullptr || IsComposing()) return false;
  const bool alt = modifiers & MOD_ALT, control = modifiers & MOD_CONTROL;
  const ControlRow* focusRow = nullptr;
  if (auto [f, c] = ControlOfWindow(focus); c != nullptr) focusRow = c->row;

  if (key == VK_TAB && !alt && !control) {
    MoveFocus(*state, modifiers & MOD_SHIFT);
    return true;
  }
  if (key == VK_ESCAPE && !alt && !control) {
    if (!state->layout->escCloses) return false;
    Post(form, WM_CLOSE);
    return true;
  }
  if (key == VK_RETURN && !alt && !control) {
    if (focusRow != nullptr && (focusRow->kind == ControlKind::Button ||
                                (focusRow->kind == ControlKind::Edit && focusRow->multiLine))) {
      return false;
    }
    // A box that names its button keeps Enter to it, even while that button is disabled.
    if (focusRow != nullptr && focusRow->kind == ControlKind::Edit) {
      if (const FormControl* button = ButtonNamed(*state, focusRow->enterPresses)) {
        if (CanTakeFocus(button->window)) PressButton(button->window);
        return true;
      }
    }
    if (const FormControl* button = ButtonNamed(*state, state->layout->defaultButton);
        button != nullptr && CanTakeFocus(button->window)) {
      PressButton(button->window);
      return true;
    }
    if (state->layout->enterMovesFocus) {
      MoveFocus(*state, false);
      return true;
    }
    return false;
  }
  const bool letterOrDigit = (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
  if (alt && !control && letterOrDigit) {
    if (const Hwnd button = FindMnemonicButton(form, uint32_t(key))) {
      PressButton(button);
      return true;
    }
  }
  return false;
}

// ---- Window procedures -------------------------------------------------------------------

LResult ControlProc(Hwnd window, Message message, WParam wParam, LParam lParam) {
  auto [form, state] = ControlOfWindow(window);
  if (state == nullptr) return DefWindowProc(window, message, wParam, lParam);
  const WndProc saved = state->saved;
  const Hwnd formWindow = form->window;
  switch (message) {
    case WM_KEYDOWN:
      if (DialogKey(formWindow, window, wParam, lParam)) return 0;
      break;
    case WM_SETCURSOR:
      if (state->row->cursor != Cursor::Arrow && Hwnd(wParam) == window &&
          LowWord(uintptr_t(lParam)) == HTCLIENT) {
        if (internal::Context* c = internal::Ctx(); c && c->display) {
          c->display->SetCursor(state->row->cursor);
          return 1;
        }
      }
      break;
    case WM_RBUTTONDOWN: {
      const std::string_view handler = state->row->onRightButtonDown;
      const LResult result = CallWindowProc(saved, window, message, wParam, lParam);
      if (IsWindow(window)) Raise(handler);
      return result;
    }
    case WM_COMMAND:
      // A control inside another control reports to it; the form answers all of them.
      if (state->parentOfControls) return Send(formWindow, message, wParam, lParam);
      break;
    default:
      if (IsControlColor(message) && state->parentOfControls) {
        return Send(formWindow, message, wParam, lParam);
      }
      break;
  }
  return CallWindowProc(saved, window, message, wParam, lParam);
}

LResult FormProc(Hwnd window, Message message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_ERASEBKGND: {
      FormState* form = FormOfWindow(window);
      if (form == nullptr || !form->layout->background) break;
      FillRect(Hdc(wParam), GetClientRect(window), BrushOf(*form->layout->background));
      return 1;
    }
    case WM_NCHITTEST: {
      const LResult hit = DefWindowProc(window, message, wParam, lParam);
      FormState* form = FormOfWindow(window);
      if (hit == HTCLIENT && form != nullptr && form->layout->moveByBody) return HTCAPTION;
      return hit;
    }
    case WM_COMMAND: ControlCommand(CommandFromWords(wParam, lParam)); return 0;
    case WM_KEYDOWN:
      if (DialogKey(window, window, wParam, lParam)) return 0;
      break;
    case WM_NCDESTROY: {
      bool lastGone = false;
      {
        std::lock_guard lock(Forms().mutex);
        auto& forms = Forms().forms;
        std::erase_if(forms, [window](const auto& form) { return form->window == window; });
        lastGone = forms.empty() && Forms().loopRunning;
      }
      if (lastGone) PostQuit(0);
      break;
    }
    default:
      if (IsControlColor(message)) return ControlColors(window, message, Hdc(wParam), Hwnd(lParam));
      break;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

bool RegisterFormClass() {
  if (IsClassRegistered(kFormClass)) return true;
  WindowClass formClass;
  formClass.name = std::string(kFormClass);
  formClass.procedure = FormProc;
  formClass.background = GetSysColorBrush(COLOR_BTNFACE);
  return RegisterClass(formClass);
}

// ---- Building --------------------------------------------------------------------------

struct ClassAndStyle {
  std::string_view className;
  uint32_t style = 0;
  uint32_t exStyle = 0;
};

ClassAndStyle ControlClass(const ControlRow& row, bool isDefault) {
  ClassAndStyle made;
  switch (row.kind) {
    case ControlKind::Label:
      made.className = kStaticClass;
      made.style = row.align == Align::Center  ? SS_CENTER
                   : row.align == Align::Right ? SS_RIGHT
                                               : SS_LEFT;
      if (row.layout == TextLayout::SingleLine) made.style |= SS_CENTERIMAGE;
      if (!row.onClicked.empty()) made.style |= SS_NOTIFY;
      break;
    case ControlKind::Picture:
      made.className = kStaticClass;
      made.style = SS_BITMAP | (row.stretch ? uint32_t(SS_REALSIZECONTROL) : 0u);
      if (!row.onClicked.empty()) made.style |= SS_NOTIFY;
      break;
    case ControlKind::Button:
      made.className = kButtonClass;
      made.style = isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
      break;
    case ControlKind::Edit:
      made.className = kEditClass;
      made.style = ES_LEFT | (row.multiLine ? uint32_t(ES_MULTILINE | ES_AUTOVSCROLL)
                                            : uint32_t(ES_AUTOHSCROLL));
      break;
    case ControlKind::ListBox:
      made.className = kListBoxClass;
      made.style = LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
      break;
  }
  if (row.verticalScrollBar) made.style |= WS_VSCROLL;
  if (row.border == Border::Plain) made.style |= WS_BORDER;
  if (row.border == Border::Sunken) made.exStyle |= WS_EX_CLIENTEDGE;
  if (row.transparent) made.exStyle |= WS_EX_TRANSPARENT;
  if (row.tabStop) made.style |= WS_TABSTOP;
  if (!row.enabled) made.style |= WS_DISABLED;
  return made;
}

const FormControl* ControlNamed(const FormState& form, std::string_view name) {
  for (const FormControl& control : form.controls) {
    if (control.row->name == name) return &control;
  }
  return nullptr;
}

void SetWindowIcon(Hwnd window, std::string_view iconBytes) {
  if (iconBytes.empty()) return;
  std::optional<Pixels> icon = DecodeImage(iconBytes);
  internal::Context* c = internal::Ctx();
  const display::SurfaceId surface = SurfaceOf(window);
  if (!icon || c == nullptr || c->display == nullptr || surface == 0) return;
  c->display->SetIcon(
      surface, display::PixelView{icon->argb.data(), icon->width, icon->height, icon->width});
}

// Creates one control under its parent; false when it cannot be made.
bool BuildControl(FormState& form, size_t index) {
  FormControl& control = form.controls[index];
  const ControlRow& row = *control.row;
  Hwnd parent = form.window;
  if (!row.parent.empty()) {
    const FormControl* parentControl = ControlNamed(form, row.parent);
    if (parentControl == nullptr || parentControl->window == 0) return false;
    parent = parentControl->window;
  }
  const ClassAndStyle made = ControlClass(row, row.name == form.layout->defaultButton);
  // Every control clips its siblings so that overlapping ones stack as the table says;
  // visibility is set after the whole form is built.
  const Hwnd window = CreateWindow(made.exStyle, made.className, Gbk(row.text),
                                   WS_CHILD | WS_CLIPSIBLINGS | made.style, row.left, row.top,
                                   row.width, row.height, parent, index + 1);
  if (window == 0) return false;
  {
    std::lock_guard lock(Forms().mutex);  // FindControl may look from another thread
    control.window = window;
  }
  control.saved = SetWindowProc(control.window, ControlProc);
  if (row.font.height != 0) Send(control.window, WM_SETFONT, WParam(FontOf(row.font)), 0);
  if (row.kind == ControlKind::Picture && !row.picture.empty()) {
    SetPictureFromBytes(window, row.picture);
  }
  return true;
}

// Controls are made parents first (a child needs its parent), and siblings in table order,
// so that each new one goes beneath those before it.
bool BuildControls(FormState& form) {
  std::vector<bool> built(form.controls.size(), false);
  for (size_t done = 0; done < form.controls.size();) {
    const size_t before = done;
    for (size_t i = 0; i < form.controls.size(); ++i) {
      if (built[i]) continue;
      const std::string_view parent = form.controls[i].row->parent;
      const FormControl* parentControl = parent.empty() ? nullptr : ControlNamed(form, parent);
      if (!parent.empty() && (parentControl == nullptr || parentControl->window == 0)) continue;
      if (!BuildControl(form, i)) return false;
      built[i] = true;
      ++done;
    }
    if (done == before) return false;  // a parent that is missing, or a cycle
  }
  for (FormControl& control : form.controls) {
    if (!control.row->parent.empty()) {
      for (FormControl& parent : form.controls) {
        if (parent.row->name == control.row->parent) parent.parentOfControls = true;
      }
    }
  }
  return true;
}

void ShowControls(const FormState& form) {
  for (const FormControl& control : form.controls) {
    if (control.row->visible) ShowWindow(control.window, Show::ShowNoActivate);
  }
}

Hwnd InitialFocus(const FormState& form) {
  if (const FormControl* named = ControlNamed(form, form.layout->initialFocus);
      named != nullptr && CanTakeFocus(named->window)) {
    return named->window;
  }
  const std::vector<Hwnd> stops = TabStops(form);
  return stops.empty() ? 0 : stops.front();
}

void ReportLoadFailure(const FormLayout& layout) {
  // "无法创建窗口：" and the window's text, under the caption "错误".
  ShowMessageBox("\xCE\xDE\xB7\xA8\xB4\xB4\xBD\xA8\xB4\xB0\xBF\xDA\xA3\xBA" + Gbk(layout.text),
                 "\xB4\xED\xCE\xF3");
}

}  // namespace

// ---- Public calls ---------------------------------------------------------------------------

void RegisterHandler(std::string_view name, Handler handler) {
  std::lock_guard lock(Forms().mutex);
  auto& handlers = Forms().handlers;
  if (handler == nullptr) {
    if (auto it = handlers.find(name); it != handlers.end()) handlers.erase(it);
    return;
  }
  handlers[std::string(name)] = handler;
}

Handler FindHandler(std::string_view name) {
  std::lock_guard lock(Forms().mutex);
  auto& handlers = Forms().handlers;
  auto it = handlers.find(name);
  return it == handlers.end() ? nullptr : it->second;
}

Hwnd LoadForm(const FormLayout& layout, Hwnd owner) {
  if (!IsGuiThread()) return 0;
  if (FormState* loaded = FormOfLayout(layout)) {
    const Hwnd window = loaded->window;
    if (IsIconic(window)) {
      ShowWindow(window, Show::Restore);
    } else {
      SetActiveWindow(window);
    }
    return window;
  }
  if (!RegisterFormClass()) return 0;

  int left = layout.left, top = layout.top;
  if (layout.centred) {
    const Size screen = GetScreenSize();
    left = (screen.width - layout.width) / 2;
    top = (screen.height - layout.height) / 2;
  }
  uint32_t style = WS_SYSMENU | (layout.minimizeBox ? uint32_t(WS_MINIMIZEBOX) : 0u);
  style |= layout.frame == FormFrame::Dialog ? WS_CAPTION : WS_POPUP;
  const Hwnd window = CreateWindow(0, kFormClass, Gbk(layout.text), style, left, top, layout.width,
                                   layout.height, owner);
  if (window == 0) {
    ReportLoadFailure(layout);
    return 0;
  }
  {
    auto form = std::make_unique<FormState>();
    form->layout = &layout;
    form->window = window;
    for (const ControlRow& row : layout.controls)
      form->controls.push_back({&row, 0, nullptr, false});
    std::lock_guard lock(Forms().mutex);
    Forms().forms.push_back(std::move(form));
  }
  FormState* form = FormOfWindow(window);
  if (!BuildControls(*form)) {
    DestroyWindow(window);
    ReportLoadFailure(layout);
    return 0;
  }
  ShowControls(*form);
  SetWindowIcon(window, layout.icon);

  Raise(layout.onCreated);
  if (FormOfWindow(window) == nullptr) return 0;  // the created event destroyed it

  ShowWindow(window, Show::Show);
  if (FormState* shown = FormOfWindow(window)) {
    if (Hwnd focus = InitialFocus(*shown)) SetFocus(focus);
  }
  return IsWindow(window) ? window : 0;
}

int RunFormLoop() {
  if (!IsGuiThread() || Forms().forms.empty()) return 0;
  Forms().loopRunning = true;
  const int code = RunMessageLoop();
  Forms().loopRunning = false;
  return code;
}

Hwnd FormWindow(const FormLayout& layout) {
  std::lock_guard lock(Forms().mutex);
  FormState* form = FormOfLayout(layout);
  return form ? form->window : 0;
}

Hwnd FindControl(const FormLayout& layout, std::string_view name) {
  std::lock_guard lock(Forms().mutex);
  FormState* form = FormOfLayout(layout);
  if (form == nullptr) return 0;
  const FormControl* control = ControlNamed(*form, name);
  return control ? control->window : 0;
}

bool DestroyForm(const FormLayout& layout) {
  const Hwnd window = FormWindow(layout);
  return window != 0 && DestroyWindow(window);
}

}  // namespace platform
