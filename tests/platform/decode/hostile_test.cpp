// Cut and damaged versions of good files of every format: never a crash or a read past the
// data (AddressSanitizer watches), a picture only when it is whole, and any picture that does
// come out is well formed.
#include <png.h>

#include <fstream>
#include <sstream>

#include "fixture_writers.h"
#include "test_support.h"

namespace decode_fixtures {
namespace {

// One good file to cut and damage; name labels failures through SCOPED_TRACE.
struct Sample {
  std::string name;
  std::string bytes;
  // How much of the end may be missing and still give a picture: trailing markers, a palette
  // with a fallback, an optional mask. Cutting deeper must give none.
  size_t optionalTail;
};

std::string Reference(const std::string& name) {
  // A file that cannot be read yields an empty string, which then fails the whole-file check.
  std::ifstream in(std::string(DECODE_REFERENCE_DIR) + "/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Each sample byte is x * 13 + y * 7 + c * 50 kept to eight bits: x 1, y 2, c 1 gives 77.
std::string Gradient(int width, int height, int components) {
  std::string s;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < components; ++c) s.push_back(static_cast<char>(x * 13 + y * 7 + c * 50));
  return s;
}

std::vector<Sample> Samples() {
  std::vector<Sample> samples;
  PngPicture rgba;
  rgba.width = 5, rgba.height = 4, rgba.colorType = PNG_COLOR_TYPE_RGB_ALPHA,
  rgba.interlaced = true;
  // Row y is bytes y * 20 to y * 20 + 19 of the whole gradient, 5 pixels of 4 bytes.
  for (int y = 0; y < 4; ++y) rgba.rows.push_back(Gradient(5, 4, 4).substr(size_t(y) * 20, 20));
  // The 12 optional bytes are the IEND chunk: length, type and CRC.
  samples.push_back({"png rgba interlaced", WritePng(rgba), 12});
  PngPicture palette;
  palette.width = 8, palette.height = 2, palette.colorType = PNG_COLOR_TYPE_PALETTE,
  palette.bitDepth = 2;
  // At 2 bits a pixel, 0x1B holds indices 0, 1, 2, 3 and 0xE4 holds 3, 2, 1, 0; four palette
  // entries, with alpha given for the first two only.
  palette.rows = {"\x1B\xE4", "\xE4\x1B"};
  palette.palette = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  palette.paletteAlpha = {0, 128};
  samples.push_back({"png palette", WritePng(palette), 12});

  JpegPicture jpeg;
  jpeg.width = 16, jpeg.height = 16, jpeg.components = 3, jpeg.samples = Gradient(16, 16, 3);
  // The 2 optional bytes are the end marker FF D9.
  samples.push_back({"jpeg rgb", WriteJpeg(jpeg), 2});
  JpegPicture cmyk = jpeg;
  cmyk.components = 4, cmyk.samples = Gradient(16, 16, 4);
  samples.push_back({"jpeg cmyk", WriteJpeg(cmyk), 2});
  // A progressive file cut between scans shows its earlier scans, as viewers do.
  JpegPicture progressive = jpeg;
  progressive.progressive = true;
  std::string progressiveBytes = WriteJpeg(progressive);
  // The tail is the whole file, so any cut may give a picture; only its well-formedness is
  // checked.
  samples.push_back({"jpeg progressive", progressiveBytes, progressiveBytes.size()});

  GifPicture gif;
  gif.screenWidth = gif.width = 6, gif.screenHeight = gif.height = 9, gif.interlaced = true;
  gif.transparent = 3;
  gif.colors = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9};
  for (int i = 0; i < 54; ++i) gif.indices.push_back(static_cast<char>(i * 7 % 5));
  // The 1 optional byte is the ';' trailer.
  samples.push_back({"gif interlaced", WriteGif(gif), 1});

  BitmapPicture bitfields;
  // A negative height stores rows top-down; each 6-byte row gets 2 bytes of padding.
  bitfields.headerSize = 124, bitfields.width = 3, bitfields.height = -2,
  bitfields.bitsPerPixel = 16;
  bitfields.compression = 3, bitfields.masks = {0xF800, 0x07E0, 0x001F, 0};
  bitfields.rows = {Gradient(3, 1, 2), Gradient(3, 1, 2)};
  samples.push_back({"bmp 16-bit bit fields", WriteBmp(bitfields), 0});
  BitmapPicture iconBitmap;
  iconBitmap.width = 3, iconBitmap.height = 4, iconBitmap.bitsPerPixel = 4;
  iconBitmap.palette = {0xFF0000, 0x00FF00, 0x0000FF};
  iconBitmap.colorsUsed = 3;
  // The height of 4 is twice the 2 colour rows; the AND mask's two rows are padded to 4 bytes
  // each, which is the 8-byte optional tail.
  iconBitmap.rows = {"\x01\x20", "\x12\x00"};
  iconBitmap.andMask = {"\xA0", "\x40"};
  std::string icon = WriteIcon(1, {{WriteBitmapInfo(iconBitmap), 3, 2}});
  samples.push_back({"icon 4-bit", icon, 8});

  PcxPicture ega;
  // Four 1-bit planes of 2 bytes make 8 bytes a line, 16 in all: C3 55 is a run of three 0x55,
  // then five literal bytes, then C8 AA, a run of eight 0xAA.
  ega.width = 9, ega.height = 2, ega.bitsPerPixel = 1, ega.planes = 4, ega.bytesPerLine = 2;
  ega.headerPalette = std::vector<uint8_t>(48, 77);
  ega.coded = "\xC3\x55\x01\x02\x03\x04\x05\xC8\xAA";
  samples.push_back({"pcx 16 colours", WritePcx(ega), 0});

  // pcx8's 769-byte tail is the 0x0C byte and 256 RGB triples; a tail of -1 becomes the whole
  // size, allowing any cut.
  for (auto [file, tail] : {std::pair{"bmp1.bmp", 0},
                            {"bmp4.bmp", 0},
                            {"bmp8.bmp", 0},
                            {"bmp8core.bmp", 0},
                            {"bmp24.bmp", 0},
                            {"bmp32a.bmp", 0},
                            {"pcx8.pcx", 769},
                            {"pcx24.pcx", 0},
                            {"icon.ico", 12},
                            {"cursor.cur", 12},
                            {"multi.ico", -1}}) {
    std::string bytes = Reference(file);
    samples.push_back({file, bytes, tail < 0 ? bytes.size() : size_t(tail)});
  }
  return samples;
}

::testing::AssertionResult WellFormed(const platform::Pixels& p) {
  // Besides the size limits, every colour channel must be at most the alpha, as premultiplied
  // pixels require.
  if (p.width <= 0 || p.height <= 0 || p.width > 32767 || p.height > 32767)
    return ::testing::AssertionFailure() << "size " << p.width << "x" << p.height;
  if (p.argb.size() != size_t(p.width) * size_t(p.height))
    return ::testing::AssertionFailure()
           << p.argb.size() << " pixels for " << p.width << "x" << p.height;
  for (uint32_t px : p.argb) {
    uint32_t a = px >> 24;
    if ((px >> 16 & 0xFF) > a || (px >> 8 & 0xFF) > a || (px & 0xFF) > a)
      return ::testing::AssertionFailure() << "not premultiplied: " << Hex(px);
  }
  return ::testing::AssertionSuccess();
}

TEST(DecodeHostileInput, EveryCutOfAGoodFile) {
  for (const Sample& s : Samples()) {
    SCOPED_TRACE(s.name);
    auto whole = DecodeExact(s.bytes);
    ASSERT_TRUE(whole);
    ASSERT_TRUE(WellFormed(*whole));
    // Every prefix from empty to one byte short: with a 12-byte tail, any cut more than 12 bytes
    // short must give nothing, and a shallower cut may give a picture only if it is well formed.
    for (size_t length = 0; length < s.bytes.size(); ++length) {
      auto cut = DecodeExact(std::string_view(s.bytes).substr(0, length));
      if (length + s.optionalTail < s.bytes.size()) {
        EXPECT_FALSE(cut) << "cut to " << length << " of " << s.bytes.size() << " bytes";
      } else if (cut) {
        EXPECT_TRUE(WellFormed(*cut)) << "cut to " << length;
      }
    }
  }
}

TEST(DecodeHostileInput, EveryByteDamaged) {
  for (const Sample& s : Samples()) {
    SCOPED_TRACE(s.name);
    for (size_t at = 0; at < s.bytes.size(); ++at) {
      // Each byte takes four values in turn: its complement, 0x00, 0x80 and 0x7F. A value equal to
      // the original leaves the file intact, which still has to pass.
      for (int value : {int(uint8_t(s.bytes[at]) ^ 0xFF), 0x00, 0x80, 0x7F}) {
        std::string damaged = s.bytes;
        damaged[at] = static_cast<char>(value);
        if (auto p = DecodeExact(damaged)) {
          EXPECT_TRUE(WellFormed(*p)) << "byte " << at << " set to " << value;
        }
      }
    }
  }
}

}  // namespace
}  // namespace decode_fixtures
