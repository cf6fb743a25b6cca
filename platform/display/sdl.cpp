// The real screen through SDL2 (what it covers is in sdl.h): each top-level surface an SDL
// window, our pixels copied into its software surface, SDL events turned into ours.
//
// Sections:
//   SDL values to ours
//   Start and end
//   Surfaces
//   Presenting
//   Events
//   Mouse, clipboard and text input

#include "platform/display/sdl.h"

#include "platform/display/sdl_pointer.h"

#include <SDL.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <vector>

namespace platform::display {
namespace {

// ---- SDL values to ours ---------------------------------------------------------------------

uint32_t ModifiersOf(uint16_t sdlMod) {
  uint32_t mods = 0;
  if (sdlMod & KMOD_SHIFT) mods |= MOD_SHIFT;
  if (sdlMod & KMOD_CTRL) mods |= MOD_CONTROL;
  if (sdlMod & KMOD_ALT) mods |= MOD_ALT;
  return mods;
}

// SDL key codes to the virtual keys of key messages; 0 for keys the window system has no
// use for. Letters and digits follow the keyboard layout, as shortcuts do.
uint32_t VirtualKeyOf(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return uint32_t('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return uint32_t('0' + (key - SDLK_0));
  if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + uint32_t(key - SDLK_F1);
  switch (key) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    default: return 0;
  }
}

MouseButton ButtonOf(uint8_t sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_RIGHT: return MouseButton::Right;
    case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
    default: return MouseButton::Left;
  }
}

SDL_SystemCursor SystemCursorOf(Cursor cursor) {
  switch (cursor) {
    case Cursor::Hand: return SDL_SYSTEM_CURSOR_HAND;
    case Cursor::IBeam: return SDL_SYSTEM_CURSOR_IBEAM;
    case Cursor::Wait: return SDL_SYSTEM_CURSOR_WAIT;
    case Cursor::SizeAll: return SDL_SYSTEM_CURSOR_SIZEALL;
    case Cursor::Arrow: break;
  }
  return SDL_SYSTEM_CURSOR_ARROW;
}

// Clips an area to a width x height surface; false when nothing is left.
bool ClipArea(const Rect& area, int width, int height, SDL_Rect& out) {
  const int left = std::max(area.left, 0), top = std::max(area.top, 0);
  const int right = std::min(area.right, width), bottom = std::min(area.bottom, height);
  if (right <= left || bottom <= top) return false;
  out = SDL_Rect{left, top, right - left, bottom - top};
  return true;
}

bool IsUtf8Locale(const char* name) {
  const std::string_view text(name);
  return text.find("UTF-8") != std::string_view::npos ||
         text.find("utf8") != std::string_view::npos ||
         text.find("UTF8") != std::string_view::npos ||
         text.find("utf-8") != std::string_view::npos;
}

constexpr int kLongestWaitMs = 250;

}  // namespace

// ---- Start and end --------------------------------------------------------------------------

std::unique_ptr<SdlDisplay> SdlDisplay::Create(std::string* error) {
  // Set before SDL_Init: the window surface is then a plain shared-memory image instead of
  // a GL texture, which under a software renderer costs tens of milliseconds and tens of
  // megabytes at start for nothing (we draw every pixel ourselves with cairo).
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
  // Closing the last window is the window system's business, and Ctrl+C in a terminal
  // should end the program as usual rather than become a quit event we ignore.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A desktop program, not a game: no screensaver blocking, no minimising on focus loss,
  // and a click on an inactive window counts as a click.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "1");

  // X input methods hand typed text over in the character type of the locale; in the "C"
  // locale a program starts with, everything beyond ASCII is lost. Take the user's, and a
  // UTF-8 one when the user's is not.
  const char* ctype = std::setlocale(LC_CTYPE, "");
  if (ctype == nullptr || !IsUtf8Locale(ctype)) std::setlocale(LC_CTYPE, "C.UTF-8");

  // Before SDL_Init: SDL keeps the error handler it finds and puts it back when it quits,
  // just before it closes its connections, and closing its wake-up connection reports the
  // errors of wake-ups to windows that are gone.
  IgnoreWakeUpsToGoneWindows();
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<SdlDisplay> display(new SdlDisplay());
  display->wakeEvent_ = SDL_RegisterEvents(2);
  display->settleEvent_ = display->wakeEvent_ + 1;
  if (display->wakeEvent_ == uint32_t(-1)) {
    if (error) *error = "no user event type left";
    SDL_Quit();
    return nullptr;
  }
  // Text input starts off; it is turned on for the edit box that takes the focus.
  SDL_StopTextInput();
  display->alive_ = true;
  return display;
}

