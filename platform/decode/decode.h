// Image decoders: turn the bytes of a picture file into premultiplied ARGB32 pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {

enum class ImageKind { None, Bmp, Jpeg, Png, Gif, Icon, Pcx };

// Recognises a picture by its leading bytes. Anything shorter than 8 bytes is None.
ImageKind DetectImageKind(std::string_view bytes);

// Premultiplied ARGB32 as cairo's CAIRO_FORMAT_ARGB32 takes it (native-endian 0xAARRGGBB),
// row-major, stride = width.
struct Pixels {
  int width = 0, height = 0;
  std::vector<uint32_t> argb;
};

// Decodes the first (or, for icons, the largest) image. Anything that does not decode, or is
// larger than the pixel budget, gives nullopt.
std::optional<Pixels> DecodeImage(std::string_view bytes);

}  // namespace platform
