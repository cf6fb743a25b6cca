#pragma once
// The embedded PNG pictures read back in the tests: straight (not premultiplied) RGBA pixels
// decoded by libpng, as stored in the file, and the file's big-endian fields.

#include <gtest/gtest.h>
#include <png.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string_view>
#include <tuple>
#include <vector>

namespace app::testing {

struct Rgba {
  int r, g, b, a;
  auto Key() const { return std::tuple(r, g, b, a); }
  bool operator==(const Rgba& other) const { return Key() == other.Key(); }
  bool operator<(const Rgba& other) const { return Key() < other.Key(); }
};

inline std::ostream& operator<<(std::ostream& out, const Rgba& p) {
  return out << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

struct RgbaImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  Rgba At(int x, int y) const {
    const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

// An empty image, with the test failed, when the bytes are no PNG or do not decode.
inline RgbaImage DecodePng(std::string_view bytes) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  RgbaImage image;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
    ADD_FAILURE() << "not a PNG: " << png.message;
    return image;
  }
  png.format = PNG_FORMAT_RGBA;
  image.width = int(png.width);
  image.height = int(png.height);
  image.rgba.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) {
    ADD_FAILURE() << "PNG does not decode: " << png.message;
    image = {};
  }
  png_image_free(&png);
  return image;
}

inline uint32_t BigEndian32(std::string_view bytes, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = v << 8 | uint8_t(bytes[at + i]);
  return v;
}

}  // namespace app::testing
