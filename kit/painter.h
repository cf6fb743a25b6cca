#pragma once
// The transparent painter shared by image buttons and picture boxes. A kit control carries
// WS_EX_TRANSPARENT and its parent does not clip it, so when the control's WM_PAINT comes the
// parent has just painted the area beneath it; the control copies that picture into a cached
// bitmap (CaptureBackground) and composes its image over the copy off-screen, then puts the
// result on the screen with one block copy (PaintComposite). A state change outside WM_PAINT
// (hover, press) composes again over the cached copy, without repainting the parent.

#include "platform/types.h"

namespace kit {

// Copies the paint DC's pixels under the whole window into a new bitmap, kept in
// "PngControl_CacheBitmap" (the previous one is deleted), and returns it.
platform::Hbitmap CaptureBackground(platform::Hwnd window, platform::Hdc paintDc);

// Composes the cached background and the image (0: none) placed as "PngControl_BackType"
// says, and copies the result to the target DC, or to the window's own DC when target is 0.
// Does nothing at all before the window's first capture.
void PaintComposite(platform::Hwnd window, platform::Hdc target, platform::Himage image);

// The image of the button's draw state, falling back to the normal image (which may be 0).
platform::Himage StateImage(platform::Hwnd window);

// A shrink-only proportional fit of an image into a box; an image no larger than the box
// keeps its size. Fractions are cut toward zero.
platform::Size FitInside(int imageWidth, int imageHeight, int boxWidth, int boxHeight);

// Marks the area of the parent beneath the window, then the window itself, for repainting
// without erase, so that the window's next paint captures a clean background instead of its
// own previous picture.
void InvalidateInParent(platform::Hwnd window);

}  // namespace kit