SdlDisplay::~SdlDisplay() {
  {
    std::lock_guard lock(wakeMutex_);
    alive_ = false;
  }
  for (auto& [id, surface] : surfaces_) SDL_DestroyWindow(surface.window);
  for (auto& [cursor, sdlCursor] : cursors_) SDL_FreeCursor(sdlCursor);
  SDL_Quit();
}

// ---- Surfaces -------------------------------------------------------------------------------

SdlDisplay::Surface* SdlDisplay::Find(SurfaceId surface) {
  auto it = surfaces_.find(surface);
  return it == surfaces_.end() ? nullptr : &it->second;
}

SurfaceId SdlDisplay::SurfaceOfWindowId(uint32_t windowId) const {
  auto it = byWindowId_.find(windowId);
  return it == byWindowId_.end() ? 0 : it->second;
}

Size SdlDisplay::ScreenSize() {
  SDL_Rect bounds;
  if (SDL_GetDisplayBounds(0, &bounds) != 0) return {};
  return {bounds.w, bounds.h};
}

SurfaceId SdlDisplay::CreateSurface(const SurfaceParams& params) {
  uint32_t flags = SDL_WINDOW_HIDDEN;
  switch (params.frame) {
    case FrameKind::None: flags |= SDL_WINDOW_BORDERLESS; break;
    case FrameKind::Dialog: break;  // decorated by the desktop, not resizable
    case FrameKind::Popup:
      // Menus and tips: no frame, no taskbar entry, above everything. SDL makes these
      // override-redirect on X11, so the desktop neither decorates nor focuses them.
      flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_POPUP_MENU | SDL_WINDOW_ALWAYS_ON_TOP |
               SDL_WINDOW_SKIP_TASKBAR;
      break;
  }
  if (params.topmost) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  if (!params.taskbar) flags |= SDL_WINDOW_SKIP_TASKBAR;

  const Rect& r = params.rect;
  SDL_Window* window = SDL_CreateWindow(params.titleUtf8.c_str(), r.left, r.top,
                                        std::max(r.Width(), 1), std::max(r.Height(), 1), flags);
  if (window == nullptr) return 0;
  // The first window tells where the X connection is; from then on the loop waits on it.
  x11Wait_.Attach(window);

  const SurfaceId id = nextSurface_++;
  Surface& surface = surfaces_[id];
  surface.window = window;
  surface.params = params;
  surface.position = {r.left, r.top};
  byWindowId_[SDL_GetWindowID(window)] = id;

  // An owned window stays above its owner: on X11 this marks it transient for the owner,
  // which a window manager honours in its stacking (and groups it with the owner). Where
  // no window manager runs, RaiseSurface re-raises owned windows after their owner.
  if (params.frame != FrameKind::Popup) {
    if (Surface* owner = Find(params.owner)) SDL_SetWindowModalFor(window, owner->window);
  }
  return id;
}

SurfaceId SdlDisplay::KeyboardFocusSurface() const {
  SDL_Window* focused = SDL_GetKeyboardFocus();
  return focused ? SurfaceOfWindowId(SDL_GetWindowID(focused)) : 0;
}

void SdlDisplay::GiveFocusBack(SurfaceId popup) {
  if (popup != popupOpenedOver_.first) return;
  const SurfaceId back = popupOpenedOver_.second;
  popupOpenedOver_ = {0, 0};
  const SurfaceId now = KeyboardFocusSurface();
  if (now != 0 && now != popup) return;  // the keys are somewhere else by now
  if (Surface* s = Find(back); s != nullptr && s->shown) SDL_SetWindowInputFocus(s->window);
}

bool SdlDisplay::IsPopup(SurfaceId surface) {
  Surface* s = Find(surface);
  return s != nullptr && s->params.frame == FrameKind::Popup;
}

void SdlDisplay::DestroySurface(SurfaceId surface) {
  Surface* s = Find(surface);
  if (s == nullptr) return;
  const bool popup = s->params.frame == FrameKind::Popup;
  byWindowId_.erase(SDL_GetWindowID(s->window));
  // SDL 2.26 wakes a waiting loop through one of its windows, and a wait that ran out of
  // time can leave that window chosen; a wake-up from another thread after the window is
  // gone would use the freed window. Adding an event while the window still exists spends
  // that choice on it (SDL sends the wake-up at once and forgets the window); the next wait
  // chooses a living window again.
  SDL_Event settle{};
  settle.type = settleEvent_;
  SDL_PushEvent(&settle);
  SDL_DestroyWindow(s->window);
  surfaces_.erase(surface);
  if (popup) GiveFocusBack(surface);
}

