// The headless display: surfaces and a screen in memory, input from tests.

#include "platform/display/headless.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

namespace platform::display {

// ---- Input ------------------------------------------------------------------------------

void HeadlessDisplay::Push(Event event) {
  // Callers already hold mutex_; notify_all wakes any WaitEvent blocked on wakeUp_ so it can take
  // the new event.
  events_.push_back(std::move(event));
  wakeUp_.notify_all();
}

// zOrder_ runs from the top down, so the first visible, non-minimised surface containing the point
// is the one on top there; 0 when the point is over none. Needs mutex_ held.
SurfaceId HeadlessDisplay::SurfaceAtLocked(Point screen) const {
  for (SurfaceId id : zOrder_) {
    const Surface& s = surfaces_.at(id);
    if (s.info.visible && !s.info.minimized && s.info.params.rect.Contains(screen)) return id;
  }
  return 0;
}

void HeadlessDisplay::MouseEvent(Event::Kind kind, Point screen, MouseButton button) {
  SurfaceId under = SurfaceAtLocked(screen);
  // While any button is down, every mouse event goes to the surface the first button was pressed
  // on, wherever the pointer is. This stands in for mouse capture, which is why CaptureMouse does
  // nothing.
  SurfaceId to = buttonsHeld_ > 0 ? pressedOn_ : under;
  if (kind == Event::Kind::MouseDown) {
    // Only the first of several held buttons chooses the target. Pressing A then B over another
    // surface keeps events on the first surface.
    if (buttonsHeld_++ == 0) pressedOn_ = to = under;
    // A press moves keyboard focus to its target unless that target is a popup; a press over no
    // surface (0) leaves focus as it was.
    if (auto it = surfaces_.find(to);
        it != surfaces_.end() && it->second.info.params.frame != FrameKind::Popup) {
      focused_ = to;
    }
  }
  // The release is still sent to the pressed surface, because to was worked out before pressedOn_
  // is cleared. A stray release with no button held is not counted.
  if (kind == Event::Kind::MouseUp && buttonsHeld_ > 0 && --buttonsHeld_ == 0) pressedOn_ = 0;
  // A move over no surface while no button is held becomes MouseLeave with surface 0. With a
  // button held, to is the pressed surface, so no leave is sent.
  if (kind == Event::Kind::MouseMove && to == 0) {
    Event leave;
    leave.kind = Event::Kind::MouseLeave;
    Push(std::move(leave));
    return;
  }
  Event e;
  e.kind = kind;
  e.surface = to;
  e.point = screen;
  e.button = button;
  Push(std::move(e));
}

void HeadlessDisplay::MoveMouse(Point screen) {
  std::lock_guard lock(mutex_);
  MouseEvent(Event::Kind::MouseMove, screen, MouseButton::Left);
}

void HeadlessDisplay::PressMouse(Point screen, MouseButton button) {
  std::lock_guard lock(mutex_);
  MouseEvent(Event::Kind::MouseDown, screen, button);
}

void HeadlessDisplay::ReleaseMouse(Point screen, MouseButton button) {
  std::lock_guard lock(mutex_);
  MouseEvent(Event::Kind::MouseUp, screen, button);
}

// All three events are queued under one lock, so no other test input can come between them.
void HeadlessDisplay::Click(Point screen, MouseButton button) {
  std::lock_guard lock(mutex_);
  MouseEvent(Event::Kind::MouseMove, screen, button);
  MouseEvent(Event::Kind::MouseDown, screen, button);
  MouseEvent(Event::Kind::MouseUp, screen, button);
}

void HeadlessDisplay::TurnWheel(Point screen, int delta) {
  std::lock_guard lock(mutex_);
  Event e;
  e.kind = Event::Kind::MouseWheel;
  // The wheel goes to the surface under the point even while a button is held elsewhere.
  e.surface = SurfaceAtLocked(screen);
  e.point = screen;
  e.wheel = delta;
  Push(std::move(e));
}

// Keys and text go to the surface with the keyboard focus as it is when they are given.
void HeadlessDisplay::KeyboardEvent(Event::Kind kind, uint32_t key, uint32_t modifiers,
                                    std::string_view utf8) {
  std::lock_guard lock(mutex_);
  Event e;
  e.kind = kind;
  // With no focused surface the event carries surface 0.
  e.surface = focused_;
  e.key = key;
  e.modifiers = modifiers;
  e.text = std::string(utf8);
  Push(std::move(e));
}

void HeadlessDisplay::KeyDown(uint32_t key, uint32_t modifiers) {
  KeyboardEvent(Event::Kind::KeyDown, key, modifiers, {});
}

void HeadlessDisplay::KeyUp(uint32_t key, uint32_t modifiers) {
  KeyboardEvent(Event::Kind::KeyUp, key, modifiers, {});
}

void HeadlessDisplay::PressKey(uint32_t key, uint32_t modifiers) {
  KeyDown(key, modifiers);
  KeyUp(key, modifiers);
}

void HeadlessDisplay::TypeText(std::string_view utf8) {
  // Text carries key 0 and no modifiers; only the text field matters.
  KeyboardEvent(Event::Kind::TextInput, 0, 0, utf8);
}

void HeadlessDisplay::Compose(std::string_view utf8) {
  KeyboardEvent(Event::Kind::TextEditing, 0, 0, utf8);
}

void HeadlessDisplay::RequestClose(SurfaceId surface) {
  std::lock_guard lock(mutex_);
  Event e;
  e.kind = Event::Kind::CloseRequest;
  e.surface = surface;
  Push(std::move(e));
}

void HeadlessDisplay::AdvanceClock(uint64_t ms) {
  std::lock_guard lock(mutex_);
  // The clock moves only here, so tests control time exactly. Setting woken_ makes a waiting
  // WaitEvent return false, and its caller can then check timers against the new NowMs.
  clock_ += ms;
  woken_ = true;
  wakeUp_.notify_all();
}

// ---- What the screen shows ----------------------------------------------------------------

std::vector<SurfaceId> HeadlessDisplay::Surfaces() const {
  std::lock_guard lock(mutex_);
  // A copy of the stacking order, top first.
  return zOrder_;
}

std::optional<HeadlessDisplay::SurfaceInfo> HeadlessDisplay::Info(SurfaceId surface) const {
  std::lock_guard lock(mutex_);
  auto it = surfaces_.find(surface);
  if (it == surfaces_.end()) return std::nullopt;
  return it->second.info;
}

SurfaceId HeadlessDisplay::SurfaceAt(Point screen) const {
  std::lock_guard lock(mutex_);
  return SurfaceAtLocked(screen);
}

SurfaceId HeadlessDisplay::FocusedSurface() const {
  std::lock_guard lock(mutex_);
  return focused_;
}

uint32_t HeadlessDisplay::PixelAt(SurfaceId surface, Point local) const {
  std::lock_guard lock(mutex_);
  auto it = surfaces_.find(surface);
  if (it == surfaces_.end()) return 0;
  const Surface& s = it->second;
  // Outside the surface, or for an unknown id, the answer is 0, the same value as an unpresented
  // pixel.
  if (local.x < 0 || local.y < 0 || local.x >= s.width || local.y >= s.height) return 0;
  // screen holds only what Present copied, not the caller's current pixels.
  return s.screen[size_t(local.y) * s.width + local.x];
}

bool HeadlessDisplay::SavePng(SurfaceId surface, const std::string& path) const {
  std::vector<uint32_t> pixels;
  int width, height;
  {
    std::lock_guard lock(mutex_);
    auto it = surfaces_.find(surface);
    if (it == surfaces_.end() || it->second.width == 0 || it->second.height == 0) return false;
    // The pixels are copied under the lock and written to disk after it is released, so file
    // output does not block the display.
    pixels = it->second.screen;
    width = it->second.width;
    height = it->second.height;
  }
  // Cairo's ARGB32 is premultiplied, native-endian 32-bit, the same layout as PixelView, so the
  // buffer goes in unchanged with a stride of width * 4 bytes.
  cairo_surface_t* image =
      cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                          CAIRO_FORMAT_ARGB32, width, height, width * 4);
  bool ok = cairo_surface_write_to_png(image, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(image);
  return ok;
}

std::string HeadlessDisplay::ClipboardText() const {
  std::lock_guard lock(mutex_);
  return clipboard_;
}

bool HeadlessDisplay::TextInputActive() const {
  std::lock_guard lock(mutex_);
  return textInput_;
}

Cursor HeadlessDisplay::CurrentCursor() const {
  std::lock_guard lock(mutex_);
  return cursor_;
}

// ---- Display ------------------------------------------------------------------------------

Size HeadlessDisplay::ScreenSize() { return kScreenSize; }

SurfaceId HeadlessDisplay::CreateSurface(const SurfaceParams& params) {
  std::lock_guard lock(mutex_);
  // Ids count up from nextSurface_ and are not reused within this display.
  SurfaceId id = nextSurface_++;
  Surface& s = surfaces_[id];
  s.info.params = params;
  // A reversed rect gives an empty surface rather than a negative size.
  s.width = std::max(0, params.rect.Width());
  s.height = std::max(0, params.rect.Height());
  s.screen.assign(size_t(s.width) * s.height, 0);
  // New surfaces go on top of their band: topmost ones above all, the others above the
  // other ordinary ones.
  auto at = zOrder_.begin();
  if (!params.topmost) {
    // An ordinary surface goes just below the last topmost one. Example: order [T1, A, B] with T1
    // topmost; a new ordinary C gives [T1, C, A, B], while a new topmost one goes in front of T1.
    at = std::find_if(zOrder_.begin(), zOrder_.end(),
                      [&](SurfaceId other) { return !surfaces_.at(other).info.params.topmost; });
  }
  zOrder_.insert(at, id);
  return id;
}

void HeadlessDisplay::DestroySurface(SurfaceId surface) {
  std::lock_guard lock(mutex_);
  surfaces_.erase(surface);
  std::erase(zOrder_, surface);
  // Focus and the press target are cleared so no later event names a dead id. buttonsHeld_ is
  // kept, so mouse events until the release go to surface 0.
  if (focused_ == surface) focused_ = 0;
  if (pressedOn_ == surface) pressedOn_ = 0;
}

void HeadlessDisplay::ShowSurface(SurfaceId surface, bool show) {
  std::lock_guard lock(mutex_);
  auto it = surfaces_.find(surface);
  if (it == surfaces_.end()) return;
  it->second.info.visible = show;
  if (show) it->second.info.minimized = false;
  // Hiding takes focus away; showing does not give it back.
  if (!show && focused_ == surface) focused_ = 0;
}

void HeadlessDisplay::MoveSurface(SurfaceId surface, const Rect& rect) {
  std::lock_guard lock(mutex_);
  auto it = surfaces_.find(surface);
  // Only the recorded rect changes; the pixel buffer takes its new size at the next Present.
  if (it != surfaces_.end()) it->second.info.params.rect = rect;
}

void HeadlessDisplay::RaiseSurface(SurfaceId surface, bool activate) {
  std::lock_guard lock(mutex_);
  auto it = surfaces_.find(surface);
  if (it == surfaces_.end()) return;
  std::erase(zOrder_, surface);
  // Topmost surfaces stay above the others.
  auto at = zOrder_.begin();
  if (!it->second.info.params.topmost) {
    at = std::find_if(zOrder_.begin(), zOrder_.end(),
                      [&](SurfaceId id) { return !surfaces_.at(id).info.params.topmost; });
  }
  zOrder_.insert(at, surface);
  // Activation sets focus even for a popup, unlike a mouse press.
  if (activate) focused_ = surface;
}

void HeadlessDisplay::SetTitle(SurfaceId surface, std::string_view utf8) {
  std::lock_guard lock(mutex_);
  auto it = surfaces_.find(surface);
  if (it != surfaces_.end()) it->second.info.params.titleUtf8 = std::string(utf8);
}

void HeadlessDisplay::SetIcon(SurfaceId, const PixelView&) {}

void HeadlessDisplay::SetTopmost(SurfaceId surface, bool topmost) {
  std::lock_guard lock(mutex_);
  auto it = surfaces_.find(surface);
  // Only the flag changes; the surface moves band at its next RaiseSurface.
  if (it != surfaces_.end()) it->second.info.params.topmost = topmost;
}

void HeadlessDisplay::Minimize(SurfaceId surface) {
  std::lock_guard lock(mutex_);
  auto it = surfaces_.find(surface);
  // Focus is kept, but SurfaceAtLocked skips the surface, so mouse events no longer reach it.
  if (it != surfaces_.end()) it->second.info.minimized = true;
}

void HeadlessDisplay::Present(SurfaceId surface, const PixelView& pixels, const Rect* areas,
                              int count) {
  std::lock_guard lock(mutex_);
  auto it = surfaces_.find(surface);
  if (it == surfaces_.end()) return;
  Surface& s = it->second;
  // A size change clears the whole buffer to 0, so parts not listed in this Present read as 0.
  if (s.width != pixels.width || s.height != pixels.height) {
    s.width = pixels.width;
    s.height = pixels.height;
    s.screen.assign(size_t(s.width) * s.height, 0);
  }
  // The areas are recorded as given, before clipping.
  s.info.lastPresent.assign(areas, areas + count);
  ++s.info.presentCount;
  for (int i = 0; i < count; ++i) {
    Rect r = areas[i];
    // Each area is clipped to the surface. Example: {-10, -10, 50, 50} on a 40x30 surface copies
    // {0, 0, 40, 30}; an area entirely outside copies no rows or zero bytes.
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, s.width);
    r.bottom = std::min(r.bottom, s.height);
    for (int y = r.top; y < r.bottom; ++y) {
      // Source rows advance by the view's stride, which may be wider than the surface.
      std::memcpy(&s.screen[size_t(y) * s.width + r.left],
                  pixels.pixels + size_t(y) * pixels.stride + r.left,
                  size_t(std::max(0, r.Width())) * 4);
    }
  }
}

