#pragma once
// Helpers the standard controls share: GBK character stepping, notifications to the parent,
// the parent's colour answer, a measuring DC and the classic 3D look drawn from system
// colours. Internal to the controls.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/gdi.h"
#include "platform/messages.h"
#include "core/encoding.h"
#include "platform/types.h"

namespace platform::controls {

// ---- GBK characters ------------------------------------------------------------------------
// A byte from 0x81 to 0xFE starts a two-byte character; a lead byte at the very end stands
// alone, as do 0x80 and 0xFF. Positions handed around by the controls are always character
// starts.

inline size_t CharLength(std::string_view text, size_t pos) {
  if (pos >= text.size()) return 0;
  return (core::IsLeadByte(text[pos]) && pos + 1 < text.size()) ? 2 : 1;
}
// The start of the character before pos (0 at the start). Scans from the beginning because
// a trail byte can look like anything.
size_t PreviousCharStart(std::string_view text, size_t pos);
// pos moved back to the start of the character it falls in.
size_t SnapToCharStart(std::string_view text, size_t pos);
// The longest prefix of at most maxBytes bytes that ends on a character boundary.
size_t FitWholeChars(std::string_view text, size_t maxBytes);
// The bytes of a WM_CHAR character (a byte, or lead << 8 | trail).
std::string CharBytes(WParam character);

// ---- Parent messages ---------------------------------------------------------------------

// Sends WM_COMMAND with the code to the parent (or the owner of a top-level window). The
// parent's handler may destroy the control; its state outlives the call (control_state.h).
void NotifyCommand(Hwnd control, int code);
// Sends WM_NOTIFY with the code, likewise.
void NotifyParent(Hwnd control, int code);

// Sets the default colours on the DC, asks the parent with the WM_CTLCOLOR... message and
// returns the brush to fill the control with: the parent's answer, or the system colour
// brush when it gave none. The stock null brush means "do not fill".
Hbrush AskControlColors(Hwnd control, Message ctlColor, Hdc dc, int defaultBack, int defaultText);
bool IsNullBrush(Hbrush brush);

// The window's class is the given one (class names compare without case).
bool IsClass(Hwnd window, std::string_view className);

// The control's font: the one set with WM_SETFONT, else the default GUI font.
Hfont FontOrDefault(Hfont font);

// A memory DC with the font selected, for measuring text outside a paint.
class MeasureDc {
 public:
  explicit MeasureDc(Hfont font);
  ~MeasureDc();
  MeasureDc(const MeasureDc&) = delete;
  MeasureDc& operator=(const MeasureDc&) = delete;
  Hdc dc() const { return dc_; }
  int Width(std::string_view gbk) const;
  int LineHeight() const;

 private:
  Hdc dc_ = 0;
  Hgdiobj oldFont_ = 0;
};

// Selects an object into a DC for one scope.
class Selected {
 public:
  Selected(Hdc dc, Hgdiobj object) : dc_(dc), old_(SelectObject(dc, object)) {}
  ~Selected() {
    if (old_) SelectObject(dc_, old_);
  }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;

 private:
  Hdc dc_;
  Hgdiobj old_;
};

// ---- The classic look ---------------------------------------------------------------------

void FillSys(Hdc dc, const Rect& rect, int sysColor);
void FillColor(Hdc dc, const Rect& rect, Color color);
// Top and left edges in one colour, bottom and right in another, one pixel wide; the
// rectangle shrinks by one pixel on every side.
void DrawEdgePair(Hdc dc, Rect& rect, int topLeft, int bottomRight);
// A raised face frame (buttons, scroll-bar boxes): two pixels.
void DrawRaisedFrame(Hdc dc, Rect& rect);
// A sunken frame (the client edge of edits and lists): two pixels.
void DrawSunkenFrame(Hdc dc, Rect& rect);
// A dotted one-pixel frame just inside the rectangle.
void DrawFocusFrame(Hdc dc, const Rect& rect, Color color);
// A small solid triangle pointing up or down, centred in the box.
void DrawArrow(Hdc dc, const Rect& box, bool up, Color color);

// Draws the control's border as its styles ask (WS_BORDER: one black pixel; WS_EX_CLIENTEDGE:
// the sunken frame) and returns the area inside it.
Rect DrawBorder(Hwnd control, Hdc dc);
// The area inside the border, without drawing.
Rect InsideBorder(Hwnd control);

}  // namespace platform::controls
