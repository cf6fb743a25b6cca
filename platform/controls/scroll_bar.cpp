/*
 * Implements the vertical scroll bar's geometry, input and drawing. The area splits into an
 * up-arrow box, a track and a down-arrow box, and the thumb's size and offset are worked out from
 * total, page and position on each call rather than stored. HitTest maps a point onto these parts,
 * and Press and Drag turn the part and the pointer into a new position through SetPosition, which
 * clamps it. Press records the pressed part; Drag, Paint and the Dragging/Pressed queries read it
 * until Release clears it.
 */
#include "platform/controls/scroll_bar.h"

#include <algorithm>

#include "platform/controls/control_support.h"
#include "platform/gdi.h"

namespace platform::controls {

namespace {

// Smallest thumb height in pixels; a track shorter than this shows no thumb at all.
constexpr int kMinThumb = 8;

// Each arrow box is as tall as the bar is wide, but shrinks to half the height on a bar too short
// for two, so the boxes never overlap; e.g. a 16x20 bar gets 10-pixel arrows.
int ArrowSize(const Rect& area) { return std::min(area.Width(), area.Height() / 2); }

}  // namespace

void VerticalScrollBar::SetRange(int total, int page) {
  // A negative total counts as empty and a page is at least one line, so the thumb's division by
  // total_ (reached only when total_ > page_) stays defined.
  total_ = std::max(0, total);
  page_ = std::max(1, page);
  // A shrunk range may leave the position past the new end, so it is pulled back; e.g. total 100,
  // page 20 allows at most 80.
  position_ = std::clamp(position_, 0, MaxPosition());
}

int VerticalScrollBar::MaxPosition() const { return std::max(0, total_ - page_); }

bool VerticalScrollBar::SetPosition(int position) {
  position = std::clamp(position, 0, MaxPosition());
  // Unchanged after clamping returns false, so a press past either end causes no repaint.
  if (position == position_) return false;
  position_ = position;
  return true;
}

Rect VerticalScrollBar::ThumbRect() const {
  int arrow = ArrowSize(area_);
  int trackTop = area_.top + arrow, trackBottom = area_.bottom - arrow;
  int track = trackBottom - trackTop;
  // An empty thumb also makes HitTest report the track as None.
  if (!Needed() || track < kMinThumb) return {};
  // The thumb is the visible share of the track, multiplied in 64 bits: track 200, page 20, total
  // 100 gives 40 pixels, raised to kMinThumb when the share is tiny.
  int thumb = std::max(kMinThumb, int(int64_t(track) * page_ / total_));
  thumb = std::min(thumb, track);
  int travel = track - thumb;
  // The top moves linearly over the travel: position 40 of 80 with travel 160 puts it 80 pixels
  // below the track top.
  int top = trackTop + (MaxPosition() ? int(int64_t(travel) * position_ / MaxPosition()) : 0);
  return {area_.left, top, area_.right, top + thumb};
}

VerticalScrollBar::Part VerticalScrollBar::HitTest(Point p) const {
  if (!area_.Contains(p)) return Part::None;
  int arrow = ArrowSize(area_);
  if (p.y < area_.top + arrow) return Part::UpArrow;
  if (p.y >= area_.bottom - arrow) return Part::DownArrow;
  Rect thumb = ThumbRect();
  if (thumb.Empty()) return Part::None;
  if (p.y < thumb.top) return Part::PageUp;
  if (p.y >= thumb.bottom) return Part::PageDown;
  return Part::Thumb;
}

bool VerticalScrollBar::Press(Point p) {
  pressed_ = HitTest(p);
  switch (pressed_) {
    case Part::UpArrow: return SetPosition(position_ - 1);
    case Part::DownArrow: return SetPosition(position_ + 1);
    // A track press moves one line less than a page, so the edge line of the old page stays in
    // view, but always at least one line.
    case Part::PageUp: return SetPosition(position_ - std::max(1, page_ - 1));
    case Part::PageDown: return SetPosition(position_ + std::max(1, page_ - 1));
    // Only the grab offset is kept here; the position changes in Drag.
    case Part::Thumb: grabOffset_ = p.y - ThumbRect().top; return false;
    case Part::None: return false;
  }
  return false;
}

bool VerticalScrollBar::Drag(Point p) {
  if (pressed_ != Part::Thumb) return false;
  int arrow = ArrowSize(area_);
  Rect thumb = ThumbRect();
  // Travel is worked out as in ThumbRect, so this mapping inverts the thumb placement.
  int travel = (area_.bottom - arrow) - (area_.top + arrow) - thumb.Height();
  if (travel <= 0) return false;
  int offset = p.y - grabOffset_ - (area_.top + arrow);
  // Round to the nearest line so the thumb lands where the pointer put it.
  int position = int((int64_t(offset) * MaxPosition() * 2 + travel) / (int64_t(travel) * 2));
  // E.g. offset 81, travel 160, MaxPosition 80: (81*80*2+160)/320 = 41; offsets before the track
  // or past the travel are clamped by SetPosition.
  return SetPosition(position);
}

void VerticalScrollBar::Paint(Hdc dc) const {
  if (area_.Empty()) return;
  int arrow = ArrowSize(area_);
  Rect up{area_.left, area_.top, area_.right, area_.top + arrow};
  Rect down{area_.left, area_.bottom - arrow, area_.right, area_.bottom};
  FillSys(dc, {area_.left, up.bottom, area_.right, down.top}, COLOR_SCROLLBAR);
  // The arrows are greyed when everything already fits.
  Color arrowColor = GetSysColor(Needed() ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  for (const auto& [box, isUp] : {std::pair{up, true}, std::pair{down, false}}) {
    Rect face = box;
    bool pressed = (isUp && pressed_ == Part::UpArrow) || (!isUp && pressed_ == Part::DownArrow);
    if (pressed) {
      DrawEdgePair(dc, face, COLOR_BTNSHADOW, COLOR_BTNSHADOW);
    } else {
      DrawRaisedFrame(dc, face);
    }
    FillSys(dc, face, COLOR_BTNFACE);
    Rect glyph = box;
    // A pressed arrow gets a flat shadow edge instead of the raised frame, and its glyph shifts
    // one pixel down and right.
    if (pressed) glyph = {box.left + 1, box.top + 1, box.right + 1, box.bottom + 1};
    DrawArrow(dc, glyph, isUp, arrowColor);
  }
  Rect thumb = ThumbRect();
  if (!thumb.Empty()) {
    DrawRaisedFrame(dc, thumb);
    FillSys(dc, thumb, COLOR_BTNFACE);
  }
}

}  // namespace platform::controls
