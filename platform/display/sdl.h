#pragma once
// The real screen through SDL2: one SDL window per top-level surface, drawn through SDL's
// software window surface (we draw with cairo; a GL-backed surface would only cost start-up
// time and memory), input and text input from SDL events, the clipboard, and a wake-up
// that other threads may call. Everything except Wake runs on the thread that created it.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <deque>
#include <utility>

#include "platform/display/display.h"
#include "platform/display/sdl_x11_wait.h"

struct SDL_Window;
struct SDL_Cursor;
union SDL_Event;

namespace platform::display {

class SdlDisplay : public Display {
 public:
  // Starts SDL's video on the calling thread; null (with the reason in *error when given)
  // when there is no screen to talk to.
  static std::unique_ptr<SdlDisplay> Create(std::string* error = nullptr);
  ~SdlDisplay() override;
  SdlDisplay(const SdlDisplay&) = delete;
  SdlDisplay& operator=(const SdlDisplay&) = delete;

  // An input method composition is in progress: Enter, Esc and Tab belong to it and are
  // not passed on as keys.
  bool IsComposing() const { return composing_; }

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
    SDL_Window* window = nullptr;
    SurfaceParams params;
    Point position;                // drawable area's top-left on the screen, as last known
    std::deque<Point> movesAsked;  // positions we asked for and SDL has not reported yet
    bool shown = false;
  };

  SdlDisplay() = default;
  Surface* Find(SurfaceId surface);
  SurfaceId SurfaceOfWindowId(uint32_t windowId) const;
  // Turns one SDL event into ours; false when it means nothing to the window system.
  bool Translate(const SDL_Event& event, Event& out);
  bool TranslateWindowEvent(const SDL_Event& event, Event& out);
  Point ScreenPoint(SurfaceId surface, int x, int y);
  Point PointerOnScreen(SurfaceId surface, int x, int y);
  void KeepOwnedAbove(SurfaceId owner);
  void KeepTopmostAbove();
  SurfaceId KeyboardFocusSurface() const;
  void GiveFocusBack(SurfaceId popup);
  bool IsPopup(SurfaceId surface);
  // What one SDL event means to a wait: a wake-up ends it, the settle event and events that
  // mean nothing to the window system are passed over, any other is translated into out.
  enum class Taken { Woken, Event, Nothing };
  Taken Take(const SDL_Event& event, Event& out);
  bool WaitOnX11(Event& out, int timeoutMs);

  std::map<SurfaceId, Surface> surfaces_;
  std::map<uint32_t, SurfaceId> byWindowId_;
  SurfaceId nextSurface_ = 1;
  std::map<Cursor, SDL_Cursor*> cursors_;
  uint32_t wakeEvent_ = 0;
  uint32_t settleEvent_ = 0;  // added before a window goes (see DestroySurface)
  bool composing_ = false;
  bool textInput_ = false;
  int buttonsHeld_ = 0;
  Point lastMove_;             // the point of the last mouse move reported
  std::deque<Event> pending_;  // translated and waiting to be handed out
  // The popup shown last and the surface that had the keyboard before it.
  std::pair<SurfaceId, SurfaceId> popupOpenedOver_{0, 0};

  // Wake may come from any thread, also while the display is being torn down.
  std::mutex wakeMutex_;
  bool alive_ = false;
  std::atomic<bool> wakePending_{false};
  X11Wait x11Wait_;
};

}  // namespace platform::display
