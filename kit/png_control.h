#pragma once
// The image-control kit turns child windows that already exist (a push button, a static
// picture area) into controls drawn from images with alpha over whatever their parent shows
// beneath them. It registers no class for them: it subclasses the window, keeps every piece
// of state in the window's own properties (properties.h), and hooks the parent so that the
// parent stops clipping its children and answers their colour questions with "transparent".
//
// PngControl is what both kinds of control share. An object holds only the handle of the
// window it was bound to last: copying it copies that reference, destroying it touches
// nothing. Its operations, in order: Bind, GetHandle, SetProperty, GetProperty, Send,
// SetToolTip, Move, WindowHandle, IsValid, Invalidate, Perform; PngButton and PngPictureBox
// each add their five after these. Everything runs on the GUI thread.

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/types.h"

namespace kit {

class PngControl {
 public:
  // Takes the window over: hooks its parent (unless the parent is a kit control itself),
  // stops it clipping its siblings, makes it transparent, stops the parent clipping its
  // children, and remembers it. False, with nothing changed, when it is no window.
  bool Bind(platform::Hwnd window);
  platform::Hwnd GetHandle() const { return window_; }
  // A property of the bound window (a missing one reads 0).
  bool SetProperty(std::string_view key, uintptr_t value) const;
  uintptr_t GetProperty(std::string_view key) const;
  platform::LResult Send(platform::Message message, platform::WParam wParam = 0,
                         platform::LParam lParam = 0) const;
  // Makes the text the window's tooltip in the kit's one tooltip window; the first call for
  // a window adds it as a tool, later ones change only the text. With centred false the tip
  // is centred below the control instead of following the pointer.
  void SetToolTip(std::string_view gbk, bool centred = true) const;
  // Moves and sizes the window in its parent's client coordinates; what is omitted keeps its
  // current value.
  void Move(std::optional<int> left = {}, std::optional<int> top = {},
            std::optional<int> width = {}, std::optional<int> height = {},
            std::optional<bool> noRedraw = {}) const;
  platform::Hwnd WindowHandle() const { return window_; }
  bool IsValid() const;
  // Marks the whole window for repainting, without erase.
  void Invalidate() const;
  platform::LResult Perform(platform::Message message, platform::WParam wParam = 0,
                            platform::LParam lParam = 0) const {
    return Send(message, wParam, lParam);
  }

 protected:
  platform::Hwnd window_ = 0;
};

// Replaces the window's procedure with the given one and keeps the old one in
// "PngControl_WndProc", unless the window has one kept already: a window is subclassed by
// the kit at most once, whichever procedure a later call asks for, and never restored.
void SubclassOnce(platform::Hwnd window, platform::WndProc procedure);

// new = (style & ~clear) | set. False, with nothing written, when that is the current style.
// extraPositionFlags, when given, also repositions the window in place with them.
bool EditStyle(platform::Hwnd window, uint32_t clear, uint32_t set,
               uint32_t extraPositionFlags = 0);
bool EditExStyle(platform::Hwnd window, uint32_t clear, uint32_t set,
                 uint32_t extraPositionFlags = 0);

// Passes a message to the procedure the kit replaced on this window.
platform::LResult CallSavedProc(platform::Hwnd window, platform::Message message,
                                platform::WParam wParam, platform::LParam lParam);

// The procedure the kit puts on the parent of its controls.
platform::LResult ParentHookProc(platform::Hwnd parent, platform::Message message,
                                 platform::WParam wParam, platform::LParam lParam);

}  // namespace kit
