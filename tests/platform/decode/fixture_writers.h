// Small pictures made in the tests by the libraries' own encoders, and a byte builder for the
// formats we read by hand.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace decode_fixtures {

struct PngPicture {
  int width = 0, height = 0;
  int colorType = 0;  // PNG_COLOR_TYPE_*
  int bitDepth = 8;
  bool interlaced = false;
  std::vector<std::string> rows;      // each row as stored: packed samples, 16-bit big-endian
  std::vector<uint8_t> palette;       // RGB triples
  std::vector<uint8_t> paletteAlpha;  // tRNS of a palette picture
  bool hasTransparentColor = false;   // tRNS of a grey or RGB picture
  uint16_t transparentRed = 0, transparentGreen = 0, transparentBlue = 0, transparentGrey = 0;
};
std::string WritePng(const PngPicture& picture);

struct JpegPicture {
  int width = 0, height = 0;
  int components = 3;       // 1 grey, 3 RGB, 4 CMYK
  std::string samples;      // row-major, `components` bytes a pixel
  bool adobeMarker = true;  // CMYK only
  bool progressive = false;
  // Progressive with the DC coefficients in one scan and every AC coefficient of every
  // component in a scan of its own: 1 + 63 x components scans.
  bool scanPerCoefficient = false;
};
std::string WriteJpeg(const JpegPicture& picture);

struct GifPicture {
  int screenWidth = 0, screenHeight = 0;
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<uint8_t> colors;  // RGB triples; the count is padded to a power of two
  bool localColors = false;     // the colour map belongs to the frame, not the screen
  int transparent = -1;         // index, or -1 for no graphics control extension
  bool interlaced = false;
  std::string indices;  // row-major, top to bottom
};
std::string WriteGif(const GifPicture& picture);

// Little-endian byte builder.
class Bytes {
 public:
  Bytes& U8(uint32_t v) {
    data_.push_back(static_cast<char>(v & 0xFF));
    return *this;
  }
  Bytes& U16(uint32_t v) { return U8(v).U8(v >> 8); }
  Bytes& U32(uint32_t v) { return U16(v).U16(v >> 16); }
  Bytes& Raw(std::string_view s) {
    data_.append(s);
    return *this;
  }
  Bytes& Zeros(size_t n) {
    data_.append(n, '\0');
    return *this;
  }
  size_t size() const { return data_.size(); }
  const std::string& str() const { return data_; }
  void PutU32At(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) data_[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  }

 private:
  std::string data_;
};

}  // namespace decode_fixtures

namespace decode_fixtures {

// A device-independent bitmap. Rows are given in stored order (the first row in the file
// first), packed, without the padding to four bytes, which the writer adds.
struct BitmapPicture {
  uint32_t headerSize = 40;  // 12, 40, 56, 108 or 124
  int32_t width = 0, height = 0;
  int bitsPerPixel = 24;
  uint32_t compression = 0;
  std::vector<uint32_t> masks;    // red, green, blue[, alpha]
  std::vector<uint32_t> palette;  // 0x00RRGGBB
  uint32_t colorsUsed = 0;
  std::vector<std::string> rows;
  std::vector<std::string> andMask;  // icons only: packed 1-bit rows, stored order
};
std::string WriteBitmapInfo(const BitmapPicture& picture);  // header, masks, palette, pixels
std::string WriteBmp(const BitmapPicture& picture);         // with the file header

struct IconImage {
  std::string data;  // a bitmap from WriteBitmapInfo (height doubled) or a PNG file
  uint8_t directoryWidth = 0, directoryHeight = 0;
};
std::string WriteIcon(uint16_t type, const std::vector<IconImage>& images);

struct PcxPicture {
  int encoding = 1;
  int bitsPerPixel = 8, planes = 1;
  int width = 0, height = 0;
  int bytesPerLine = 0;
  std::vector<uint8_t> headerPalette;  // up to 16 RGB triples
  std::string coded;                   // the scan lines as stored
  std::vector<uint8_t> endPalette;     // 256 RGB triples after 0x0C, or empty
};
std::string WritePcx(const PcxPicture& picture);

}  // namespace decode_fixtures
