#pragma once
// Pictures compiled into the program. The files lie beside this header; tools/make_pictures
// draws them.

#include <string_view>

namespace app {

// JPEG, 1027 x 768, RGB: seven vertical colour bars, the placeholder of the preview picture.
std::string_view ColourBarsPicture();

// Icon file with six images: 48, 32 and 16 pixels, each in 32-bit colour with alpha and in
// 256 colours with a transparency mask.
std::string_view ProgramIcon();

// PNG, 48 x 48, 8-bit RGBA: the logo of the about window, the same picture as the icon.
std::string_view AboutLogoImage();

}  // namespace app
