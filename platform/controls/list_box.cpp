/*
 * Implements the list box's window procedure: ListBoxProc hands each message, with a ListBoxState
 * reached through ControlState, to ListBoxMessage, which dispatches it to the handlers. The state
 * keeps the texts, the selected index, the font, a cached row height and a VerticalScrollBar whose
 * position is the index of the first row shown. Most handlers call EntryArea first, which sets the
 * bar's range, page and area from the current size and count so that Top and Page are current
 * before they are used. Mouse, key and program selections all go through Select, which scrolls the
 * entry into view and repaints only the rows that changed. ListBoxText reads an entry from outside
 * through LB_GETTEXTLEN and then LB_GETTEXT.
 */
#include "platform/controls/list_box.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/controls/control_state.h"
#include "platform/controls/control_support.h"
#include "platform/controls/scroll_bar.h"
#include "platform/gdi.h"
#include "platform/messages.h"
#include "platform/window.h"

namespace platform {

using namespace controls;

namespace {

// Text starts this many pixels right of its row's left edge.
constexpr int kTextMargin = 2;
// Entries scrolled per wheel notch.
constexpr int kWheelLines = 3;

// selected is -1 for none, otherwise an index into items; the handlers that remove entries keep it
// in range.
struct ListBoxState {
  std::vector<std::string> items;
  int selected = -1;
  Hfont font = 0;
  int itemHeight = 0;  // 0: from the font
  bool focused = false;
  bool selecting = false;  // left button held over the entries
  int wheelRest = 0;       // wheel delta not yet turned into lines
  VerticalScrollBar bar;
};

// Measured lazily and cached; OnSetFont clears the cache so the next call measures the new font.
// For example, a line height of 13 gives rows 14 pixels high.
int ItemHeight(ListBoxState* state) {
  if (state->itemHeight <= 0) state->itemHeight = MeasureDc(state->font).LineHeight() + 1;
  return state->itemHeight;
}

// Lays out the scroll bar and the entry area for the current size and count. An empty list
// needs no bar whatever its page, so its font is not opened for that (the first frame shows
// the list empty).
Rect EntryArea(Hwnd window, ListBoxState* state) {
  Rect inside = InsideBorder(window);
  // For example, an inside height of 100 with rows of 14 gives a page of 7; the minimum of 1 keeps
  // the page above zero when the list is shorter than one row.
  int page = state->items.empty() ? 1 : std::max(1, inside.Height() / ItemHeight(state));
  state->bar.SetRange(int(state->items.size()), page);
  // Without the bar, its area is emptied so OnLeftDown's test and OnPaint's intersection skip it.
  bool showBar = (GetWindowStyle(window) & WS_VSCROLL) && state->bar.Needed();
  if (!showBar) {
    state->bar.SetArea({});
    return inside;
  }
  // In a list narrower than the bar, the bar takes all the width and the entries get none.
  int barLeft = std::max(inside.left, inside.right - kScrollBarWidth);
  state->bar.SetArea({barLeft, inside.top, inside.right, inside.bottom});
  return {inside.left, inside.top, barLeft, inside.bottom};
}

// Valid only after EntryArea has given the bar its current range.
int Top(ListBoxState* state) { return state->bar.Position(); }

// The result can be inverted when the rectangles do not meet; callers test it with Empty.
Rect Intersection(const Rect& a, const Rect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

// No erase: WM_ERASEBKGND does nothing and OnPaint fills the background itself.
void Redraw(Hwnd window) { InvalidateRect(window, nullptr, Erase::No); }

// Only the rows that changed are repainted, so appending or selecting an entry does not lay
// out and draw every entry shown again.
void RedrawEntry(Hwnd window, ListBoxState* state, int index) {
  if (index < 0 || index >= int(state->items.size())) return;
  const Rect area = EntryArea(window, state);
  // For example, with the top at 5, index 3 gives row -2, which is scrolled off and not repainted.
  const int row = index - state->bar.Position();
  const int height = ItemHeight(state);
  if (row < 0 || area.top + row * height >= area.bottom) return;
  const Rect entry{area.left, area.top + row * height, area.right, area.top + (row + 1) * height};
  InvalidateRect(window, &entry, Erase::No);
}

// A new last entry: its row, and the scroll bar's thumb when the bar shows. When the bar
// comes (the entries outgrow the list) every row narrows, so all of it is repainted.
void Append(Hwnd window, ListBoxState* state, const char* text) {
  const Rect before = EntryArea(window, state);
  state->items.emplace_back(text);
  // The area narrows when the new entry makes the bar appear.
  if (EntryArea(window, state) != before) {
    Redraw(window);
    return;
  }
  RedrawEntry(window, state, int(state->items.size()) - 1);
  // The thumb changes size as the range grows, so the bar is repainted too.
  if (const Rect bar = state->bar.Area(); !bar.Empty()) InvalidateRect(window, &bar, Erase::No);
}

void ScrollTo(Hwnd window, ListBoxState* state, int top) {
  // Refreshes the range and page, so the position is set against the current count and size.
  EntryArea(window, state);
  if (state->bar.SetPosition(top)) Redraw(window);
}

void EnsureVisible(Hwnd window, ListBoxState* state, int index) {
  if (index < 0) return;
  EntryArea(window, state);
  // For example, with a page of 7 and the top at 0, index 9 scrolls to 3, so rows 3 to 9 are
  // shown.
  int page = state->bar.Page();
  if (index < Top(state)) {
    ScrollTo(window, state, index);
  } else if (index >= Top(state) + page) {
    ScrollTo(window, state, index - page + 1);
  }
}

// Changes the selection; the user's changes are reported to the parent.
void Select(Hwnd window, ListBoxState* state, int index, bool byUser) {
  // -1 clears the selection, and EnsureVisible ignores it. Scrolling comes before the equality
  // test, so reselecting the same entry still brings it into view.
  if (index < -1 || index >= int(state->items.size())) return;
  EnsureVisible(window, state, index);
  if (index == state->selected) return;
  // The old row is repainted first; RedrawEntry skips -1.
  RedrawEntry(window, state, state->selected);
  state->selected = index;
  RedrawEntry(window, state, index);
  if (byUser) NotifyCommand(window, LBN_SELCHANGE);
}

// The entry under a client point, clamped to the entries shown; -1 when the list is empty.
int EntryAt(Hwnd window, ListBoxState* state, Point p) {
  if (state->items.empty()) return -1;
  Rect area = EntryArea(window, state);
  // Division truncates toward zero, so a point just above the area would give row 0; the next line
  // makes it -1.
  int row = (p.y - area.top) / ItemHeight(state);
  if (p.y < area.top) row = -1;
  int index = Top(state) + row;
  // A point above the first row shown gives Top - 1, which is clamped to at least 0; a point below
  // the last entry gives the last entry.
  return std::clamp(index, 0, int(state->items.size()) - 1);
}

void OnLeftDown(Hwnd window, ListBoxState* state, Point p) {
  // Takes the focus so the keys work after a click.
  if (GetFocus() != window) SetFocus(window);
  Rect area = EntryArea(window, state);
  // The bar takes presses before the entries. The capture keeps the drag going outside the window.
  if (state->bar.Area().Contains(p)) {
    state->bar.Press(p);
    Redraw(window);
    SetCapture(window);
    return;
  }
  if (!area.Contains(p)) return;
  // A press below the last entry selects nothing.
  int row = (p.y - area.top) / ItemHeight(state);
  // For example, with the top at 0 and 3 entries, a press in row 5 returns without selecting or
  // capturing.
  if (Top(state) + row >= int(state->items.size())) return;
  // The flag and the capture let OnMouseMove keep selecting while the pointer is outside the
  // window.
  state->selecting = true;
  SetCapture(window);
  Select(window, state, Top(state) + row, true);
}

void OnMouseMove(Hwnd window, ListBoxState* state, Point p) {
  if (state->bar.Pressed()) {
    if (state->bar.Drag(p)) Redraw(window);
    return;
  }
  if (!state->selecting) return;
  // Dragging past either end scrolls one entry at a time.
  Rect area = EntryArea(window, state);
  int last = int(state->items.size()) - 1;
  int index = EntryAt(window, state, p);
  // Choosing the entry just above the top makes Select's EnsureVisible scroll up by one. For
  // example, with the top at 4 it selects 3 and scrolls to 3.
  if (p.y < area.top) index = std::max(0, Top(state) - 1);
  // Top + Page is the first entry below the page, so selecting it scrolls down by one.
  if (p.y >= area.bottom) index = std::min(last, Top(state) + state->bar.Page());
  Select(window, state, index, true);
}

void EndMouse(Hwnd window, ListBoxState* state) {
  // Read before Release, which clears the pressed state.
  bool hadBar = state->bar.Pressed();
  state->selecting = false;
  state->bar.Release();
  if (hadBar) Redraw(window);
  if (GetCapture() == window) ReleaseCapture();
}

void OnCaptureChanged(Hwnd window, ListBoxState* state, Hwnd newCapture) {
  // Capture taken again by the list itself keeps the press going. Losing it to any other window
  // ends both the drag and the selecting.
  if (newCapture == window) return;
  state->selecting = false;
  state->bar.Release();
}

void OnFocusChanged(Hwnd window, ListBoxState* state, bool focused) {
  state->focused = focused;
  // Losing the focus also ends any press in progress.
  if (!focused) EndMouse(window, state);
  // Repaints so the focus frame appears or goes.
  Redraw(window);
}

// The parent's context menu: the press is passed on at the same place in its coordinates.
void OnRightDown(Hwnd window, uint32_t keys, Point at) {
  Hwnd parent = GetParent(window);
  if (!parent) return;
  // Converted through screen coordinates because the two client origins differ.
  Point inParent = ScreenToClient(parent, ClientToScreen(window, at));
  Send(parent, WM_RBUTTONDOWN, keys, MakeLParam(inParent.x, inParent.y));
}

void OnWheel(Hwnd window, ListBoxState* state, int delta) {
  state->wheelRest += delta;
  // Only whole notches of 120 scroll, and the rest is kept. For example, two deltas of 60 make one
  // notch, so the list scrolls up 3 entries; -180 gives -1 notch and keeps -60.
  int notches = state->wheelRest / 120;
  state->wheelRest -= notches * 120;
  if (notches) ScrollTo(window, state, Top(state) - notches * kWheelLines);
}

// False for the keys the list leaves to the default procedure.
bool OnKeyDown(Hwnd window, ListBoxState* state, KeyStroke stroke) {
  int count = int(state->items.size());
  if (count == 0) return false;
  EntryArea(window, state);
  // One less than the page, so one entry from the old page stays in view. A page of 7 moves by 6,
  // never by less than 1.
  int page = std::max(1, state->bar.Page() - 1);
  int current = state->selected;
  int target;
  switch (stroke.key) {
    // With nothing selected, Up, Down, Page Up and Page Down all select the first entry.
    case VK_UP: target = current < 0 ? 0 : current - 1; break;
    case VK_DOWN: target = current < 0 ? 0 : current + 1; break;
    case VK_PRIOR: target = current < 0 ? 0 : current - page; break;
    case VK_NEXT: target = current < 0 ? 0 : current + page; break;
    case VK_HOME: target = 0; break;
    case VK_END: target = count - 1; break;
    default: return false;
  }
  // Clamping turns a move past either end into the first or last entry.
  Select(window, state, std::clamp(target, 0, count - 1), true);
  return true;
}

void OnPaint(Hwnd window, ListBoxState* state) {
  PaintStruct paint;
  Hdc dc = BeginPaint(window, &paint);
  if (!dc) return;
  Hbrush brush = AskControlColors(window, WM_CTLCOLORLISTBOX, dc, COLOR_WINDOW, COLOR_WINDOWTEXT);
  // Read after the colour request, so the text colour it leaves in the DC is used for unselected
  // rows.
  Color textColor = GetTextColor(dc);
  DrawBorder(window, dc);
  Rect area = EntryArea(window, state);
  // A null brush leaves the background unpainted.
  if (const Rect fill = Intersection(area, paint.paint); !IsNullBrush(brush) && !fill.Empty()) {
    FillRect(dc, fill, brush);
  }
  if (!Intersection(state->bar.Area(), paint.paint).Empty()) state->bar.Paint(dc);

  Selected font(dc, FontOrDefault(state->font));
  SetBkMode(dc, BkMode::Transparent);
  // An empty list has no rows to draw, so the font is not measured.
  int height = state->items.empty() ? 0 : ItemHeight(state);
  bool enabled = IsWindowEnabled(window);
  // The loop stops at the last entry or at the bottom, and a partly visible last row is still
  // drawn.
  for (int index = Top(state), y = area.top; index < int(state->items.size()) && y < area.bottom;
       ++index, y += height) {
    Rect row{area.left, y, area.right, y + height};
    // Rows outside the area being painted would be clipped away whole.
    if (Intersection(row, paint.paint).Empty()) continue;
    bool selected = index == state->selected;
    if (selected) FillSys(dc, row, COLOR_HIGHLIGHT);
    // The disabled grey takes precedence over the highlight text colour.
    SetTextColor(dc, !enabled   ? GetSysColor(COLOR_GRAYTEXT)
                     : selected ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                : textColor);
    Rect text{row.left + kTextMargin, row.top, row.right, row.bottom};
    DrawText(dc, state->items[index], &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // The focus frame is drawn only around the selected row, and only while the list has the
    // focus.
    if (selected && state->focused) {
      DrawFocusFrame(dc, row, GetSysColor(COLOR_HIGHLIGHTTEXT));
    }
  }
  EndPaint(window, &paint);
}

// An index from the program names an entry only inside the list.
bool IsEntry(const ListBoxState* state, ptrdiff_t index) {
  // A signed width, so negative indexes and indexes beyond int from wParam are both refused.
  return index >= 0 && index < ptrdiff_t(state->items.size());
}

LResult CopyText(const ListBoxState* state, ptrdiff_t index, char* out) {
  if (!IsEntry(state, index)) {
    // On error, a given buffer still receives an empty string.
    if (out) *out = '\0';
    return LB_ERR;
  }
  const std::string& text = state->items[size_t(index)];
  // Copies the terminator too, so the buffer must hold the text length + 1 bytes.
  if (out) std::memcpy(out, text.c_str(), text.size() + 1);
  return LResult(text.size());
}

LResult OnDeleteString(Hwnd window, ListBoxState* state, ptrdiff_t index) {
  if (!IsEntry(state, index)) return LB_ERR;
  state->items.erase(state->items.begin() + index);
  // The indexes after the deleted entry shift down one. For example, with 5 selected, deleting 2
  // selects 4; deleting 5 itself clears the selection.
  if (state->selected == int(index)) {
    state->selected = -1;
  } else if (state->selected > int(index)) {
    --state->selected;
  }
  // Updates the bar's range to the smaller count.
  EntryArea(window, state);
  Redraw(window);
  return LResult(state->items.size());
}

void OnResetContent(Hwnd window, ListBoxState* state) {
  state->items.clear();
  state->selected = -1;
  // Range and position are reset directly; the next EntryArea lays them out again.
  state->bar.SetRange(0, 1);
  state->bar.SetPosition(0);
  Redraw(window);
}

LResult OnSetCurSel(Hwnd window, ListBoxState* state, ptrdiff_t index) {
  if (index != -1 && !IsEntry(state, index)) return LB_ERR;
  Select(window, state, int(index), false);
  // Clearing with -1 succeeds but returns LB_ERR, the same value LB_GETCURSEL gives for no
  // selection.
  return index < 0 ? LResult(LB_ERR) : LResult(index);
}

LResult OnSetItemHeight(Hwnd window, ListBoxState* state, LParam height) {
  // Only heights from 1 to 255 are accepted.
  if (height <= 0 || height > 255) return LB_ERR;
  state->itemHeight = int(height);
  Redraw(window);
  return 0;
}

LResult OnSetTopIndex(Hwnd window, ListBoxState* state, ptrdiff_t index) {
  if (!IsEntry(state, index)) return LB_ERR;
  ScrollTo(window, state, int(index));
  return 0;
}

void OnSetFont(Hwnd window, ListBoxState* state, Hfont font, bool redraw) {
  state->font = font;
  // Also drops a height set by LB_SETITEMHEIGHT.
  state->itemHeight = 0;
  if (redraw) Redraw(window);
}

LResult ListBoxMessage(Hwnd window, ListBoxState* state, Message message, WParam wParam,
                       LParam lParam) {
  switch (message) {
    case WM_PAINT: OnPaint(window, state); return 0;
    // Nonzero says the background is handled; OnPaint fills it.
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT: OnSetFont(window, state, Hfont(wParam), lParam != 0); return 0;
    case WM_GETFONT: return LResult(state->font);
    case WM_SIZE:
    case WM_ENABLE:
    // The layout is computed again when the list is painted, so these only need a repaint.
    case WM_STYLECHANGED: Redraw(window); return 0;
    case WM_SETFOCUS: OnFocusChanged(window, state, true); return 0;
    case WM_KILLFOCUS: OnFocusChanged(window, state, false); return 0;
    case WM_LBUTTONDOWN:
    // A double click acts as another press.
    case WM_LBUTTONDBLCLK: OnLeftDown(window, state, PointFromLParam(lParam)); return 0;
    case WM_MOUSEMOVE: OnMouseMove(window, state, PointFromLParam(lParam)); return 0;
    case WM_LBUTTONUP: EndMouse(window, state); return 0;
    case WM_CAPTURECHANGED: OnCaptureChanged(window, state, Hwnd(lParam)); return 0;
    case WM_RBUTTONDOWN:
      OnRightDown(window, MouseKeysFromWParam(wParam), PointFromLParam(lParam));
      return 0;
    case WM_MOUSEWHEEL: OnWheel(window, state, WheelDeltaFromWParam(wParam)); return 0;
    case WM_KEYDOWN:
      if (OnKeyDown(window, state, KeyFromWords(wParam, lParam))) return 0;
      return DefWindowProc(window, message, wParam, lParam);

    case LB_ADDSTRING:
      Append(window, state, TextFromLParam(lParam));
      // Entries are always appended, so the new index is the count less one.
      return LResult(state->items.size() - 1);
    case LB_DELETESTRING: return OnDeleteString(window, state, IndexFromWParam(wParam));
    case LB_RESETCONTENT: OnResetContent(window, state); return 0;
    case LB_GETCOUNT: return LResult(state->items.size());
    case LB_GETTEXT:
      return CopyText(state, IndexFromWParam(wParam), reinterpret_cast<char*>(lParam));
    case LB_GETTEXTLEN: {
      const ptrdiff_t index = IndexFromWParam(wParam);
      return IsEntry(state, index) ? LResult(state->items[size_t(index)].size()) : LB_ERR;
    }
    case LB_GETCURSEL: return state->selected;
    case LB_SETCURSEL: return OnSetCurSel(window, state, IndexFromWParam(wParam));
    case LB_SETITEMHEIGHT: return OnSetItemHeight(window, state, lParam);
    // Measures the font when no height is cached yet.
    case LB_GETITEMHEIGHT: return ItemHeight(state);
    case LB_GETTOPINDEX: return Top(state);
    case LB_SETTOPINDEX: return OnSetTopIndex(window, state, IndexFromWParam(wParam));
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

}  // namespace

std::string ListBoxText(Hwnd listBox, int index) {
  if (index < 0) return {};
  LResult length = Send(listBox, LB_GETTEXTLEN, WParam(index));
  if (length <= 0) return {};
  // One byte more for the terminator that LB_GETTEXT writes.
  std::string text(size_t(length) + 1, '\0');
  LResult copied = Send(listBox, LB_GETTEXT, WParam(index), LParam(text.data()));
  // The entry may have changed between the two requests when another thread asks.
  if (copied != length) return {};
  // Drops the terminator.
  text.resize(size_t(length));
  return text;
}

LResult ListBoxProc(Hwnd window, Message message, WParam wParam, LParam lParam) {
  return ControlState<ListBoxState>::Procedure(window, message, wParam, lParam, ListBoxMessage);
}

}  // namespace platform