void SdlDisplay::ShowSurface(SurfaceId surface, bool show) {
  Surface* s = Find(surface);
  if (s == nullptr || s->shown == show) return;
  s->shown = show;
  const bool popup = s->params.frame == FrameKind::Popup;
  // Where no window manager runs, SDL hands the keyboard to every window it shows, popups
  // included, and to nobody once that window goes. A menu or a tip must not take the keys
  // from the window below: give them straight back, and again when the popup goes.
  if (popup && show) popupOpenedOver_ = {surface, KeyboardFocusSurface()};
  if (show) {
    SDL_ShowWindow(s->window);  // mapped on top of the stack
    if (popup) {
      if (Surface* below = Find(popupOpenedOver_.second); below != nullptr && below->shown) {
        SDL_SetWindowInputFocus(below->window);
      }
    }
    KeepOwnedAbove(surface);
    if (!s->params.topmost && s->params.frame != FrameKind::Popup) KeepTopmostAbove();
  } else {
    SDL_HideWindow(s->window);
    if (popup) GiveFocusBack(surface);
  }
}

void SdlDisplay::MoveSurface(SurfaceId surface, const Rect& rect) {
  Surface* s = Find(surface);
  if (s == nullptr) return;
  if (s->position != Point{rect.left, rect.top}) {
    // SDL reports our own moves back later; those reports must not undo a newer move (a
    // window dragged by its body moves many times before the first report arrives).
    if (s->movesAsked.size() >= 64) s->movesAsked.pop_front();
    s->movesAsked.push_back({rect.left, rect.top});
    s->position = {rect.left, rect.top};
    SDL_SetWindowPosition(s->window, rect.left, rect.top);
  }
  s->params.rect = rect;
}

void SdlDisplay::KeepOwnedAbove(SurfaceId owner) {
  for (auto& [id, s] : surfaces_) {
    if (s.params.owner == owner && s.shown && id != owner) {
      SDL_RaiseWindow(s.window);
      KeepOwnedAbove(id);
    }
  }
}

void SdlDisplay::KeepTopmostAbove() {
  for (auto& [id, s] : surfaces_) {
    if (s.shown && (s.params.topmost || s.params.frame == FrameKind::Popup)) {
      SDL_RaiseWindow(s.window);
    }
  }
}

