/*
 * Registers the window classes of the standard controls, each pairing a class name with its
 * procedure, class style, cursor and background brush. Button, edit and list box take CS_DBLCLKS
 * to receive double-click messages, the edit box shows an I-beam cursor, and only the message box
 * gets the dialog-face brush. Already registered classes are skipped, so repeated calls add
 * nothing.
 */
#include "platform/controls/controls.h"

#include "platform/controls/button.h"
#include "platform/controls/edit.h"
#include "platform/controls/list_box.h"
#include "platform/controls/message_box.h"
#include "platform/controls/popup_menu.h"
#include "platform/controls/static_control.h"
#include "platform/controls/tooltip.h"
#include "platform/gdi.h"
#include "platform/window.h"

namespace platform {

void RegisterStandardControls() {
  const Hbrush dialogFace = GetSysColorBrush(COLOR_BTNFACE);
  const WindowClass classes[] = {
      {std::string(kButtonClass), ButtonProc, CS_DBLCLKS, Cursor::Arrow, 0},
      {std::string(kEditClass), EditProc, CS_DBLCLKS, Cursor::IBeam, 0},
      {std::string(kListBoxClass), ListBoxProc, CS_DBLCLKS, Cursor::Arrow, 0},
      {std::string(kStaticClass), StaticProc, 0, Cursor::Arrow, 0},
      {std::string(kTooltipClass), TooltipProc, 0, Cursor::Arrow, 0},
      {std::string(kPopupMenuClass), PopupMenuProc, 0, Cursor::Arrow, 0},
      {std::string(kMessageBoxClass), MessageBoxProc, 0, Cursor::Arrow, dialogFace},
  };
  for (const WindowClass& windowClass : classes) {
    if (!IsClassRegistered(windowClass.name)) RegisterClass(windowClass);
  }
}

}  // namespace platform
