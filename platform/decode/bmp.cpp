// BMP files and the bitmaps inside icons, read by hand: the format is small and fixed, and no
// maintained library we already depend on reads it.
#include <algorithm>
#include <bit>
#include <vector>

#include "platform/decode/decode_internal.h"

namespace platform::decode {
namespace {

enum class Container { File, Icon };

constexpr uint32_t kRgb = 0;
constexpr uint32_t kBitFields = 3;
constexpr uint32_t kAlphaBitFields = 6;

struct Header {
  int64_t width = 0, height = 0;  // height of the colour image, always positive
  bool topDown = false;
  int bitsPerPixel = 0;
  uint32_t compression = kRgb;
  uint32_t masks[4] = {};  // red, green, blue, alpha
  size_t paletteOffset = 0;
  size_t paletteEntrySize = 4;
  uint32_t paletteCount = 0;
  size_t afterPalette = 0;  // where the pixels start when nothing else says so
};

// `pixelOffset` is where a file's header says the pixels start; icons say nothing.
std::optional<Header> ReadHeader(std::string_view dib, Container container,
                                 std::optional<size_t> pixelOffset) {
  if (!Fits(dib.size(), 0, 4)) return std::nullopt;
  uint32_t headerSize = ReadU32(dib, 0);
  if (!Fits(dib.size(), 0, headerSize)) return std::nullopt;
  Header h;
  uint32_t colorsUsed = 0;
  int64_t rawHeight = 0;
  if (headerSize == 12) {  // the old core header: 16-bit sizes, 3-byte palette entries
    h.width = ReadU16(dib, 4);
    rawHeight = ReadU16(dib, 6);
    h.bitsPerPixel = static_cast<int>(ReadU16(dib, 10));
    h.paletteEntrySize = 3;
  } else if (headerSize >= 40) {
    h.width = ReadI32(dib, 4);
    rawHeight = ReadI32(dib, 8);
    h.bitsPerPixel = static_cast<int>(ReadU16(dib, 14));
    h.compression = ReadU32(dib, 16);
    colorsUsed = ReadU32(dib, 32);
  } else {
    return std::nullopt;
  }
  size_t end = headerSize;

  if (h.compression == kBitFields || h.compression == kAlphaBitFields) {
    if (h.bitsPerPixel != 16 && h.bitsPerPixel != 32) return std::nullopt;
    size_t maskCount = h.compression == kAlphaBitFields ? 4 : 3;
    if (headerSize >= 52) {
      // Newer headers carry the masks themselves, the alpha mask too from 56 bytes on.
      for (size_t i = 0; i < 3; ++i) h.masks[i] = ReadU32(dib, 40 + 4 * i);
      if (headerSize >= 56) h.masks[3] = ReadU32(dib, 52);
    } else {
      if (!Fits(dib.size(), end, 4 * maskCount)) return std::nullopt;
      for (size_t i = 0; i < maskCount; ++i) h.masks[i] = ReadU32(dib, end + 4 * i);
      end += 4 * maskCount;
    }
  } else if (h.compression == kRgb) {
    switch (h.bitsPerPixel) {
      case 1:
      case 4:
      case 8:
      case 24: break;
      case 16:
        h.masks[0] = 0x7C00;
        h.masks[1] = 0x03E0;
        h.masks[2] = 0x001F;
        break;
      case 32:
        h.masks[0] = 0x00FF0000;
        h.masks[1] = 0x0000FF00;
        h.masks[2] = 0x000000FF;
        h.masks[3] = 0xFF000000;
        break;
      default: return std::nullopt;
    }
  } else {
    return std::nullopt;  // run-length and embedded JPEG/PNG bitmaps are not read
  }

  if (rawHeight < 0) {
    h.topDown = true;
    rawHeight = -rawHeight;
  }
  // An icon's bitmap is as high as its colour image and its AND mask together.
  h.height = container == Container::Icon ? rawHeight / 2 : rawHeight;
  if (!WithinPixelBudget(h.width, h.height)) return std::nullopt;

  if (h.bitsPerPixel <= 8) {
    uint32_t full = 1u << h.bitsPerPixel;
    h.paletteCount = colorsUsed == 0 || colorsUsed > full ? full : colorsUsed;
  } else if (container == Container::Icon) {
    // True-colour pixels use no table, but inside an icon one would still sit before them.
    h.paletteCount = colorsUsed;
  }
  h.paletteOffset = end;
  if (pixelOffset) {
    // Files may hold fewer colours than the depth allows; the table ends where pixels begin.
    size_t room = *pixelOffset > end ? (*pixelOffset - end) / h.paletteEntrySize : 0;
    h.paletteCount = static_cast<uint32_t>(std::min<size_t>(h.paletteCount, room));
  }
  uint64_t paletteBytes = uint64_t{h.paletteCount} * h.paletteEntrySize;
  if (!Fits(dib.size(), end, paletteBytes)) return std::nullopt;
  h.afterPalette = end + paletteBytes;
  return h;
}

// One bit field of a pixel, scaled to 0..255.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint64_t max = 0;