void SdlDisplay::RaiseSurface(SurfaceId surface, bool activate) {
  Surface* s = Find(surface);
  if (s == nullptr) return;
  if (SDL_GetWindowFlags(s->window) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(s->window);
  SDL_RaiseWindow(s->window);
  // A window manager keeps owned (transient) windows above their owner and topmost ones
  // above all; where none runs, the X server stacks only what we raise, so raise them again.
  KeepOwnedAbove(surface);
  KeepTopmostAbove();
  // Without a window manager nobody hands out the keyboard focus either; ask for it last,
  // so that the raises above do not move it to an owned window.
  if (activate && s->shown && s->params.frame != FrameKind::Popup) {
    SDL_SetWindowInputFocus(s->window);
  }
}

void SdlDisplay::SetTitle(SurfaceId surface, std::string_view utf8) {
  if (Surface* s = Find(surface)) {
    s->params.titleUtf8 = std::string(utf8);
    SDL_SetWindowTitle(s->window, s->params.titleUtf8.c_str());
  }
}

void SdlDisplay::SetIcon(SurfaceId surface, const PixelView& icon) {
  Surface* s = Find(surface);
  if (s == nullptr || icon.pixels == nullptr || icon.width <= 0 || icon.height <= 0) return;
  SDL_Surface* image =
      SDL_CreateRGBSurfaceWithFormat(0, icon.width, icon.height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (image == nullptr) return;
  // Our pixels are premultiplied; the desktop wants straight alpha.
  for (int y = 0; y < icon.height; ++y) {
    const uint32_t* from = icon.pixels + size_t(y) * icon.stride;
    auto* to = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(image->pixels) + y * image->pitch);
    for (int x = 0; x < icon.width; ++x) {
      const uint32_t p = from[x];
      const uint32_t a = p >> 24;
      if (a == 0 || a == 255) {
        to[x] = a == 0 ? 0 : p;
        continue;
      }
      auto straight = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
      to[x] = (a << 24) | (straight((p >> 16) & 0xFF) << 16) | (straight((p >> 8) & 0xFF) << 8) |
              straight(p & 0xFF);
    }
  }
  SDL_SetWindowIcon(s->window, image);
  SDL_FreeSurface(image);
}

void SdlDisplay::SetTopmost(SurfaceId surface, bool topmost) {
  if (Surface* s = Find(surface)) {
    s->params.topmost = topmost;
    SDL_SetWindowAlwaysOnTop(s->window, topmost ? SDL_TRUE : SDL_FALSE);
  }
}

void SdlDisplay::Minimize(SurfaceId surface) {
  if (Surface* s = Find(surface)) SDL_MinimizeWindow(s->window);
}

// ---- Presenting -----------------------------------------------------------------------------

void SdlDisplay::Present(SurfaceId surface, const PixelView& pixels, const Rect* areas, int count) {
  Surface* s = Find(surface);
  if (s == nullptr || pixels.pixels == nullptr || count <= 0) return;
  int width = 0, height = 0;
  SDL_GetWindowSize(s->window, &width, &height);
  if (width != pixels.width || height != pixels.height) {
    SDL_SetWindowSize(s->window, pixels.width, pixels.height);
  }
  SDL_Surface* target = SDL_GetWindowSurface(s->window);
  if (target == nullptr) return;
  const int w = std::min(target->w, pixels.width), h = std::min(target->h, pixels.height);

  std::vector<SDL_Rect> rects;
  rects.reserve(size_t(count));
  if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return;
  const bool sameLayout =
      target->format->BytesPerPixel == 4 && (target->format->format == SDL_PIXELFORMAT_ARGB8888 ||
                                             target->format->format == SDL_PIXELFORMAT_RGB888);
  for (int i = 0; i < count; ++i) {
    SDL_Rect area;
    if (!ClipArea(areas[i], w, h, area)) continue;
    const uint32_t* from = pixels.pixels + size_t(area.y) * pixels.stride + area.x;
    auto* to = static_cast<uint8_t*>(target->pixels) + size_t(area.y) * target->pitch +
               size_t(area.x) * target->format->BytesPerPixel;
    if (sameLayout) {
      for (int row = 0; row < area.h; ++row) {
        std::memcpy(to + size_t(row) * target->pitch, from + size_t(row) * pixels.stride,
                    size_t(area.w) * 4);
      }
    } else {
      SDL_ConvertPixels(area.w, area.h, SDL_PIXELFORMAT_ARGB8888, from, pixels.stride * 4,
                        target->format->format, to, target->pitch);
    }
    rects.push_back(area);
  }
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  if (!rects.empty()) SDL_UpdateWindowSurfaceRects(s->window, rects.data(), int(rects.size()));
}

// ---- Events ---------------------------------------------------------------------------------

Point SdlDisplay::ScreenPoint(SurfaceId surface, int x, int y) {
  Surface* s = Find(surface);
  if (s == nullptr) return {x, y};
  int left = 0, top = 0;
  SDL_GetWindowPosition(s->window, &left, &top);
  return {left + x, top + y};
}

Point SdlDisplay::PointerOnScreen(SurfaceId surface, int x, int y) {
  // While a window is dragged by its body, the window position SDL knows runs ahead of the
  // one the queued motion was measured against; window position plus local point would then
  // overshoot and the drag would run away from the pointer. The display server knows where
  // the pointer really is.
  Surface* s = Find(surface);
  Point screen;
  if (s != nullptr && QueryPointerOnScreen(s->window, &screen.x, &screen.y)) return screen;
  return ScreenPoint(surface, x, y);
}

bool SdlDisplay::TranslateWindowEvent(const SDL_Event& event, Event& out) {
  const SurfaceId surface = SurfaceOfWindowId(event.window.windowID);
  Surface* s = Find(surface);
  if (s == nullptr) return false;
  out.surface = surface;
  switch (event.window.event) {
    case SDL_WINDOWEVENT_CLOSE: out.kind = Event::Kind::CloseRequest; return true;
    case SDL_WINDOWEVENT_MOVED: {
      const Point at{event.window.data1, event.window.data2};
      auto asked = std::find(s->movesAsked.begin(), s->movesAsked.end(), at);
      if (asked != s->movesAsked.end()) {
        s->movesAsked.erase(s->movesAsked.begin(), asked + 1);
        return false;  // the echo of a move we made
      }
      s->movesAsked.clear();
      s->position = at;
      out.kind = Event::Kind::Moved;
      out.point = at;
      return true;
    }
    // Popups never have the keyboard as far as the window system knows, and a loss that
    // was only the way into one of our popups (or is over already) is no loss.
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      if (IsPopup(surface)) return false;
      out.kind = Event::Kind::FocusGained;
      return true;
    case SDL_WINDOWEVENT_FOCUS_LOST: {
      const SurfaceId now = KeyboardFocusSurface();
      if (IsPopup(surface) || now == surface || IsPopup(now)) return false;
      out.kind = Event::Kind::FocusLost;
      return true;
    }
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN: out.kind = Event::Kind::Exposed; return true;
    case SDL_WINDOWEVENT_LEAVE:
      if (buttonsHeld_ > 0) return false;  // the capture keeps the pointer ours
      out.kind = Event::Kind::MouseLeave;
      return true;
    default: return false;
  }
}

bool SdlDisplay::Translate(const SDL_Event& event, Event& out) {
  out = Event{};
  switch (event.type) {
    case SDL_WINDOWEVENT: return TranslateWindowEvent(event, out);

    case SDL_MOUSEMOTION: {
      out.surface = SurfaceOfWindowId(event.motion.windowID);
      if (out.surface == 0) return false;
      out.kind = Event::Kind::MouseMove;
      out.point = PointerOnScreen(out.surface, event.motion.x, event.motion.y);
      lastMove_ = out.point;
      return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      out.surface = SurfaceOfWindowId(event.button.windowID);
      if (out.surface == 0) return false;
      const bool down = event.type == SDL_MOUSEBUTTONDOWN;
      out.kind = down ? Event::Kind::MouseDown : Event::Kind::MouseUp;
      out.button = ButtonOf(event.button.button);
      buttonsHeld_ = std::max(0, buttonsHeld_ + (down ? 1 : -1));
      if (down) {
        out.point = ScreenPoint(out.surface, event.button.x, event.button.y);
        // Where no window manager runs, nobody gives a clicked window the keyboard; do it
        // here (a window manager has done it already, and this changes nothing then).
        Surface* s = Find(out.surface);
        if (s != nullptr && s->params.frame != FrameKind::Popup &&
            SDL_GetKeyboardFocus() != s->window) {
          SDL_SetWindowInputFocus(s->window);
        }
      } else {
        out.point = PointerOnScreen(out.surface, event.button.x, event.button.y);
        // SDL drops a motion whose point in the window equals the last one, which is what a
        // window dragged by its body sees when it has kept up with the pointer. The release
        // then ends the drag short of where the pointer is; report the last stretch first.
        if (out.point != lastMove_) {
          Event move = out;
          move.kind = Event::Kind::MouseMove;
          pending_.push_back(out);
          out = move;
          lastMove_ = out.point;
        }
      }
      return true;
    }
    case SDL_MOUSEWHEEL: {
      out.surface = SurfaceOfWindowId(event.wheel.windowID);
      if (out.surface == 0 || event.wheel.y == 0) return false;
      out.kind = Event::Kind::MouseWheel;
      const int notches =
          event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
      out.wheel = notches * 120;
      out.point = PointerOnScreen(out.surface, event.wheel.mouseX, event.wheel.mouseY);
      return true;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      out.surface = SurfaceOfWindowId(event.key.windowID);
      out.key = VirtualKeyOf(event.key.keysym.sym);
      if (out.key == 0) return false;
      // While the input method composes, these keys are its own (confirm, cancel, move).
      if (composing_ && (out.key == VK_RETURN || out.key == VK_ESCAPE || out.key == VK_TAB)) {
        return false;
      }
      out.kind = event.type == SDL_KEYDOWN ? Event::Kind::KeyDown : Event::Kind::KeyUp;
      out.modifiers = ModifiersOf(event.key.keysym.mod);
      return true;
    }
    case SDL_TEXTINPUT:
      out.surface = SurfaceOfWindowId(event.text.windowID);
      out.kind = Event::Kind::TextInput;
      out.text = event.text.text;
      composing_ = false;
      return !out.text.empty();
    case SDL_TEXTEDITING:
      out.surface = SurfaceOfWindowId(event.edit.windowID);
      out.kind = Event::Kind::TextEditing;
      out.text = event.edit.text;
      composing_ = !out.text.empty();
      return true;
    default: return false;
  }
}

bool SdlDisplay::WaitEvent(Event& out, int timeoutMs) {
  if (!pending_.empty()) {
    out = std::move(pending_.front());
    pending_.pop_front();
    return true;
  }
  if (x11Wait_.Attached()) return WaitOnX11(out, timeoutMs);
  const uint64_t deadline = timeoutMs > 0 ? SDL_GetTicks64() + uint64_t(timeoutMs) : 0;
  for (;;) {
    SDL_Event event;
    int got;
    if (timeoutMs < 0) {
      // Bounded, so that a wake-up SDL lost (see IgnoreWakeUpsToGoneWindows) only delays the
      // loop instead of stopping it; the caller takes "false" as "look again".
      got = SDL_WaitEventTimeout(&event, kLongestWaitMs);
    } else if (timeoutMs == 0) {
      got = SDL_PollEvent(&event);
    } else {
      const uint64_t now = SDL_GetTicks64();
      got = now < deadline ? SDL_WaitEventTimeout(&event, int(deadline - now))
                           : SDL_PollEvent(&event);
    }
    if (!got) return false;
    const Taken taken = Take(event, out);
    if (taken != Taken::Nothing) return taken == Taken::Event;
  }
}

SdlDisplay::Taken SdlDisplay::Take(const SDL_Event& event, Event& out) {
  if (event.type == wakeEvent_) {
    wakePending_.store(false);
    return Taken::Woken;
  }
  if (event.type == settleEvent_) return Taken::Nothing;
  return Translate(event, out) ? Taken::Event : Taken::Nothing;
}

// SDL's queue first, then one wait on the X connection and the wake-up; what the wait
// brought in is read through SDL again.
bool SdlDisplay::WaitOnX11(Event& out, int timeoutMs) {
  const uint64_t deadline = timeoutMs > 0 ? SDL_GetTicks64() + uint64_t(timeoutMs) : 0;
  for (;;) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      // A wake-up found here was sent through SDL before the connection was known.
      const Taken taken = Take(event, out);
      if (taken != Taken::Nothing) return taken == Taken::Event;
    }
    if (timeoutMs == 0) return false;
    int wait = kLongestWaitMs;
    if (timeoutMs > 0) {
      const uint64_t now = SDL_GetTicks64();
      if (now >= deadline) return false;
      wait = int(deadline - now);
    }
    if (x11Wait_.Wait(wait) != X11Wait::Result::Input) return false;
  }
}

