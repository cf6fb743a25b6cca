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

// The main window's skin, PNG files in skin/. Palette files carry their alpha in a tRNS chunk.

// Palette, 182 x 63: black whose alpha rises row by row from 0 to 203, behind the preview caption.
std::string_view CaptionShadeImage();
// Grey with alpha, 32 x 32: a light grey magnifying glass, the search button's face.
std::string_view SearchNormalImage();
// Grey with alpha, 32 x 32: the glass a shade darker with a faint halo, for the mouse over it.
std::string_view SearchHoverImage();
// Palette, 32 x 32: a white triangle at alpha up to 191 pointing right, the play button's face.
std::string_view PlayNormalImage();
// Palette, 32 x 32: three white 6 x 6 squares at alpha 128 stacked, the menu button's face.
std::string_view MenuNormalImage();
// RGBA, 64 x 27: translucent dark grey face with softened corners and the text "上一页".
std::string_view PrevPageNormalImage();
// RGBA, 64 x 27: the previous-page face darkened, for the mouse over it.
std::string_view PrevPageHoverImage();
// RGBA, 64 x 27: the same face with the text "下一页".
std::string_view NextPageNormalImage();
// RGBA, 64 x 27: the next-page face darkened, for the mouse over it.
std::string_view NextPageHoverImage();
// RGBA, 64 x 27: the same face with the text "退出".
std::string_view ExitNormalImage();
// RGBA, 64 x 27: the exit face darkened, for the mouse over it.
std::string_view ExitHoverImage();

}  // namespace app
