// PCX pictures, read by hand: a fixed 128-byte header, run-length coded scan lines, and a
// palette in the header (16 colours) or at the end of the file (256 colours).
#include <algorithm>
#include <array>
#include <vector>

#include "platform/decode/decode_internal.h"

namespace platform::decode {
namespace {

constexpr size_t kHeaderSize = 128;
constexpr size_t kEndPaletteSize = 769;  // the marker byte 0x0C and 256 RGB triples
// The widest run a single two-byte code can give.
constexpr uint64_t kMaxRun = 63;

// Reads the coded stream one scan line at a time. Runs may go on into the next line, which
// several writers do, so a run left over is kept for the next call.
class RunReader {
 public:
  RunReader(std::string_view data, bool compressed) : data_(data), compressed_(compressed) {}

  bool ReadLine(std::vector<uint8_t>& line) {
    for (uint8_t& out : line) {
      while (left_ == 0) {  // a run of length zero is skipped
        if (pos_ >= data_.size()) return false;
        uint8_t code = static_cast<uint8_t>(data_[pos_++]);
        if (compressed_ && (code & 0xC0) == 0xC0) {
          if (pos_ >= data_.size()) return false;
          left_ = code & 0x3F;
          value_ = static_cast<uint8_t>(data_[pos_++]);
        } else {
          left_ = 1;
          value_ = code;
        }
      }
      out = value_;
      --left_;
    }
    return true;
  }

 private:
  std::string_view data_;
  bool compressed_;
  size_t pos_ = 0;
  uint32_t left_ = 0;
  uint8_t value_ = 0;
};

}  // namespace

std::optional<Pixels> DecodePcx(std::string_view bytes) {
  if (!Fits(bytes.size(), 0, kHeaderSize) || ReadU8(bytes, 0) != 0x0A) return std::nullopt;
  const uint32_t encoding = ReadU8(bytes, 2);
  const int bitsPerPixel = static_cast<int>(ReadU8(bytes, 3));
  const int64_t width = int64_t{ReadU16(bytes, 8)} - ReadU16(bytes, 4) + 1;
  const int64_t height = int64_t{ReadU16(bytes, 10)} - ReadU16(bytes, 6) + 1;
  const int planes = static_cast<int>(ReadU8(bytes, 65));
  const int64_t bytesPerLine = ReadU16(bytes, 66);
  if (encoding > 1 || !WithinPixelBudget(width, height)) return std::nullopt;

  enum class Layout { Indexed, Planar16, Rgb };
  Layout layout;
  if (planes == 1 &&
      (bitsPerPixel == 1 || bitsPerPixel == 2 || bitsPerPixel == 4 || bitsPerPixel == 8)) {
    layout = Layout::Indexed;
  } else if (bitsPerPixel == 1 && planes >= 2 && planes <= 4) {
    layout = Layout::Planar16;  // one bit of the colour index in each plane
  } else if (bitsPerPixel == 8 && planes == 3) {
    layout = Layout::Rgb;
  } else {
    return std::nullopt;
  }
  // A line must hold the width; far more than that is a hostile header, not padding.
  const int64_t needed = (width * bitsPerPixel + 7) / 8;
  if (bytesPerLine < needed || bytesPerLine > needed + 64) return std::nullopt;

  std::array<uint32_t, 256> palette{};
  std::string_view coded = bytes.substr(kHeaderSize);
  if (bitsPerPixel == 8 && planes == 1) {
    const bool room = bytes.size() >= kHeaderSize + kEndPaletteSize;
    const size_t at = room ? bytes.size() - kEndPaletteSize : 0;
    if (room && ReadU8(bytes, at) == 0x0C) {
      for (size_t i = 0; i < 256; ++i) {
        size_t e = at + 1 + 3 * i;
        palette[i] = OpaqueArgb(ReadU8(bytes, e), ReadU8(bytes, e + 1), ReadU8(bytes, e + 2));
      }
      coded = bytes.substr(kHeaderSize, at - kHeaderSize);
    } else {
      // The oldest 8-bit files have no palette; grey is the usual reading of them.
      for (uint32_t i = 0; i < 256; ++i) palette[i] = OpaqueArgb(i, i, i);
    }
  } else if (bitsPerPixel == 1 && planes == 1) {
    palette[0] = OpaqueArgb(0, 0, 0);
    palette[1] = OpaqueArgb(255, 255, 255);
  } else {
    for (size_t i = 0; i < 16; ++i) {
      size_t e = 16 + 3 * i;
      palette[i] = OpaqueArgb(ReadU8(bytes, e), ReadU8(bytes, e + 1), ReadU8(bytes, e + 2));
    }
  }

  // Even fully run-length coded, the lines need this many coded bytes; checking it first keeps
  // the pixel memory in proportion to the file's own size.
  const uint64_t lineBytes = static_cast<uint64_t>(bytesPerLine) * planes;
  const uint64_t total = lineBytes * static_cast<uint64_t>(height);
  const uint64_t minimum = encoding == 1 ? (total + kMaxRun - 1) / kMaxRun * 2 : total;
  if (coded.size() < minimum) return std::nullopt;

  Pixels out;
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.argb.resize(static_cast<size_t>(width * height));
  RunReader reader(coded, encoding == 1);
  std::vector<uint8_t> line(lineBytes);
  for (int64_t y = 0; y < height; ++y) {
    if (!reader.ReadLine(line)) return std::nullopt;
    uint32_t* dst = &out.argb[static_cast<size_t>(y * width)];
    for (int64_t x = 0; x < width; ++x) {
      switch (layout) {
        case Layout::Indexed: {
          int64_t bit = x * bitsPerPixel;
          uint32_t byte = line[static_cast<size_t>(bit / 8)];
          int shift = 8 - bitsPerPixel - static_cast<int>(bit % 8);
          dst[x] = palette[(byte >> shift) & ((1u << bitsPerPixel) - 1)];
          break;
        }
        case Layout::Planar16: {
          uint32_t index = 0;
          for (int p = 0; p < planes; ++p) {
            uint32_t byte = line[static_cast<size_t>(p * bytesPerLine + x / 8)];
            index |= ((byte >> (7 - x % 8)) & 1) << p;
          }
          dst[x] = palette[index];
          break;
        }
        case Layout::Rgb:
          dst[x] =
              OpaqueArgb(line[static_cast<size_t>(x)], line[static_cast<size_t>(bytesPerLine + x)],
                         line[static_cast<size_t>(2 * bytesPerLine + x)]);
          break;
      }
    }
  }
  return out;
}

}  // namespace platform::decode
