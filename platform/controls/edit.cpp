// The edit box's procedure. After its state come the sections:
//   Geometry           the text area, wrapped lines, positions under a point, the caret
//   Changes            the caret, the selection and the user's edits, and the keys
//   Mouse              presses, drags, double clicks, the capture and the wheel
//   Paint
//   Program requests   the messages the program sends, focus, blink, typed characters,
//                      and the one switch

#include "platform/controls/edit.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/controls/control_state.h"
#include "platform/controls/control_support.h"
#include "platform/controls/scroll_bar.h"
#include "platform/gdi.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/window.h"

namespace platform {

using namespace controls;

namespace {

// Pixels kept free inside the border on the left, top and right of the text; TextArea adds none at
// the bottom.
constexpr int kMargin = 1;
constexpr int kCaretWidth = 1;
// Each tick of kBlinkTimer flips the caret phase, so the caret shows for one period and hides for
// the next.
constexpr unsigned kBlinkMs = 530;
// Timer id checked in WM_TIMER; ticks with any other id go to the default procedure.
constexpr uintptr_t kBlinkTimer = 1;
// Lines scrolled per whole wheel notch.
constexpr int kWheelLines = 3;

// One shown line of a box with several lines: the bytes [start, end) are drawn; the next
// line starts at `next`, after the line break (or at `end` when the line was wrapped).
struct Line {
  // Example: "ab\r\ncd" lays out as {0, 2, 4} and {4, 6, 6}; the '\r' is neither drawn nor inside
  // [start, end).
  size_t start = 0, end = 0, next = 0;
};

// Per-window state of the box. The caret, anchor, firstShown and every Line field are byte offsets
// into text. lines is a cache that is valid only while layoutValid; charWidths and lineHeight are
// caches for the current font.
struct EditState {
  std::string text;
  // The anchor stays put while Shift extends the selection; the caret is the end that moves.
  size_t caret = 0, anchor = 0;  // the selection lies between them
  // Byte count; EM_LIMITTEXT with 0 restores SIZE_MAX, meaning no limit.
  size_t limit = SIZE_MAX;
  Hfont font = 0;
  bool focused = false;
  bool caretShown = true;  // the blink phase
  bool selecting = false;  // left button held in the text
  // Wheel delta left over below one notch, carried into the next wheel message.
  int wheelRest = 0;
  // Negative means no remembered x; the next vertical move measures it from the caret, and
  // TextChanged clears it.
  int desiredX = -1;        // x kept while moving up and down through lines
  size_t firstShown = 0;    // one line: the first byte shown at the left edge
  std::vector<Line> lines;  // several lines, laid out on demand
  bool layoutValid = false;
  VerticalScrollBar bar;  // several lines: its position is the first line shown
  // Key: the bytes of one character packed high to low, so a two-byte character is lead << 8 |
  // trail.
  std::unordered_map<uint32_t, int> charWidths;
  int lineHeight = 0;  // of the font; 0 until measured
};

bool IsMultiLine(Hwnd window) { return GetWindowStyle(window) & ES_MULTILINE; }
bool IsReadOnly(Hwnd window) { return GetWindowStyle(window) & ES_READONLY; }
// A one-line box gets no scroll bar even when WS_VSCROLL is set.
bool HasBar(Hwnd window) { return IsMultiLine(window) && (GetWindowStyle(window) & WS_VSCROLL); }

size_t SelStart(const EditState* s) { return std::min(s->caret, s->anchor); }
size_t SelEnd(const EditState* s) { return std::max(s->caret, s->anchor); }
bool HasSelection(const EditState* s) { return s->caret != s->anchor; }

// Steps at least one byte, so a zero length from CharLength cannot stall the word loops, and never
// past text.size().
size_t NextChar(const std::string& text, size_t pos) {
  return std::min(text.size(), pos + std::max<size_t>(1, CharLength(text, pos)));
}

// ---- Geometry --------------------------------------------------------------------------------

Rect TextArea(Hwnd window) {
  // The right edge is clamped so that it never falls left of the left edge, which keeps Width() at
  // zero or above in a narrow box.
  Rect inside = InsideBorder(window);
  int right = inside.right - (HasBar(window) ? kScrollBarWidth : 0);
  return {inside.left + kMargin, inside.top + kMargin,
          std::max(inside.left + kMargin, right - kMargin), inside.bottom};
}

Rect BarArea(Hwnd window) {
  Rect inside = InsideBorder(window);
  // On a box narrower than the bar, the bar starts at the inside left edge instead of beyond it.
  return {std::max(inside.left, inside.right - kScrollBarWidth), inside.top, inside.right,
          inside.bottom};
}

int LineHeight(EditState* state) {
  // Measured lazily and reset to 0 by OnSetFont, so the next call measures the new font.
  if (state->lineHeight <= 0) state->lineHeight = MeasureDc(state->font).LineHeight();
  return state->lineHeight;
}

int CharWidth(EditState* state, const MeasureDc& measure, std::string_view ch) {
  uint32_t key = 0;
  for (char c : ch) key = key << 8 | uint8_t(c);
  // try_emplace inserts a placeholder only for an unseen key, so each character is measured once
  // per font.
  auto [it, added] = state->charWidths.try_emplace(key, 0);
  if (added) it->second = measure.Width(ch);
  return it->second;
}

// Wraps each hard line at the last space that fits, or at the last character that fits.
void Layout(Hwnd window, EditState* state) {
  // Rebuilt only after TextChanged clears layoutValid (text, font, size or style change).
  if (state->layoutValid) return;
  state->lines.clear();
  const std::string& text = state->text;
  // At least 1 so a collapsed box still lays out; with the check below, each line then holds one
  // character.
  int width = std::max(1, TextArea(window).Width());
  MeasureDc measure(state->font);
  size_t pos = 0;
  while (true) {
    size_t newline = text.find('\n', pos);
    size_t hardEnd = newline == std::string::npos ? text.size() : newline;
    // A '\r' before the '\n' is left out of the shown run.
    size_t shownEnd = (hardEnd > pos && text[hardEnd - 1] == '\r') ? hardEnd - 1 : hardEnd;
    size_t lineStart = pos;
    int x = 0;
    size_t lastSpaceEnd = 0;  // just after the last space of the current line
    for (size_t i = pos; i < shownEnd;) {
      size_t length = CharLength(text, i);
      int w = CharWidth(state, measure, std::string_view(text).substr(i, length));
      // Breaks only when the line already holds a character, so a character wider than the box
      // still gets a line of its own.
      if (x + w > width && i > lineStart) {
        // Example with 10-pixel characters and width 50: in "aaa bbb", the second 'b' would reach
        // 60, so the break falls at 4, just after the space, giving {0, 4, 4} and then "bbb".
        size_t breakAt = lastSpaceEnd > lineStart ? lastSpaceEnd : i;
        state->lines.push_back({lineStart, breakAt, breakAt});
        lineStart = breakAt;
        lastSpaceEnd = 0;
        // Scanning restarts at the break, so the characters carried over are measured again on the
        // new line.
        i = breakAt;
        x = 0;
        continue;
      }
      x += w;
      i += length;
      if (text[i - length] == ' ') lastSpaceEnd = i;
    }
    // The rest of the hard line becomes the last entry; empty text still yields one line {0, 0,
    // 0}, so lines is never empty and index 0 is always valid.
    size_t next = newline == std::string::npos ? text.size() : newline + 1;
    state->lines.push_back({lineStart, shownEnd, next});
    if (newline == std::string::npos) break;
    pos = next;
  }
  state->layoutValid = true;
}

size_t LineOf(Hwnd window, EditState* state, size_t pos) {
  Layout(window, state);
  size_t line = 0;
  for (size_t i = 0; i < state->lines.size(); ++i) {
    if (state->lines[i].start <= pos) line = i;
  }
  return line;
}

// Pixel offset of pos from the start of a shown run of the text.
int XWithin(const EditState* state, size_t runStart, size_t pos) {
  if (pos <= runStart) return 0;
  return MeasureDc(state->font)
      .Width(std::string_view(state->text).substr(runStart, pos - runStart));
}

// The character start in [runStart, runEnd] nearest to the pixel offset x.
size_t PosWithin(const EditState* state, size_t runStart, size_t runEnd, int x) {
  // Measures the prefix from runStart at each character and returns whichever boundary of the
  // character under x is nearer. Example: a character spanning 10 to 20 returns its start for x =
  // 14 and its end for x = 16.
  if (x <= 0) return runStart;
  MeasureDc measure(state->font);
  std::string_view text(state->text);
  int previousX = 0;
  for (size_t i = runStart; i < runEnd;) {
    size_t next = std::min(runEnd, i + CharLength(text, i));
    int nextX = measure.Width(text.substr(runStart, next - runStart));
    if (x < nextX) return (x - previousX < nextX - x) ? i : next;
    previousX = nextX;
    i = next;
  }
  return runEnd;
}

int PageLines(Hwnd window, EditState* state) {
  // At least one line even when the box is shorter than a line.
  return std::max(1, TextArea(window).Height() / LineHeight(state));
}

void UpdateBar(Hwnd window, EditState* state) {
  Layout(window, state);
  // Area and range are set on every call because the box size and the line count may have changed
  // since the last one.
  state->bar.SetArea(BarArea(window));
  state->bar.SetRange(int(state->lines.size()), PageLines(window, state));
}

// Scrolls so that the caret shows.
void ShowCaretPlace(Hwnd window, EditState* state) {
  // A hidden box keeps its scroll position; only the caret state changes.
  if (!IsWindowVisible(window)) return;
  if (IsMultiLine(window)) {
    UpdateBar(window, state);
    int line = int(LineOf(window, state, state->caret));
    int first = state->bar.Position(), page = state->bar.Page();
    if (line < first) state->bar.SetPosition(line);
    if (line >= first + page) state->bar.SetPosition(line - page + 1);
    return;
  }
  int width = TextArea(window).Width();
  std::string_view text(state->text);
  // A caret left of the view becomes the first byte shown.
  if (state->caret < state->firstShown) state->firstShown = state->caret;
  MeasureDc measure(state->font);
  auto fits = [&](size_t from, size_t to) {
    // Every character is at least a pixel wide, so more than 2 bytes a pixel never fit; this
    // keeps a huge pasted line from being measured whole.
    if (to - from > 2 * size_t(std::max(0, width))) return false;
    return measure.Width(text.substr(from, to - from)) + kCaretWidth <= width;
  };
  // A binary search finds the earliest character start from which the text up to the caret fits,
  // so as much text as possible shows left of the caret; a later start fits whenever an earlier
  // one does.
  if (!fits(state->firstShown, state->caret)) {
    // The first character start from which the text up to the caret fits.
    std::vector<size_t> starts;
    for (size_t i = state->firstShown; i < state->caret; i += CharLength(text, i)) {
      // Only starts within two bytes a pixel of the caret are candidates, which bounds how much is
      // measured.
      if (state->caret - i <= 2 * size_t(std::max(0, width))) starts.push_back(i);
    }
    // The caret itself closes the list, so the search has a last resort.
    starts.push_back(state->caret);
    size_t low = 0, high = starts.size() - 1;
    while (low < high) {
      size_t middle = (low + high) / 2;
      if (fits(starts[middle], state->caret)) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    state->firstShown = starts[low];
  }
  // Take back room on the left when the text after it no longer fills the box.
  size_t reach = 2 * size_t(std::max(0, width));
  // Nothing to take back when the view already starts at 0 or the tail past firstShown is longer
  // than can fit.
  if (state->firstShown == 0 || text.size() - state->firstShown > reach) return;
  std::vector<size_t> before;  // character starts left of the box that could come back
  for (size_t i = 0; i < state->firstShown; i += CharLength(text, i)) {
    if (text.size() - i <= reach) before.push_back(i);
  }
  // Walks left one character at a time while the whole tail still fits, filling a gap on the right
  // after text at the end was removed.
  for (auto it = before.rbegin(); it != before.rend() && fits(*it, text.size()); ++it) {
    state->firstShown = *it;
  }
}

Rect CaretRect(Hwnd window, EditState* state) {
  Rect area = TextArea(window);
  int height = LineHeight(state);
  if (IsMultiLine(window)) {
    UpdateBar(window, state);
    size_t line = LineOf(window, state, state->caret);
    // The y is relative to the scroll position, so for a line scrolled out of view it falls
    // outside the text area; OnPaint checks for that.
    int y = area.top + (int(line) - state->bar.Position()) * height;
    int x = area.left + XWithin(state, state->lines[line].start, state->caret);
    return {x, y, x + kCaretWidth, y + height};
  }
  int x = area.left + XWithin(state, state->firstShown, state->caret);
  return {x, area.top, x + kCaretWidth, area.top + height};
}

// ---- Changes -------------------------------------------------------------------------------

void Redraw(Hwnd window) { InvalidateRect(window, nullptr, Erase::No); }

// The caret moved or the text changed: show the caret at once and restart its blinking.
void CaretMoved(Hwnd window, EditState* state) {
  // Scrolling comes first so that the caret rectangle handed to text input below matches the new
  // view.
  ShowCaretPlace(window, state);
  Redraw(window);
  if (!state->focused) return;
  state->caretShown = true;
  SetTimer(window, kBlinkTimer, kBlinkMs);
  // Gives the input method the caret's place; not during a composition or in a read-only box.
  if (!IsComposing() && !IsReadOnly(window)) StartTextInput(window, CaretRect(window, state));
}

// Leaves firstShown as it is; ShowCaretPlace corrects it on the next caret move.
void TextChanged(EditState* state) {
  state->layoutValid = false;
  state->desiredX = -1;
}

// Inserted text never ends in half a character (it would swallow the byte after it), and
// what the user pastes into one line stops at the first line break.
enum class Source { User, Program };
std::string Sanitize(Hwnd window, std::string_view text, Source source) {
  // Text stops at the first NUL byte.
  text = text.substr(0, text.find('\0'));
  if (source == Source::User && !IsMultiLine(window)) {
    text = text.substr(0, text.find_first_of("\r\n"));
  }
  size_t end = 0;
  for (size_t i = 0; i < text.size(); i += CharLength(text, i)) {
    // end moves past a character only when it is two bytes long or does not start with a lead
    // byte, so a lead byte left alone at the end is dropped.
    if (CharLength(text, i) == 2 || !core::IsLeadByte(text[i])) end = i + CharLength(text, i);
  }
  return std::string(text.substr(0, end));
}

// Replaces the selection with the text, cut to whole characters within the length limit.
// Returns whether the text changed.
bool ReplaceSelection(EditState* state, std::string_view insert) {
  size_t start = SelStart(state), end = SelEnd(state);
  size_t kept = state->text.size() - (end - start);
  // room is 0 when the remaining text is already at or over the limit. Example: limit 10, 9 bytes
  // with 2 selected keeps 7, leaving room for 3 bytes.
  size_t room = state->limit > kept ? state->limit - kept : 0;
  insert = insert.substr(0, FitWholeChars(insert, room));
  // An empty selection with nothing to insert is no change, so no EN_CHANGE follows.
  if (start == end && insert.empty()) return false;
  state->text.replace(start, end - start, insert);
  // Both ends collapse just after the inserted text.
  state->caret = state->anchor = start + insert.size();
  TextChanged(state);
  return true;
}

// A change by the user: redraw and tell the parent when the text changed.
void UserEdit(Hwnd window, EditState* state, std::string_view insert) {
  // In a read-only box the edit is dropped without a notification or caret update.
  if (IsReadOnly(window)) return;
  bool changed = ReplaceSelection(state, insert);
  // Runs even when nothing changed so the caret shows and its blink restarts.
  CaretMoved(window, state);
  if (changed) NotifyCommand(window, EN_CHANGE);
}

void MoveCaret(Hwnd window, EditState* state, size_t pos, bool extend) {
  state->caret = pos;
  if (!extend) state->anchor = pos;
  CaretMoved(window, state);
}

// Only space, tab, CR and LF separate words; punctuation and every other byte count as word bytes.
bool IsWordByte(char c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n'; }

// Skips the rest of the current word, then the separators after it, landing at the start of the
// next word. Example: "ab  cd" from 0 gives 4.
size_t WordRight(const std::string& text, size_t pos) {
  while (pos < text.size() && IsWordByte(text[pos])) pos = NextChar(text, pos);
  while (pos < text.size() && !IsWordByte(text[pos])) pos = NextChar(text, pos);
  return pos;
}

// Skips separators to the left, then the word, landing at a word start. Example: "ab  cd" from 6
// gives 4, and from 4 gives 0.
size_t WordLeft(const std::string& text, size_t pos) {
  while (pos > 0 && !IsWordByte(text[PreviousCharStart(text, pos)])) {
    pos = PreviousCharStart(text, pos);
  }
  while (pos > 0 && IsWordByte(text[PreviousCharStart(text, pos)])) {
    pos = PreviousCharStart(text, pos);
  }
  return pos;
}

size_t VerticalTarget(Hwnd window, EditState* state, int lineDelta) {
  size_t line = LineOf(window, state, state->caret);
  const Line& from = state->lines[line];
  // The x is measured only on the first of several vertical moves, so passing through a short line
  // does not pull the caret left for the lines after it.
  if (state->desiredX < 0) state->desiredX = XWithin(state, from.start, state->caret);
  int target = std::clamp(int(line) + lineDelta, 0, int(state->lines.size()) - 1);
  const Line& to = state->lines[size_t(target)];
  return PosWithin(state, to.start, to.end, state->desiredX);
}

void CopySelection(const EditState* state) {
  // With nothing selected the clipboard is left as it was.
  if (HasSelection(state)) {
    SetClipboardText(
        std::string_view(state->text).substr(SelStart(state), SelEnd(state) - SelStart(state)));
  }
}

// False for the keys the box leaves to the default procedure.
bool OnKeyDown(Hwnd window, EditState* state, KeyStroke stroke) {
  // Returning true swallows the key so the default procedure never sees it during a composition.
  if (IsComposing()) return true;  // the input method owns the keys meanwhile
  const uint32_t key = stroke.key;
  bool shift = stroke.Shift(), control = stroke.Control();
  bool multi = IsMultiLine(window);
  const std::string& text = state->text;
  int keepX = state->desiredX;
  // Every key forgets the remembered x; only the vertical keys put it back below.
  state->desiredX = -1;
  if (stroke.Alt()) return false;
  switch (key) {
    case VK_LEFT:
      // Without Shift, Left on a selection collapses it to its left end instead of moving past it.
      if (HasSelection(state) && !shift) {
        MoveCaret(window, state, SelStart(state), false);
      } else {
        MoveCaret(window, state,
                  control ? WordLeft(text, state->caret) : PreviousCharStart(text, state->caret),
                  shift);
      }
      return true;
    case VK_RIGHT:
      if (HasSelection(state) && !shift) {
        MoveCaret(window, state, SelEnd(state), false);
      } else {
        MoveCaret(window, state,
                  control ? WordRight(text, state->caret) : NextChar(text, state->caret), shift);
      }
      return true;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: {
      if (!multi) {
        const uint32_t along = (key == VK_UP || key == VK_PRIOR) ? VK_LEFT : VK_RIGHT;
        // A one-line box treats Up and Page Up as Left and Down and Page Down as Right, with the
        // same modifiers.
        return OnKeyDown(window, state, {along, stroke.modifiers});
      }
      int step = (key == VK_UP || key == VK_DOWN) ? 1 : PageLines(window, state);
      int delta = (key == VK_UP || key == VK_PRIOR) ? -step : step;
      state->desiredX = keepX;
      size_t pos = VerticalTarget(window, state, delta);
      int x = state->desiredX;
      MoveCaret(window, state, pos, shift);
      // Puts back the x chosen by VerticalTarget so the next Up or Down aims at the same column.
      state->desiredX = x;
      return true;
    }
    case VK_HOME:
    case VK_END: {
      size_t pos;
      // Ctrl, or a one-line box, goes to the ends of the whole text; otherwise to the ends of the
      // shown line, which LineOf has just laid out.
      if (!multi || control) {
        pos = key == VK_HOME ? 0 : text.size();
      } else {
        const Line& line = state->lines[LineOf(window, state, state->caret)];
        pos = key == VK_HOME ? line.start : line.end;
      }
      MoveCaret(window, state, pos, shift);
      return true;
    }
    case VK_BACK:
      if (!HasSelection(state) && state->caret > 0) {
        // Without a selection, the anchor moves to the previous character or word start so the
        // empty insert below deletes that span; with a selection only the selection goes.
        state->anchor =
            control ? WordLeft(text, state->caret) : PreviousCharStart(text, state->caret);
      }
      UserEdit(window, state, {});
      return true;
    case VK_DELETE:
      // The UserEdit below then deletes the selection; a read-only box still copies it.
      if (shift && !control) {  // Shift+Delete cuts
        CopySelection(state);
      } else if (!HasSelection(state) && state->caret < text.size()) {
        state->anchor = control ? WordRight(text, state->caret) : NextChar(text, state->caret);
      }
      UserEdit(window, state, {});
      return true;
    case VK_INSERT:
      if (control && !shift) CopySelection(state);
      // Other modifier combinations of Insert do nothing but are still swallowed.
      if (shift && !control)
        UserEdit(window, state, Sanitize(window, GetClipboardText(), Source::User));
      return true;
    case VK_RETURN:
      // A one-line box passes Enter to the default procedure; a multi-line box inserts CR LF,
      // which Layout splits at the '\n'.
      if (!multi) return false;
      UserEdit(window, state, "\r\n");
      return true;
    default: break;
  }
  // Letter shortcuts match the upper-case key codes and apply only without Shift.
  if (control && !shift) {
    switch (key) {
      case 'A':
        state->anchor = 0;
        MoveCaret(window, state, text.size(), true);
        return true;
      case 'C': CopySelection(state); return true;
      case 'X':
        // A read-only box ignores Ctrl+X entirely, copying nothing.
        if (IsReadOnly(window)) return true;
        CopySelection(state);
        UserEdit(window, state, {});
        return true;
      case 'V':
        UserEdit(window, state, Sanitize(window, GetClipboardText(), Source::User));
        return true;
      default: break;
    }
  }
  // Keys not handled above, such as Tab and Esc, go to the default procedure.
  return false;
}

// ---- Mouse ---------------------------------------------------------------------------------

size_t PosAt(Hwnd window, EditState* state, Point p) {
  Rect area = TextArea(window);
  if (IsMultiLine(window)) {
    UpdateBar(window, state);
    // A point above the text area is row -1, and the line is clamped into range, so a drag past
    // either edge stops at the first or last line.
    int row = p.y < area.top ? -1 : (p.y - area.top) / LineHeight(state);
    int line = std::clamp(state->bar.Position() + row, 0, int(state->lines.size()) - 1);
    const Line& l = state->lines[size_t(line)];
    return PosWithin(state, l.start, l.end, p.x - area.left);
  }
  // Left of the text area the position is one character before the view, so the caret move scrolls
  // the view left during a drag.
  if (p.x < area.left && state->firstShown > 0) {
    return PreviousCharStart(state->text, state->firstShown);
  }
  size_t pos = PosWithin(state, state->firstShown, state->text.size(), p.x - area.left);
  // Right of the text area the position is one character further on, so a drag scrolls right.
  if (p.x >= area.right) pos = NextChar(state->text, pos);
  return pos;
}

// extend: Shift is held, so the selection grows to the point.
void OnLeftDown(Hwnd window, EditState* state, Point p, bool extend) {
  // Focus is taken first so that the caret move below starts the blink and text input.
  if (GetFocus() != window) SetFocus(window);
  if (HasBar(window) && BarArea(window).Contains(p)) {
    UpdateBar(window, state);
    // EN_VSCROLL goes out only when the bar reports that its press moved it; capture keeps later
    // moves reaching the bar.
    if (state->bar.Press(p)) NotifyCommand(window, EN_VSCROLL);
    SetCapture(window);
    Redraw(window);
    return;
  }
  // Set before the caret move so that later mouse moves extend the selection from here.
  state->selecting = true;
  SetCapture(window);
  MoveCaret(window, state, PosAt(window, state, p), extend);
}

void OnDoubleClick(Hwnd window, EditState* state, Point p) {
  const std::string& text = state->text;
  size_t pos = PosAt(window, state, p);
  size_t start = pos, end = pos;
  // Extends over the word bytes on both sides of the point; a point on the separator just after a
  // word selects that word, and one between two separators selects nothing.
  while (start > 0 && IsWordByte(text[PreviousCharStart(text, start)])) {
    start = PreviousCharStart(text, start);
  }
  while (end < text.size() && IsWordByte(text[end])) end = NextChar(text, end);
  state->anchor = start;
  MoveCaret(window, state, end, true);
}

void OnMouseMove(Hwnd window, EditState* state, Point p) {
  // A pressed bar takes the drag ahead of any selection.
  if (state->bar.Pressed()) {
    if (state->bar.Drag(p)) {
      Redraw(window);
      NotifyCommand(window, EN_VSCROLL);
    }
    return;
  }
  if (state->selecting) MoveCaret(window, state, PosAt(window, state, p), true);
}

void EndMouse(Hwnd window, EditState* state) {
  bool hadBar = state->bar.Pressed();
  state->selecting = false;
  state->bar.Release();
  // Redraws only after a bar press so that its pressed look goes away.
  if (hadBar) Redraw(window);
  // Capture is released only when this box holds it.
  if (GetCapture() == window) ReleaseCapture();
}

void OnCaptureChanged(Hwnd window, EditState* state, Hwnd newCapture) {
  // Losing capture to another window ends the drag or bar press without releasing capture again.
  if (newCapture == window) return;
  state->selecting = false;
  state->bar.Release();
}

// False for a box of one line, which leaves the wheel to the default procedure.
bool OnWheel(Hwnd window, EditState* state, int delta) {
  if (!IsMultiLine(window)) return false;
  state->wheelRest += delta;
  // Partial notches carry over: deltas of 180 then 60 give one notch each, leaving 60 and then 0.
  // A negative rest truncates toward zero, so -60 waits for more.
  int notches = state->wheelRest / 120;
  state->wheelRest -= notches * 120;
  UpdateBar(window, state);
  // A positive delta scrolls toward the top; nothing is redrawn or reported when SetPosition
  // reports no change.
  if (notches && state->bar.SetPosition(state->bar.Position() - notches * kWheelLines)) {
    Redraw(window);
    NotifyCommand(window, EN_VSCROLL);
  }
  return true;
}

// ---- Paint ---------------------------------------------------------------------------------

struct PaintContext {
  Hdc dc;
  Color text;
  // False hides the selection band; the text still draws.
  bool showSelection;
  size_t selStart, selEnd;
  int height;
  Rect area;
};

// Draws the whole run in the text colour, then fills the selected part with the highlight colour
// and draws those bytes again over it, clipped to the area's right edge.
void DrawRun(EditState* state, const PaintContext& c, size_t start, size_t end, int y) {
  std::string_view text(state->text);
  Rect rect{c.area.left, y, c.area.right, y + c.height};
  SetTextColor(c.dc, c.text);
  DrawText(c.dc, text.substr(start, end - start), &rect, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
  size_t s = std::max(start, c.selStart), e = std::min(end, c.selEnd);
  if (!c.showSelection || s >= e) return;
  int x0 = c.area.left + XWithin(state, start, s);
  int x1 = c.area.left + XWithin(state, start, e);
  Rect band{x0, y, std::min(x1, c.area.right), y + c.height};
  if (band.Empty()) return;
  FillSys(c.dc, band, COLOR_HIGHLIGHT);
  SetTextColor(c.dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  DrawText(c.dc, text.substr(s, e - s), &band, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
}

void OnPaint(Hwnd window, EditState* state) {
  PaintStruct paint;
  Hdc dc = BeginPaint(window, &paint);
  // Without a device context nothing is painted.
  if (!dc) return;
  bool active = IsWindowEnabled(window) && !IsReadOnly(window);
  // An enabled, writable box asks the parent with WM_CTLCOLOREDIT and the window colour as
  // default; otherwise WM_CTLCOLORSTATIC with the button face.
  Hbrush brush = AskControlColors(window, active ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC, dc,
                                  active ? COLOR_WINDOW : COLOR_BTNFACE, COLOR_WINDOWTEXT);
  PaintContext c{dc,
                 IsWindowEnabled(window) ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT),
                 state->focused || (GetWindowStyle(window) & ES_NOHIDESEL),
                 SelStart(state),
                 SelEnd(state),
                 LineHeight(state),
                 TextArea(window)};
  DrawBorder(window, dc);
  Rect inside = InsideBorder(window);
  Rect fill = inside;
  // The fill stops at the scroll bar, which paints itself.
  if (HasBar(window)) fill.right = BarArea(window).left;
  // A null brush leaves the background unpainted.
  if (!IsNullBrush(brush)) FillRect(dc, fill, brush);

  Selected font(dc, FontOrDefault(state->font));
  // Transparent text keeps each DrawText from covering the fill and the highlight band.
  SetBkMode(dc, BkMode::Transparent);
  if (IsMultiLine(window)) {
    UpdateBar(window, state);
    int y = c.area.top;
    // Draws from the first scrolled line until the lines or the area's height run out.
    for (size_t i = size_t(state->bar.Position()); i < state->lines.size() && y < c.area.bottom;
         ++i, y += c.height) {
      DrawRun(state, c, state->lines[i].start, state->lines[i].end, y);
    }
    if (HasBar(window)) state->bar.Paint(dc);
  } else {
    // No more than can show: at most two bytes a pixel.
    size_t shown = state->firstShown + 2 * size_t(std::max(0, c.area.Width())) + 2;
    DrawRun(state, c, state->firstShown,
            shown >= state->text.size() ? state->text.size() : SnapToCharStart(state->text, shown),
            c.area.top);
  }
  if (state->focused && state->caretShown) {
    Rect caret = CaretRect(window, state);
    // The caret is drawn only when its top lies within the text area, so one scrolled out of view
    // is skipped.
    if (caret.top >= c.area.top && caret.top < c.area.bottom) FillColor(dc, caret, c.text);
  }
  EndPaint(window, &paint);
}

// ---- Program requests ----------------------------------------------------------------------

LResult OnSetText(Hwnd window, EditState* state, const char* text) {
  // Replaces the text whole, without Sanitize or the length limit, and resets caret, selection and
  // scrolling.
  state->text = text;
  state->caret = state->anchor = 0;
  state->firstShown = 0;
  state->bar.SetPosition(0);
  TextChanged(state);
  CaretMoved(window, state);
  NotifyCommand(window, EN_CHANGE);
  return 1;
}

LResult OnGetText(const EditState* state, size_t size, char* out) {
  // size counts the terminating NUL; the copy takes at most size - 1 bytes, cut to whole
  // characters, and the result leaves out the NUL.
  if (!out || size == 0) return 0;
  size_t count = FitWholeChars(state->text, size - 1);
  std::memcpy(out, state->text.data(), count);
  out[count] = '\0';
  return LResult(count);
}

LResult OnGetSel(const EditState* state, uint32_t* startOut, uint32_t* endOut) {
  uint32_t start = uint32_t(SelStart(state)), end = uint32_t(SelEnd(state));
  if (startOut) *startOut = start;
  if (endOut) *endOut = end;
  // The pointers get the full offsets; the packed result holds each offset capped at 0xFFFF.
  return MakeLParam(int(std::min<uint32_t>(start, 0xFFFF)), int(std::min<uint32_t>(end, 0xFFFF)));
}

// A negative start keeps the selection's anchor; a negative end is the end of the text.
void OnSetSel(Hwnd window, EditState* state, long long start, long long end) {
  long long size = (long long)state->text.size();
  if (start < 0) {
    // A negative start collapses the selection at the caret.
    state->anchor = state->caret;
  } else {
    if (end < 0) end = size;
    // Both ends are clamped to the text and snapped to character starts. Example: (0, -1) puts the
    // anchor at 0 and the caret at the end, selecting everything.
    state->anchor = SnapToCharStart(state->text, size_t(std::min(start, size)));
    state->caret = SnapToCharStart(state->text, size_t(std::min(end, size)));
  }
  state->desiredX = -1;
  CaretMoved(window, state);
}

void OnReplaceSel(Hwnd window, EditState* state, const char* text) {
  // Program text keeps its line breaks even in one line, and a read-only box still takes it;
  // EN_CHANGE follows even when nothing changed.
  ReplaceSelection(state, Sanitize(window, text, Source::Program));
  CaretMoved(window, state);
  NotifyCommand(window, EN_CHANGE);
}

void OnSetReadOnly(Hwnd window, bool readOnly) {
  uint32_t style = GetWindowStyle(window);
  SetWindowStyle(window, readOnly ? style | ES_READONLY : style & ~ES_READONLY);
  Redraw(window);
}

void OnSetFont(Hwnd window, EditState* state, Hfont font, bool redraw) {
  state->font = font;
  // Cached widths and the line height belong to the old font, so both are dropped and the layout
  // is redone.
  state->charWidths.clear();
  state->lineHeight = 0;
  TextChanged(state);
  if (redraw) Redraw(window);
}

void OnFocusChanged(Hwnd window, EditState* state, bool focused) {
  state->focused = focused;
  if (focused) {
    // Gaining focus starts the blink and text input through CaretMoved.
    CaretMoved(window, state);
    return;
  }
  KillTimer(window, kBlinkTimer);
  StopTextInput();
  // Losing focus also ends any drag or bar press, and the redraw hides the caret and, without
  // ES_NOHIDESEL, the selection.
  EndMouse(window, state);
  Redraw(window);
}

void OnBlink(Hwnd window, EditState* state) {
  // Only the caret's rectangle is invalidated, not the whole box.
  state->caretShown = !state->caretShown;
  if (state->focused) {
    Rect caret = CaretRect(window, state);
    InvalidateRect(window, &caret, Erase::No);
  }
}

// One GBK character typed: a byte, or lead << 8 | trail. Control characters type nothing.
void OnChar(Hwnd window, EditState* state, uint32_t character) {
  // Values below 0x20 and 0x7F type nothing; two-byte values above 0xFF pass through to CharBytes.
  if (character < 0x20 || character == 0x7F || IsReadOnly(window)) return;
  UserEdit(window, state, CharBytes(character));
}

void StartEdit(Hwnd, EditState* state, const CreateStruct& create) {
  // The initial text is taken as given, with no Sanitize, no limit and no EN_CHANGE.
  if (create.text) state->text = create.text;
}

LResult EditMessage(Hwnd window, EditState* state, Message message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_PAINT: OnPaint(window, state); return 0;
    // Returning 1 skips a separate erase; OnPaint fills the background itself.
    case WM_ERASEBKGND: return 1;
    case WM_SETTEXT: return OnSetText(window, state, TextFromLParam(lParam));
    case WM_GETTEXT: return OnGetText(state, size_t(wParam), reinterpret_cast<char*>(lParam));
    case WM_GETTEXTLENGTH: return LResult(state->text.size());
    case WM_SETFONT: OnSetFont(window, state, Hfont(wParam), lParam != 0); return 0;
    case WM_GETFONT: return LResult(state->font);
    case WM_SIZE:
    case WM_STYLECHANGED:
      // A new size or style can change the wrap width or whether the box has several lines, so the
      // layout is redone.
      TextChanged(state);
      Redraw(window);
      return 0;
    case WM_ENABLE: Redraw(window); return 0;
    case WM_SETFOCUS: OnFocusChanged(window, state, true); return 0;
    case WM_KILLFOCUS: OnFocusChanged(window, state, false); return 0;
    case WM_TIMER:
      if (wParam != kBlinkTimer) return DefWindowProc(window, message, wParam, lParam);
      OnBlink(window, state);
      return 0;
    case WM_CHAR: OnChar(window, state, uint32_t(wParam)); return 0;
    case WM_KEYDOWN:
      if (OnKeyDown(window, state, KeyFromWords(wParam, lParam))) return 0;
      return DefWindowProc(window, message, wParam, lParam);
    case WM_LBUTTONDOWN:
      OnLeftDown(window, state, PointFromLParam(lParam),
                 (MouseKeysFromWParam(wParam) & MK_SHIFT) != 0);
      return 0;
    case WM_LBUTTONDBLCLK: OnDoubleClick(window, state, PointFromLParam(lParam)); return 0;
    case WM_MOUSEMOVE: OnMouseMove(window, state, PointFromLParam(lParam)); return 0;
    case WM_LBUTTONUP: EndMouse(window, state); return 0;
    case WM_CAPTURECHANGED: OnCaptureChanged(window, state, Hwnd(lParam)); return 0;
    case WM_MOUSEWHEEL:
      if (OnWheel(window, state, WheelDeltaFromWParam(wParam))) return 0;
      return DefWindowProc(window, message, wParam, lParam);

    case EM_GETSEL:
      return OnGetSel(state, reinterpret_cast<uint32_t*>(wParam),
                      reinterpret_cast<uint32_t*>(lParam));
    // wParam goes through LParam so that a start of -1 reads as negative.
    case EM_SETSEL: OnSetSel(window, state, LParam(wParam), lParam); return 0;
    case EM_REPLACESEL: OnReplaceSel(window, state, TextFromLParam(lParam)); return 0;
    // A new limit does not cut text already longer than it.
    case EM_LIMITTEXT: state->limit = wParam ? size_t(wParam) : SIZE_MAX; return 0;
    case EM_SETREADONLY: OnSetReadOnly(window, wParam != 0); return 1;
    case EM_GETLINECOUNT:
      // A one-line box always reports one line.
      if (!IsMultiLine(window)) return 1;
      Layout(window, state);
      return LResult(state->lines.size());
    case EM_GETFIRSTVISIBLELINE:
      // In one line the result is the byte offset of the first shown character, not a line number.
      if (!IsMultiLine(window)) return LResult(state->firstShown);
      return state->bar.Position();
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

}  // namespace

LResult EditProc(Hwnd window, Message message, WParam wParam, LParam lParam) {
  // Every message reaches EditMessage through ControlState<EditState>::Procedure, which is also
  // given StartEdit.
  return ControlState<EditState>::Procedure(window, message, wParam, lParam, EditMessage,
                                            StartEdit);
}

}  // namespace platform
