#pragma once
// The vertical scroll bar that edits and list boxes draw inside their own client area: two
// arrow boxes, a track and a thumb sized to the visible share. Positions count lines
// (or entries); the owning control turns them into pixels.

#include "platform/types.h"

namespace platform::controls {

constexpr int kScrollBarWidth = 16;

class VerticalScrollBar {
 public:
  enum class Part { None, UpArrow, DownArrow, PageUp, PageDown, Thumb };

  // area: the bar's rectangle in the control's client coordinates.
  void SetArea(const Rect& area) { area_ = area; }
  const Rect& Area() const { return area_; }
  // total: lines in all; page: lines that fit; position: the first line shown.
  void SetRange(int total, int page);
  int Total() const { return total_; }
  int Page() const { return page_; }
  int MaxPosition() const;
  // Clamped to 0..MaxPosition(); returns whether the position changed.
  bool SetPosition(int position);
  int Position() const { return position_; }
  bool Needed() const { return total_ > page_; }

  Part HitTest(Point client) const;
  Rect ThumbRect() const;

  // A press on the bar: arrows step one line, the track steps a page, the thumb starts a
  // drag. Returns whether the position changed.
  bool Press(Point client);
  // Pointer motion while pressed (only the thumb follows it).
  bool Drag(Point client);
  void Release() { pressed_ = Part::None; }
  bool Dragging() const { return pressed_ == Part::Thumb; }
  bool Pressed() const { return pressed_ != Part::None; }

  void Paint(Hdc dc) const;

 private:
  Rect area_;
  int total_ = 0, page_ = 0, position_ = 0;
  Part pressed_ = Part::None;
  int grabOffset_ = 0;  // pointer distance from the thumb's top while dragging
};

}  // namespace platform::controls