bool HeadlessDisplay::WaitEvent(Event& out, int timeoutMs) {
  std::unique_lock lock(mutex_);
  auto ready = [&] { return !events_.empty() || woken_; };
  // A timeout of 0 never waits; the queue and the wake flag are checked once.
  if (!ready() && timeoutMs != 0) {
    if (timeoutMs < 0) {
      wakeUp_.wait(lock, ready);
    } else {
      wakeUp_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
    }
  }
  // Queued events come before a pending wake, and a wake leaves woken_ set until a call finds the
  // queue empty. A Wake with events queued therefore makes a later call return false at once.
  if (!events_.empty()) {
    out = std::move(events_.front());
    events_.pop_front();
    return true;
  }
  woken_ = false;
  return false;
}

void HeadlessDisplay::Wake() {
  std::lock_guard lock(mutex_);
  woken_ = true;
  wakeUp_.notify_all();
}

uint64_t HeadlessDisplay::NowMs() {
  std::lock_guard lock(mutex_);
  return clock_;
}

// Presses already keep the mouse on their surface (see MouseEvent), so there is nothing to switch.
void HeadlessDisplay::CaptureMouse(bool) {}

void HeadlessDisplay::SetCursor(Cursor cursor) {
  std::lock_guard lock(mutex_);
  cursor_ = cursor;
}

void HeadlessDisplay::SetClipboardText(std::string_view utf8) {
  std::lock_guard lock(mutex_);
  clipboard_ = std::string(utf8);
}

std::string HeadlessDisplay::GetClipboardText() {
  std::lock_guard lock(mutex_);
  return clipboard_;
}

void HeadlessDisplay::StartTextInput(SurfaceId, const Rect&) {
  std::lock_guard lock(mutex_);
  // Only on or off is recorded; the surface and caret area are not kept.
  textInput_ = true;
}

void HeadlessDisplay::StopTextInput() {
  std::lock_guard lock(mutex_);
  textInput_ = false;
}

}  // namespace platform::display
