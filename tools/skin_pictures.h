#pragma once
// The eleven pictures of the main window's skin, drawn by make_pictures.

#include <filesystem>

// Writes the skin's PNG files into `folder`, creating it. Prints what went wrong and returns
// false when a picture cannot be drawn or written.
bool WriteSkinPictures(const std::filesystem::path& folder);
