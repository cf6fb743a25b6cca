#pragma once
// The image button: a platform push button drawn entirely from up to four state images
// (normal, hover, pressed, disabled) with alpha over the parent's picture beneath it. The
// button underneath still takes the clicks and reports them to its parent; the kit only
// changes how it looks, and its window text is never drawn. All its state lives in the
// window's properties, so one PngButton object can be attached to several buttons in turn.

#include <optional>
#include <string_view>

#include "kit/png_control.h"
#include "kit/properties.h"

namespace kit {

class PngButton : public PngControl {
 public:
  // A new "Button" child of the parent, attached at once without an image; 0 when it could
  // not be made.
  platform::Hwnd Create(platform::Hwnd parent, int left, int top, int width, int height,
                        std::optional<std::string_view> gbkText = {});
  // Takes an existing button over: an owner-drawn face, the kit's procedure, and a repaint
  // requested. A normal image other than 0 replaces the stored one.
  void Attach(platform::Hwnd window, platform::Himage normal = 0);
  // Each image given is stored for its state (a given 0 clears it); the others stay. The
  // handles stay the caller's. Shown at the next repaint.
  void SetImages(std::optional<platform::Himage> normal = {},
                 std::optional<platform::Himage> hover = {},
                 std::optional<platform::Himage> down = {},
                 std::optional<platform::Himage> disabled = {}) const;
  // Each encoded image given is decoded and stored for its state; data that does not decode
  // leaves the state without an image. Shown at the next repaint.
  void SetImageData(std::optional<std::string_view> normal = {},
                    std::optional<std::string_view> hover = {},
                    std::optional<std::string_view> down = {},
                    std::optional<std::string_view> disabled = {}) const;
  // Where the state image goes (a Placement code); shown at the next repaint.
  void SetBackType(uintptr_t placement) const;
};

// The procedure of an attached button.
platform::LResult ButtonProc(platform::Hwnd window, platform::Message message,
                             platform::WParam wParam, platform::LParam lParam);

// Stores the draw state and repaints the face from the cached background when it changed,
// or when force is given.
enum class Force { No, Yes };
void SetDrawState(platform::Hwnd window, DrawState state, Force force);

}  // namespace kit
