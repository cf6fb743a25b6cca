#pragma once
// The picture box: a static window drawn as one background image with alpha over the
// parent's picture beneath it, such as a shaded caption panel laid over a preview picture.
// Each paint captures what lies beneath anew, so after the parent's picture changes, an
// Invalidate shows the new picture through the box's transparent pixels.

#include <cstdint>
#include <string_view>

#include "kit/png_control.h"

namespace kit {

// The window text every picture box gets (GBK of "Tessil真彩控件.图片框"); it is never drawn.
inline constexpr std::string_view kPictureBoxText =
    "Tessil\xd5\xe6\xb2\xca\xbf\xd8\xbc\xfe.\xcd\xbc\xc6\xac\xbf\xf2";

class PngPictureBox : public PngControl {
 public:
  // A new "Static" child of the parent (notifying clicks), attached at once without an
  // image; 0 when it could not be made.
  platform::Hwnd Create(platform::Hwnd parent, int left, int top, int width, int height);
  // Takes an existing window over. Without an image no repaint is asked for; with one, the
  // image becomes the background as SetBackImage does.
  void Attach(platform::Hwnd window, platform::Himage background = 0);
  // Makes the image (0: none) the background and repaints the area. The handle stays the
  // caller's.
  void SetBackImage(platform::Himage image) const;
  // Decodes the bytes and makes the result the background; bytes that do not decode leave
  // no background image. Repaints the area either way.
  void SetBackImageData(std::string_view bytes) const;
  // Where the background image goes (a Placement code); shown at the next repaint.
  void SetBackType(uintptr_t placement) const;
};

// The procedure of an attached picture box.
platform::LResult PictureBoxProc(platform::Hwnd window, platform::Message message,
                                 platform::WParam wParam, platform::LParam lParam);

}  // namespace kit
