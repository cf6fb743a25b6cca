#pragma once
// What a kit control holds besides its properties: its cached background bitmap and its
// images. The kit owns the images it decoded itself (from data handed to a setter): such an
// image lives while any kit window holds it and is disposed when the last one lets it go,
// replaced or destroyed. An image handle a caller hands in stays the caller's: the kit only
// lets go of it. When a kit control's window is destroyed, its cached bitmap is deleted and
// its images are let go. GUI thread only.

#include <string_view>

#include "platform/types.h"

namespace kit {

enum class ImageOwner { Caller, Kit };

// Stores the image (0: none) under the key on the window, letting go of the one it replaces.
// False when the window is gone; a kit-made image is then disposed at once.
bool StoreImage(platform::Hwnd window, std::string_view key, platform::Himage image,
                ImageOwner owner);

// Deletes the cached bitmap and lets go of every image of the window. The kit procedures
// call it when the window receives WM_NCDESTROY.
void ReleaseControlResources(platform::Hwnd window);

}  // namespace kit
