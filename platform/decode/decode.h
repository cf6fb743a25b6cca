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
  // The picture's own size: larger than width x height when it was decoded reduced.
  int naturalWidth = 0, naturalHeight = 0;
};

// Decodes the first (or, for icons, the largest) image. Anything that does not decode, or is
// larger than the pixel budget, gives nullopt.
std::optional<Pixels> DecodeImage(std::string_view bytes);

// The same for a picture that is only ever shown scaled into an area of coverWidth x
// coverHeight pixels: a JPEG is decoded at the smallest of libjpeg's reductions (1/8 steps)
// that still covers the area in both directions, which for a large photograph in a small box
// saves most of the decoding and of the scaling at every paint. Other kinds, and pictures no
// larger than the area, decode whole. What is refused is the same either way.
std::optional<Pixels> DecodeImage(std::string_view bytes, int coverWidth, int coverHeight);

}  // namespace platform