void SdlDisplay::Wake() {
  if (x11Wait_.Attached()) {
    std::lock_guard lock(wakeMutex_);
    if (alive_) x11Wait_.Wake();
    return;
  }
  // One wake-up in the queue is enough; a flood of them would only be drained again.
  if (wakePending_.exchange(true)) return;
  std::lock_guard lock(wakeMutex_);
  if (!alive_) return;
  SDL_Event event{};
  event.type = wakeEvent_;
  if (SDL_PushEvent(&event) != 1) wakePending_.store(false);
}

uint64_t SdlDisplay::NowMs() { return SDL_GetTicks64(); }

// ---- Mouse, clipboard and text input --------------------------------------------------------

void SdlDisplay::CaptureMouse(bool capture) { SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE); }

void SdlDisplay::SetCursor(Cursor cursor) {
  SDL_Cursor*& sdlCursor = cursors_[cursor];
  if (sdlCursor == nullptr) sdlCursor = SDL_CreateSystemCursor(SystemCursorOf(cursor));
  if (sdlCursor != nullptr) SDL_SetCursor(sdlCursor);
}

void SdlDisplay::SetClipboardText(std::string_view utf8) {
  SDL_SetClipboardText(std::string(utf8).c_str());
}

std::string SdlDisplay::GetClipboardText() {
  char* text = SDL_GetClipboardText();
  std::string result = text ? text : "";
  SDL_free(text);
  return result;
}

void SdlDisplay::StartTextInput(SurfaceId surface, const Rect& caret) {
  Surface* s = Find(surface);
  if (s == nullptr) return;
  // The caret area tells the input method where to put its candidate window; SDL takes it
  // relative to the window with the keyboard focus.
  SDL_Rect area{caret.left, caret.top, std::max(caret.Width(), 1), std::max(caret.Height(), 1)};
  SDL_SetTextInputRect(&area);
  if (!textInput_) SDL_StartTextInput();
  textInput_ = true;
}

void SdlDisplay::StopTextInput() {
  if (textInput_) SDL_StopTextInput();
  textInput_ = false;
  composing_ = false;
}

}  // namespace platform::display
