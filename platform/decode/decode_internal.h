// Pieces the per-format decoders share. Not part of the layer's interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/decode/decode.h"

namespace platform::decode {

// A picture larger than this is refused before any pixel memory is taken, so a small file that
// claims huge dimensions costs nothing.
inline constexpr int64_t kMaxSide = 32767;
inline constexpr int64_t kMaxPixels = 50'000'000;

inline bool WithinPixelBudget(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
         width * height <= kMaxPixels;
}

// Exact round(c * a / 255), the way cairo premultiplies.
inline uint32_t MultiplyAlpha(uint32_t c, uint32_t a) {
  uint32_t t = c * a + 0x80;
  return (t + (t >> 8)) >> 8;
}

inline uint32_t PremultipliedArgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  if (a == 255) return 0xFF000000u | (r << 16) | (g << 8) | b;
  return (a << 24) | (MultiplyAlpha(r, a) << 16) | (MultiplyAlpha(g, a) << 8) | MultiplyAlpha(b, a);
}

inline uint32_t OpaqueArgb(uint32_t r, uint32_t g, uint32_t b) {
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// Premultiplies pixels held as straight-alpha 0xAARRGGBB, in place.
void PremultiplyInPlace(Pixels& pixels);

// Little-endian reads at a byte offset; the caller has checked the bounds.
inline uint32_t ReadU8(std::string_view bytes, size_t at) {
  return static_cast<unsigned char>(bytes[at]);
}
inline uint32_t ReadU16(std::string_view bytes, size_t at) {
  return ReadU8(bytes, at) | (ReadU8(bytes, at + 1) << 8);
}
inline uint32_t ReadU32(std::string_view bytes, size_t at) {
  return ReadU16(bytes, at) | (ReadU16(bytes, at + 2) << 16);
}
inline int32_t ReadI32(std::string_view bytes, size_t at) {
  return static_cast<int32_t>(ReadU32(bytes, at));
}

// True when [offset, offset + length) lies inside a buffer of `size` bytes, without overflow.
inline bool Fits(size_t size, uint64_t offset, uint64_t length) {
  return offset <= size && length <= size - offset;
}

// Hands the C-style library readers their pixel memory once the header has passed the budget.
// `Allocate` gives nullptr when the memory cannot be had; it never throws, so nothing unwinds
// through a frame that a library may leave with longjmp.
struct PixelTarget {
  Pixels* pixels;
  static unsigned char* Allocate(PixelTarget* target, uint32_t width, uint32_t height);
};

std::optional<Pixels> DecodePng(std::string_view bytes);
// With a cover size, at the smallest reduction that covers it (see DecodeImage); 0 x 0 whole.
std::optional<Pixels> DecodeJpeg(std::string_view bytes, int coverWidth = 0, int coverHeight = 0);
std::optional<Pixels> DecodeGif(std::string_view bytes);
std::optional<Pixels> DecodeBmp(std::string_view bytes);
std::optional<Pixels> DecodeIcon(std::string_view bytes);
std::optional<Pixels> DecodePcx(std::string_view bytes);

// A device-independent bitmap as stored inside an icon: no file header, the height counts the
// colour image and the AND mask below it, and the pixel data follows the palette directly.
std::optional<Pixels> DecodeIconBitmap(std::string_view dib);

// Width, height and bits per pixel of an icon's bitmap, read from its header only.
struct IconBitmapInfo {
  int64_t width = 0, height = 0;
  int bitsPerPixel = 0;
};
std::optional<IconBitmapInfo> PeekIconBitmap(std::string_view dib);

}  // namespace platform::decode