  explicit Channel(uint32_t m) : mask(m) {
    if (mask == 0) return;
    shift = std::countr_zero(mask);
    max = mask >> shift;
  }
  uint32_t operator()(uint32_t pixel) const {
    if (max == 0) return 0;
    uint64_t value = (pixel & mask) >> shift;
    return static_cast<uint32_t>((value * 255 + max / 2) / max);
  }
};

int64_t RowBytes(int64_t width, int bitsPerPixel) { return (width * bitsPerPixel + 31) / 32 * 4; }

// Decodes the colour image at `pixelOffset`; then, for icons, applies the AND mask below it.
std::optional<Pixels> DecodePixels(std::string_view dib, const Header& h, size_t pixelOffset,
                                   Container container) {
  const int64_t stride = RowBytes(h.width, h.bitsPerPixel);
  if (!Fits(dib.size(), pixelOffset, static_cast<uint64_t>(stride * h.height))) return std::nullopt;

  std::vector<uint32_t> palette;
  if (h.bitsPerPixel <= 8) {
    // Indices past the table's end show black rather than read past it.
    palette.assign(size_t{1} << h.bitsPerPixel, OpaqueArgb(0, 0, 0));
    for (uint32_t i = 0; i < h.paletteCount; ++i) {
      size_t at = h.paletteOffset + i * h.paletteEntrySize;
      palette[i] = OpaqueArgb(ReadU8(dib, at + 2), ReadU8(dib, at + 1), ReadU8(dib, at));
    }
  }
  const Channel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]), alpha(h.masks[3]);

  Pixels out;
  out.width = static_cast<int>(h.width);
  out.height = static_cast<int>(h.height);
  out.argb.resize(static_cast<size_t>(h.width * h.height));
  bool anyAlpha = false;
  for (int64_t y = 0; y < h.height; ++y) {
    size_t row = pixelOffset + static_cast<size_t>(stride * (h.topDown ? y : h.height - 1 - y));
    uint32_t* dst = &out.argb[static_cast<size_t>(y * h.width)];
    for (int64_t x = 0; x < h.width; ++x) {
      switch (h.bitsPerPixel) {
        case 1:
        case 4:
        case 8: {
          int64_t bit = x * h.bitsPerPixel;
          uint32_t byte = ReadU8(dib, row + static_cast<size_t>(bit / 8));
          int shift = 8 - h.bitsPerPixel - static_cast<int>(bit % 8);
          dst[x] = palette[(byte >> shift) & ((1u << h.bitsPerPixel) - 1)];
          break;
        }
        case 24: {
          size_t at = row + static_cast<size_t>(x * 3);
          dst[x] = OpaqueArgb(ReadU8(dib, at + 2), ReadU8(dib, at + 1), ReadU8(dib, at));
          break;
        }
        default: {  // 16 and 32 bits through the masks
          uint32_t p = h.bitsPerPixel == 16 ? ReadU16(dib, row + static_cast<size_t>(x * 2))
                                            : ReadU32(dib, row + static_cast<size_t>(x * 4));
          uint32_t a = alpha(p);
          anyAlpha = anyAlpha || a != 0;
          dst[x] = (a << 24) | (red(p) << 16) | (green(p) << 8) | blue(p);
        }
      }
    }
  }

  // Many writers leave the alpha byte zero everywhere; such a picture is opaque, not invisible.
  if (h.bitsPerPixel >= 16) {
    if (anyAlpha) {
      PremultiplyInPlace(out);
    } else {
      for (uint32_t& p : out.argb) p |= 0xFF000000u;
    }
  }

  // An icon without real alpha takes its transparency from the 1-bit AND mask: a set bit is a
  // transparent pixel. A mask cut off at the end of the data is left out.
  if (container == Container::Icon && !anyAlpha) {
    const int64_t maskStride = RowBytes(h.width, 1);
    size_t maskOffset = pixelOffset + static_cast<size_t>(stride * h.height);
    if (Fits(dib.size(), maskOffset, static_cast<uint64_t>(maskStride * h.height))) {
      for (int64_t y = 0; y < h.height; ++y) {
        size_t row =
            maskOffset + static_cast<size_t>(maskStride * (h.topDown ? y : h.height - 1 - y));
        uint32_t* dst = &out.argb[static_cast<size_t>(y * h.width)];
        for (int64_t x = 0; x < h.width; ++x) {
          if ((ReadU8(dib, row + static_cast<size_t>(x / 8)) >> (7 - x % 8)) & 1) dst[x] = 0;
        }
      }
    }
  }
  return out;
}

}  // namespace

std::optional<Pixels> DecodeBmp(std::string_view bytes) {
  constexpr size_t kFileHeaderSize = 14;
  if (!Fits(bytes.size(), 0, kFileHeaderSize) || bytes.substr(0, 2) != "BM") return std::nullopt;
  uint32_t pixelOffset = ReadU32(bytes, 10);
  if (pixelOffset < kFileHeaderSize) return std::nullopt;
  std::string_view dib = bytes.substr(kFileHeaderSize);
  auto header = ReadHeader(dib, Container::File, pixelOffset - kFileHeaderSize);
  if (!header) return std::nullopt;
  return DecodePixels(dib, *header, pixelOffset - kFileHeaderSize, Container::File);
}

std::optional<Pixels> DecodeIconBitmap(std::string_view dib) {
  auto header = ReadHeader(dib, Container::Icon, std::nullopt);
  if (!header) return std::nullopt;
  return DecodePixels(dib, *header, header->afterPalette, Container::Icon);
}

std::optional<IconBitmapInfo> PeekIconBitmap(std::string_view dib) {
  auto header = ReadHeader(dib, Container::Icon, std::nullopt);
  if (!header) return std::nullopt;
  return IconBitmapInfo{header->width, header->height, header->bitsPerPixel};
}

}  // namespace platform::decode
