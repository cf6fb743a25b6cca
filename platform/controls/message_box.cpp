/*
 * Shows a modal message box. Measure wraps the text to a width taken from the screen and places
 * the text and the OK button below it. ShowMessageBox creates the box with a BoxState on its own
 * stack, adds a static text and the button, and puts OkButtonProc in front of the button so Esc
 * closes the box. It then disables the other enabled top-level windows and runs a nested loop
 * until BoxMessage marks the state closed. Afterwards it re-enables those windows, destroys the
 * box, and gives back the activation and the focus held before.
 */
#include "platform/controls/message_box.h"

#include <algorithm>
#include <vector>

#include "platform/controls/button.h"
#include "platform/controls/control_state.h"
#include "platform/controls/control_support.h"
#include "platform/controls/static_control.h"
#include "platform/gdi.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/window.h"

namespace platform {

using namespace controls;

namespace {

constexpr int kMargin = 12;
constexpr int kButtonWidth = 75, kButtonHeight = 23;
constexpr int kMinTextWidth = 120;
// Property name under which the button's own procedure is kept.
constexpr std::string_view kSavedProcKey = "MessageBox_SavedProc";

// The nested loop's stop condition; it is set by an OK click, WM_CLOSE or the box's destruction.
struct BoxState {
  bool closed = false;
};

// Put in front of the OK button's procedure: Esc closes the box like the button does.
LResult OkButtonProc(Hwnd button, Message message, WParam wParam, LParam lParam) {
  auto saved = reinterpret_cast<WndProc>(GetProp(button, kSavedProcKey));
  if (message == WM_KEYDOWN && KeyFromWords(wParam, lParam).key == VK_ESCAPE) {
    // WM_CLOSE to the box only marks it closed; ShowMessageBox destroys it.
    Send(GetParent(button), WM_CLOSE);
    return 0;
  }
  return CallWindowProc(saved, button, message, wParam, lParam);
}

struct Layout {
  Rect text, button;
  Size size;
};

Layout Measure(std::string_view text) {
  Size screen = GetScreenSize();
  // For example, a screen 1024 wide gives 640 - 24 = 616, never less than 120.
  int maxWidth = std::max(kMinTextWidth, screen.width * 5 / 8 - 2 * kMargin);
  MeasureDc measure(0);
  Rect textRect{0, 0, maxWidth, 0};
  // DT_CALCRECT wraps within maxWidth and sets the rectangle to the size the text takes.
  DrawText(measure.dc(), text, &textRect, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
  int textWidth = std::max(kMinTextWidth, textRect.Width());
  // At least one line high, even for empty text.
  int textHeight = std::max(measure.LineHeight(), textRect.Height());
  Layout layout;
  layout.size = {textWidth + 2 * kMargin, kMargin + textHeight + kMargin + kButtonHeight + kMargin};
  layout.text = {kMargin, kMargin, kMargin + textWidth, kMargin + textHeight};
  // The button is centred horizontally below the text.
  int buttonLeft = (layout.size.width - kButtonWidth) / 2;
  int buttonTop = layout.text.bottom + kMargin;
  layout.button = {buttonLeft, buttonTop, buttonLeft + kButtonWidth, buttonTop + kButtonHeight};
  return layout;
}

// Disables every enabled top-level window but the box; returns them for re-enabling.
std::vector<Hwnd> DisableOthers(Hwnd box) {
  std::vector<Hwnd> disabled;
  for (Hwnd window : GetTopLevelWindows()) {
    // Only windows that were enabled are collected, so windows already disabled stay disabled
    // after the box.
    if (window != box && IsWindowEnabled(window)) {
      EnableWindow(window, false);
      disabled.push_back(window);
    }
  }
  return disabled;
}

void OnCommand(BoxState* state, CommandWords command) {
  if (command.id == IDOK && command.code == BN_CLICKED) state->closed = true;
}

// The state belongs to ShowMessageBox, which waits until the box is closed or gone.
LResult BoxMessage(Hwnd window, BoxState* state, Message message, WParam wParam, LParam lParam) {
  switch (message) {
    // Destruction from anywhere also ends the loop.
    case WM_NCDESTROY: state->closed = true; return DefWindowProc(window, message, wParam, lParam);
    case WM_COMMAND: OnCommand(state, CommandFromWords(wParam, lParam)); return 0;
    // Not destroyed here; ShowMessageBox destroys the box after its loop.
    case WM_CLOSE: state->closed = true; return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

}  // namespace

LResult MessageBoxProc(Hwnd window, Message message, WParam wParam, LParam lParam) {
  return ControlState<BoxState, StateOwner::Creator>::Procedure(window, message, wParam, lParam,
                                                                BoxMessage);
}

int ShowMessageBox(std::string_view gbkText, std::string_view gbkCaption) {
  // Refused off the GUI thread, where the nested loop cannot run.
  if (!IsGuiThread()) return 0;
  Layout layout = Measure(gbkText);
  Size screen = GetScreenSize();
  BoxState state;
  Hwnd box =
      CreateWindow(0, kMessageBoxClass, gbkCaption, WS_CAPTION | WS_SYSMENU,
                   (screen.width - layout.size.width) / 2, (screen.height - layout.size.height) / 2,
                   layout.size.width, layout.size.height, 0, 0, &state);
  if (!box) return 0;
  CreateWindow(0, kStaticClass, gbkText, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
               layout.text.left, layout.text.top, layout.text.Width(), layout.text.Height(), box);
  Hwnd ok =
      CreateWindow(0, kButtonClass, kMessageBoxOkText,
                   WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, layout.button.left,
                   layout.button.top, layout.button.Width(), layout.button.Height(), box, IDOK);
  if (ok) {
    // SetWindowProc returns the button's previous procedure, which OkButtonProc calls for every
    // message other than Esc.
    WndProc saved = SetWindowProc(ok, OkButtonProc);
    SetProp(ok, kSavedProcKey, reinterpret_cast<uintptr_t>(saved));
  }

  // Saved before the box takes the activation and the focus.
  Hwnd activeBefore = GetActiveWindow();
  Hwnd focusBefore = GetFocus();
  std::vector<Hwnd> disabled = DisableOthers(box);
  ShowWindow(box, Show::Show);
  SetActiveWindow(box);
  if (ok) SetFocus(ok);
  // The box closed or destroyed from anywhere marks its state closed.
  RunModalLoop([&] { return state.closed; });

  // The others come back before the box goes, so activation can return to them. A window
  // that went away meanwhile ignores the calls.
  for (Hwnd window : disabled) EnableWindow(window, true);
  // Destroyed only after the others are enabled again, so the activation can go back to them.
  DestroyWindow(box);
  if (activeBefore) SetActiveWindow(activeBefore);
  if (focusBefore) SetFocus(focusBefore);
  return IDOK;
}

}  // namespace platform
