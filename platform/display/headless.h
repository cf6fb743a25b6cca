#pragma once
// The headless display: a fixed 1280 x 1024 screen in memory, input injected by tests, a
// clock that moves only when a test advances it, and the presented pixels of every surface
// readable and savable as PNG. Injection calls may come from any thread.

#include <mutex>
#include <condition_variable>
#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "platform/display/display.h"

namespace platform::display {

class HeadlessDisplay : public Display {
 public:
  static constexpr Size kScreenSize{1280, 1024};

  // ---- Input, as a person at the screen would give it --------------------------------
  // Mouse events go to the topmost shown surface under the point; while a button is held
  // they keep going to the surface where it was pressed.
  void MoveMouse(Point screen);
  void PressMouse(Point screen, MouseButton button = MouseButton::Left);
  void ReleaseMouse(Point screen, MouseButton button = MouseButton::Left);
  void Click(Point screen, MouseButton button = MouseButton::Left);  // move, press, release
  void TurnWheel(Point screen, int delta);
  // Key events go to the surface with the keyboard focus (the last one raised with
  // activation or clicked).
  void KeyDown(uint32_t key, uint32_t modifiers = 0);
  void KeyUp(uint32_t key, uint32_t modifiers = 0);
  void PressKey(uint32_t key, uint32_t modifiers = 0);  // down and up
  void TypeText(std::string_view utf8);
  void Compose(std::string_view utf8);  // "" ends the composition
  void RequestClose(SurfaceId surface);
  void AdvanceClock(uint64_t ms);

  // ---- What the screen shows ----------------------------------------------------------
  struct SurfaceInfo {
    SurfaceParams params;
    bool visible = false;
    bool minimized = false;
    int presentCount = 0;           // Present calls so far
    std::vector<Rect> lastPresent;  // areas of the last Present
  };
  std::vector<SurfaceId> Surfaces() const;  // topmost first
  std::optional<SurfaceInfo> Info(SurfaceId surface) const;
  SurfaceId SurfaceAt(Point screen) const;
  SurfaceId FocusedSurface() const;
  // The presented pixel at a point of the surface (0xAARRGGBB), 0 outside.
  uint32_t PixelAt(SurfaceId surface, Point local) const;
  bool SavePng(SurfaceId surface, const std::string& path) const;
  std::string ClipboardText() const;
  bool TextInputActive() const;
  Cursor CurrentCursor() const;

  // ---- Display ------------------------------------------------------------------------
  Size ScreenSize() override;
  SurfaceId CreateSurface(const SurfaceParams& params) override;
  void DestroySurface(SurfaceId surface) override;
  void ShowSurface(SurfaceId surface, bool show) override;
  void MoveSurface(SurfaceId surface, const Rect& rect) override;
  void RaiseSurface(SurfaceId surface, bool activate) override;
  void SetTitle(SurfaceId surface, std::string_view utf8) override;
  void SetIcon(SurfaceId surface, const PixelView& icon) override;
  void SetTopmost(SurfaceId surface, bool topmost) override;
  void Minimize(SurfaceId surface) override;
  void Present(SurfaceId surface, const PixelView& pixels, const Rect* areas, int count) override;
  bool WaitEvent(Event& out, int timeoutMs) override;
  void Wake() override;
  uint64_t NowMs() override;
  void CaptureMouse(bool capture) override;
  void SetCursor(Cursor cursor) override;
  void SetClipboardText(std::string_view utf8) override;
  std::string GetClipboardText() override;
  void StartTextInput(SurfaceId surface, const Rect& caret) override;
  void StopTextInput() override;

 private:
  struct Surface {
    SurfaceInfo info;
    int width = 0, height = 0;
    std::vector<uint32_t> screen;  // presented pixels
  };
  void Push(Event event);
  SurfaceId SurfaceAtLocked(Point screen) const;
  void MouseEvent(Event::Kind kind, Point screen, MouseButton button);
  void KeyboardEvent(Event::Kind kind, uint32_t key, uint32_t modifiers, std::string_view utf8);

  mutable std::mutex mutex_;
  std::condition_variable wakeUp_;
  std::deque<Event> events_;
  bool woken_ = false;
  std::map<SurfaceId, Surface> surfaces_;
  std::vector<SurfaceId> zOrder_;  // topmost first
  SurfaceId nextSurface_ = 1;
  SurfaceId focused_ = 0;
  SurfaceId pressedOn_ = 0;
  int buttonsHeld_ = 0;
  uint64_t clock_ = 0;
  std::string clipboard_;
  bool textInput_ = false;
  Cursor cursor_ = Cursor::Arrow;
};

}  // namespace platform::display
