/*
 * Implements the helpers shared by the standard controls. GBK position arithmetic always rescans
 * from the start of the text. Notifications and colour questions go to the parent, or to the owner
 * of a control that has none. A memory DC measures text outside a paint. Each frame helper draws
 * one-pixel edges and shrinks the caller's rectangle, so nested frames stack inward.
 */
#include "platform/controls/control_support.h"

#include <algorithm>
#include <cctype>

#include "platform/window.h"

namespace platform::controls {

size_t PreviousCharStart(std::string_view text, size_t pos) {
  pos = std::min(pos, text.size());
  size_t start = 0;
  // Returns the start of the last character beginning before pos: for bytes 61 B0 A1 and pos 3,
  // the starts are 0 and 1, giving 1. A pos of 0 gives 0.
  for (size_t i = 0; i < pos;) {
    start = i;
    i += CharLength(text, i);
  }
  return start;
}

size_t SnapToCharStart(std::string_view text, size_t pos) {
  if (pos >= text.size()) return text.size();
  size_t i = 0;
  while (i < text.size()) {
    size_t next = i + CharLength(text, i);
    // A pos inside a character moves back: for 61 B0 A1, pos 2 falls in the character spanning 1
    // to 3 and gives 1.
    if (next > pos) return i;
    i = next;
  }
  return text.size();
}

size_t FitWholeChars(std::string_view text, size_t maxBytes) {
  if (maxBytes >= text.size()) return text.size();
  // For 61 B0 A1 with maxBytes 2 the answer is 1, so half a character is never kept.
  return SnapToCharStart(text, maxBytes);
}

std::string CharBytes(WParam character) {
  std::string bytes;
  // Above 0xFF the high byte is the lead byte and goes first: 0xB0A1 gives B0 then A1.
  if (character > 0xFF) bytes.push_back(char(uint8_t(character >> 8)));
  bytes.push_back(char(uint8_t(character)));
  return bytes;
}

namespace {

Hwnd NotifyTarget(Hwnd control) {
  Hwnd parent = GetParent(control);
  // 0 when the control has neither a parent nor an owner; callers then send nothing.
  return parent ? parent : GetOwner(control);
}

}  // namespace

void NotifyCommand(Hwnd control, int code) {
  Hwnd target = NotifyTarget(control);
  if (target) {
    Send(target, WM_COMMAND, MakeWParam(int(GetWindowId(control)), code), LParam(control));
  }
}

void NotifyParent(Hwnd control, int code) {
  Hwnd target = NotifyTarget(control);
  if (target) {
    // The header lives in this frame, so the pointer in lParam is good only for the length of the
    // Send call.
    NotifyHeader header{control, GetWindowId(control), code};
    Send(target, WM_NOTIFY, header.idFrom, LParam(&header));
  }
}

Hbrush AskControlColors(Hwnd control, Message ctlColor, Hdc dc, int defaultBack, int defaultText) {
  // The defaults are set before asking, so a parent that changes only some colours leaves the rest
  // at system values.
  SetTextColor(dc, GetSysColor(defaultText));
  SetBkColor(dc, GetSysColor(defaultBack));
  SetBkMode(dc, BkMode::Opaque);
  Hwnd target = NotifyTarget(control);
  LResult brush = target ? Send(target, ctlColor, WParam(dc), LParam(control))
                         : DefWindowProc(control, ctlColor, WParam(dc), LParam(control));
  // An answer of 0 falls back to the system brush for defaultBack.
  return brush ? Hbrush(brush) : GetSysColorBrush(defaultBack);
}

bool IsClass(Hwnd window, std::string_view className) {
  std::string name = GetClassName(window);
  // Names of different lengths never compare equal.
  return std::equal(
      name.begin(), name.end(), className.begin(), className.end(),
      [](char a, char b) { return std::tolower(uint8_t(a)) == std::tolower(uint8_t(b)); });
}

bool IsNullBrush(Hbrush brush) { return brush == GetStockObject(StockObject::NullBrush); }

Hfont FontOrDefault(Hfont font) {
  return font ? font : Hfont(GetStockObject(StockObject::DefaultGuiFont));
}

MeasureDc::MeasureDc(Hfont font) : dc_(CreateCompatibleDC(0)) {
  // If no DC could be made, oldFont_ stays 0, Width answers 0 and LineHeight answers 12.
  if (dc_) oldFont_ = SelectObject(dc_, FontOrDefault(font));
}

MeasureDc::~MeasureDc() {
  if (!dc_) return;
  if (oldFont_) SelectObject(dc_, oldFont_);
  DeleteDC(dc_);
}

int MeasureDc::Width(std::string_view gbk) const {
  if (gbk.empty() || !dc_) return 0;
  return GetTextExtent(dc_, gbk).width;
}

int MeasureDc::LineHeight() const {
  int height = dc_ ? GetTextMetrics(dc_).height : 0;
  // 12 stands in when there is no DC or the metrics report no height.
  return height > 0 ? height : 12;
}

// ---- The classic look -----------------------------------------------------------------------

void FillSys(Hdc dc, const Rect& rect, int sysColor) {
  if (!rect.Empty()) FillRect(dc, rect, GetSysColorBrush(sysColor));
}

void FillColor(Hdc dc, const Rect& rect, Color color) {
  if (rect.Empty()) return;
  Hbrush brush = CreateSolidBrush(color);
  FillRect(dc, rect, brush);
  DeleteObject(brush);
}

void DrawEdgePair(Hdc dc, Rect& rect, int topLeft, int bottomRight) {
  if (rect.Empty()) return;
  // The bottom row and right column are drawn last and overwrite the top-right and bottom-left
  // corners. {0,0,10,10} ends as {1,1,9,9}.
  FillSys(dc, {rect.left, rect.top, rect.right, rect.top + 1}, topLeft);
  FillSys(dc, {rect.left, rect.top, rect.left + 1, rect.bottom}, topLeft);
  FillSys(dc, {rect.left, rect.bottom - 1, rect.right, rect.bottom}, bottomRight);
  FillSys(dc, {rect.right - 1, rect.top, rect.right, rect.bottom}, bottomRight);
  rect = {rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
}

void DrawRaisedFrame(Hdc dc, Rect& rect) {
  DrawEdgePair(dc, rect, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW);
  DrawEdgePair(dc, rect, COLOR_3DLIGHT, COLOR_BTNSHADOW);
}

void DrawSunkenFrame(Hdc dc, Rect& rect) {
  DrawEdgePair(dc, rect, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
  DrawEdgePair(dc, rect, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
}

void DrawFocusFrame(Hdc dc, const Rect& rect, Color color) {
  if (rect.Empty()) return;
  // Every other pixel, walking the frame, as the classic dotted focus frame.
  int phase = 0;
  auto dot = [&](int x, int y) {
    if ((phase++ & 1) == 0) SetPixel(dc, x, y, color);
  };
  for (int x = rect.left; x < rect.right; ++x) dot(x, rect.top);
  for (int y = rect.top + 1; y < rect.bottom; ++y) dot(rect.right - 1, y);
  for (int x = rect.right - 2; x >= rect.left; --x) dot(x, rect.bottom - 1);
  for (int y = rect.bottom - 2; y > rect.top; --y) dot(rect.left, y);
}

void DrawArrow(Hdc dc, const Rect& box, bool up, Color color) {
  // A 16 by 16 box gives size 4, cx 8 and top 6. Pointing up, row 0 fills x 7 to 8 and row 3 fills
  // x 4 to 11.
  int size = std::max(2, std::min(box.Width(), box.Height()) / 4);
  int cx = box.left + box.Width() / 2;
  int top = box.top + (box.Height() - size) / 2;
  Hbrush brush = CreateSolidBrush(color);
  for (int row = 0; row < size; ++row) {
    int half = up ? row : size - 1 - row;
    FillRect(dc, {cx - half - 1, top + row, cx + half, top + row + 1}, brush);
  }
  DeleteObject(brush);
}

Rect DrawBorder(Hwnd control, Hdc dc) {
  Rect rect = GetClientRect(control);
  // The client edge wins when both styles are set.
  if (GetWindowExStyle(control) & WS_EX_CLIENTEDGE) {
    DrawSunkenFrame(dc, rect);
  } else if (GetWindowStyle(control) & WS_BORDER) {
    DrawEdgePair(dc, rect, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME);
  }
  return rect;
}

Rect InsideBorder(Hwnd control) {
  Rect rect = GetClientRect(control);
  // The insets match DrawBorder's widths. The max calls keep tiny controls from inverting: a width
  // of 3 with a client edge gives an empty rectangle at 2.
  int inset = (GetWindowExStyle(control) & WS_EX_CLIENTEDGE) ? 2
              : (GetWindowStyle(control) & WS_BORDER)        ? 1
                                                             : 0;
  return {rect.left + inset, rect.top + inset, std::max(rect.left + inset, rect.right - inset),
          std::max(rect.top + inset, rect.bottom - inset)};
}

}  // namespace platform::controls
