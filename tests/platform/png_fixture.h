/*
 * Builds a whole PNG file in memory from row-major pixels: EncodePng lays out and zlib-compresses
 * the scanlines, then wraps header, image data and end marker through PutChunk, which frames each
 * with length and CRC. SolidPng feeds it one repeated color.
 */
#pragma once
// Writes small PNG files for tests: 8-bit RGBA, straight (not premultiplied) alpha.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform::testing {

struct Rgba {
  uint8_t r, g, b, a;
};

// Length counts only data, while the CRC-32 covers the four type bytes plus data; type must supply
// four readable chars.
inline void PutChunk(std::string& out, const char* type, const std::string& data) {
  auto put32 = [&](uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char(v >> shift));
  };
  put32(uint32_t(data.size()));
  std::string body = std::string(type, 4) + data;
  out += body;
  put32(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

inline std::string EncodePng(int width, int height, const std::vector<Rgba>& pixels) {
  std::string raw;
  for (int y = 0; y < height; ++y) {
    // Each row gets a filter-type byte, so a 3-pixel row is 1+3*4 = 13 bytes.
    raw.push_back('\0');  // no filter
    for (int x = 0; x < width; ++x) {
      const Rgba& p = pixels[size_t(y) * width + x];
      raw += {char(p.r), char(p.g), char(p.b), char(p.a)};
    }
  }
  // compress shrinks size to the real output length, hence the resize.
  uLongf size = compressBound(uLong(raw.size()));
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &size,
           reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()));
  packed.resize(size);
  std::string header;
  for (uint32_t v : {uint32_t(width), uint32_t(height)}) {
    for (int shift = 24; shift >= 0; shift -= 8) header.push_back(char(v >> shift));
  }
  // Bit depth 8, color type 6, then default compression, filter and no interlace.
  header += {8, 6, 0, 0, 0};  // 8-bit RGBA
  std::string out = "\x89PNG\r\n\x1a\n";
  PutChunk(out, "IHDR", header);
  PutChunk(out, "IDAT", packed);
  PutChunk(out, "IEND", "");
  return out;
}

inline std::string SolidPng(int width, int height, Rgba color) {
  return EncodePng(width, height, std::vector<Rgba>(size_t(width) * height, color));
}

}  // namespace platform::testing
