/*
 * Checks the PNG reader. Cases built as PngPicture values are encoded by WritePng and must decode
 * through platform::DecodeImage to the listed pixels, both plain and Adam7-interlaced. For headers
 * and damage that no encoder writes, Chunk, BigEndian32 and HandMadePng assemble a file byte by
 * byte with zlib. The budget test uses them to claim huge sizes over a few kilobytes of data while
 * AllocationWatch records the largest allocation. Expected colours follow the reader's scaling:
 * greys below 8 bits spread over 0 to 255, and 16-bit samples keep their high byte.
 */
#include <png.h>
#include <zlib.h>

#include "allocation_watch.h"
#include "fixture_writers.h"
#include "test_support.h"

namespace decode_fixtures {
namespace {

std::string Samples8(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}
// Each value becomes two bytes, high byte first, as PNG stores 16-bit samples; for example, 0x8080
// gives 0x80, 0x80.
std::string Samples16(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += Samples8({v >> 8, v & 0xFF});
  return s;
}

struct PngCase {
  const char* name;
  PngPicture picture;
  std::vector<uint32_t> expected;
};

// Height is taken from the row count, so a picture built with no rows has height 0 until the
// caller sets it.
PngPicture Picture(int width, int colorType, int depth, std::vector<std::string> rows) {
  PngPicture p;
  p.width = width;
  p.height = static_cast<int>(rows.size());
  p.colorType = colorType;
  p.bitDepth = depth;
  p.rows = std::move(rows);
  return p;
}
PngPicture WithGreyKey(PngPicture p, uint16_t grey) {
  p.hasTransparentColor = true;
  p.transparentGrey = grey;
  return p;
}
PngPicture WithColorKey(PngPicture p, uint16_t r, uint16_t g, uint16_t b) {
  p.hasTransparentColor = true;
  p.transparentRed = r, p.transparentGreen = g, p.transparentBlue = b;
  return p;
}
// An alpha table shorter than the palette is allowed, and the partial-table case expects entries
// past its end to decode as opaque.
PngPicture WithPalette(PngPicture p, std::vector<uint8_t> rgb, std::vector<uint8_t> alpha = {}) {
  p.palette = std::move(rgb);
  p.paletteAlpha = std::move(alpha);
  return p;
}

std::vector<PngCase> ColorTypeCases() {
  constexpr int G = PNG_COLOR_TYPE_GRAY, GA = PNG_COLOR_TYPE_GRAY_ALPHA, RGB = PNG_COLOR_TYPE_RGB,
                RGBA = PNG_COLOR_TYPE_RGB_ALPHA, PAL = PNG_COLOR_TYPE_PALETTE;
  const uint32_t W = Opaque(255, 255, 255), K = Opaque(0, 0, 0);
  const std::vector<uint8_t> four = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 8, 7};
  std::vector<uint8_t> sixteen;
  // Entry i is (i * 16, i, 255 - i), so entry 0 is blue and entry 15 is (240, 15, 240). These are
  // the two indices in the 4-bit byte 0x0F.
  for (int i = 0; i < 16; ++i)
    sixteen.insert(sixteen.end(), {uint8_t(i * 16), uint8_t(i), uint8_t(255 - i)});
  // The 2-bit byte 0x1B splits into samples 0, 1, 2 and 3, which scale by 85 to 0, 85, 170 and
  // 255. The 4-bit byte 0x3C gives 3 and 12, which scale by 17 to 51 and 204. The 16-bit key case
  // shows the key is compared before this rounding.
  return {
      {"grey 1-bit", Picture(8, G, 1, {Samples8({0xB4})}), {W, K, W, W, K, W, K, K}},
      {"grey 2-bit",
       Picture(4, G, 2, {Samples8({0x1B})}),
       {K, Opaque(85, 85, 85), Opaque(170, 170, 170), W}},
      {"grey 4-bit",
       Picture(2, G, 4, {Samples8({0x3C})}),
       {Opaque(51, 51, 51), Opaque(204, 204, 204)}},
      {"grey 8-bit", Picture(3, G, 8, {Samples8({0, 0x80, 0xFF})}), {K, Opaque(128, 128, 128), W}},
      {"grey 16-bit",
       Picture(3, G, 16, {Samples16({0, 0x8080, 0xFFFF})}),
       {K, Opaque(128, 128, 128), W}},
      {"grey 8-bit, transparent grey",
       WithGreyKey(Picture(3, G, 8, {Samples8({0x10, 0x20, 0x30})}), 0x20),
       {Opaque(16, 16, 16), kClear, Opaque(48, 48, 48)}},
      // The key matches all sixteen bits: 0x1235 stays opaque although it rounds to 0x12 too.
      {"grey 16-bit, transparent grey",
       WithGreyKey(Picture(3, G, 16, {Samples16({0x8080, 0x1234, 0x1235})}), 0x1234),
       {Opaque(128, 128, 128), kClear, Opaque(18, 18, 18)}},
      {"grey 2-bit, transparent grey",
       WithGreyKey(Picture(4, G, 2, {Samples8({0x1B})}), 2),
       {K, Opaque(85, 85, 85), kClear, W}},
      {"grey and alpha 8-bit",
       Picture(2, GA, 8, {Samples8({0x80, 0x40, 0xFF, 0x00})}),
       {Straight(0x40, 128, 128, 128), kClear}},
      {"grey and alpha 16-bit",
       Picture(2, GA, 16, {Samples16({0x8080, 0x8080, 0xFFFF, 0xFFFF})}),
       {Straight(128, 128, 128, 128), W}},
      {"rgb 8-bit",
       Picture(2, RGB, 8, {Samples8({10, 20, 30, 200, 100, 50})}),
       {Opaque(10, 20, 30), Opaque(200, 100, 50)}},
      {"rgb 8-bit, transparent colour",
       WithColorKey(Picture(2, RGB, 8, {Samples8({10, 20, 30, 200, 100, 50})}), 200, 100, 50),
       {Opaque(10, 20, 30), kClear}},
      {"rgb 16-bit",
       Picture(1, RGB, 16, {Samples16({0xFFFF, 0x0000, 0x8080})}),
       {Opaque(255, 0, 128)}},
      {"rgb 16-bit, transparent colour",
       WithColorKey(
           Picture(2, RGB, 16, {Samples16({0x1234, 0x5678, 0x9ABC, 0x1234, 0x5678, 0x9ABD})}),
           0x1234, 0x5678, 0x9ABC),
       {kClear, Opaque(18, 86, 154)}},
      {"palette 1-bit",
       WithPalette(Picture(8, PAL, 1, {Samples8({0xA5})}), {255, 0, 0, 0, 0, 255}),
       {Opaque(0, 0, 255), Opaque(255, 0, 0), Opaque(0, 0, 255), Opaque(255, 0, 0),
        Opaque(255, 0, 0), Opaque(0, 0, 255), Opaque(255, 0, 0), Opaque(0, 0, 255)}},
      {"palette 2-bit",
       WithPalette(Picture(4, PAL, 2, {Samples8({0x1B})}), four),
       {Opaque(255, 0, 0), Opaque(0, 255, 0), Opaque(0, 0, 255), Opaque(9, 8, 7)}},
      // A transparency table shorter than the palette leaves the rest opaque.
      {"palette 4-bit, partial transparency table",
       WithPalette(Picture(2, PAL, 4, {Samples8({0x0F})}), sixteen, {0x80}),
       {Straight(0x80, 0, 0, 255), Opaque(240, 15, 240)}},
      {"palette 8-bit, transparency table",
       WithPalette(Picture(3, PAL, 8, {Samples8({0, 1, 2})}), four, {0, 0x80}),
       {kClear, Straight(0x80, 0, 255, 0), Opaque(0, 0, 255)}},
      {"rgba 8-bit",
       Picture(4, RGBA, 8,
               {Samples8({255, 0, 0, 128, 0, 255, 0, 255, 0, 0, 255, 0, 200, 100, 50, 1})}),
       {Straight(128, 255, 0, 0), Opaque(0, 255, 0), kClear, Straight(1, 200, 100, 50)}},
      {"rgba 16-bit",
       Picture(1, RGBA, 16, {Samples16({0xFFFF, 0, 0, 0x8080})}),
       {Straight(128, 255, 0, 0)}},
      {"two rows",
       Picture(2, RGB, 8, {Samples8({1, 2, 3, 4, 5, 6}), Samples8({7, 8, 9, 10, 11, 12})}),
       {Opaque(1, 2, 3), Opaque(4, 5, 6), Opaque(7, 8, 9), Opaque(10, 11, 12)}},
  };
}

// Each case is decoded twice, the second time written interlaced, so every colour type and depth
// also goes through pass reassembly. SCOPED_TRACE names the case in either failure.
TEST(DecodePng, EveryColourTypeAndDepth) {
  for (const PngCase& c : ColorTypeCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(PixelsAre(platform::DecodeImage(WritePng(c.picture)), c.picture.width,
                          c.picture.height, c.expected));
    PngPicture interlaced = c.picture;
    interlaced.interlaced = true;
    EXPECT_TRUE(PixelsAre(platform::DecodeImage(WritePng(interlaced)), c.picture.width,
                          c.picture.height, c.expected))
        << "interlaced";
  }
}

// Adam7 puts every pixel of a 9 x 9 picture somewhere in seven passes; every pixel differs,
// so a pass laid out wrongly shows.
TEST(DecodePng, InterlacedPicturesAreReassembled) {
  constexpr int kSide = 9;
  PngPicture rgba = Picture(kSide, PNG_COLOR_TYPE_RGB_ALPHA, 8, {});
  PngPicture grey = Picture(kSide, PNG_COLOR_TYPE_GRAY, 1, {});
  rgba.interlaced = grey.interlaced = true;
  // Picture derived height 0 from the empty row list, so height is set here; rows are added in the
  // loop below.
  rgba.height = grey.height = kSide;
  std::vector<uint32_t> rgbaExpected, greyExpected;
  for (int y = 0; y < kSide; ++y) {
    std::string row;
    // Nine 1-bit pixels need two bytes per row. Bits fill from the most significant end, so x = 8
    // is the top bit of the second byte.
    std::string bits(2, '\0');
    for (int x = 0; x < kSide; ++x) {
      // r and g step by 28 up to 224, and b = (x * 9 + y) * 3 is different for each of the 81
      // pixels (0 to 240). Alpha falls from 255 to 95, so no two pixels are equal.
      int r = x * 28, g = y * 28, b = (x * kSide + y) * 3, a = 255 - (x + y) * 10;
      row += Samples8({r, g, b, a});
      rgbaExpected.push_back(Straight(a, r, g, b));
      bool white = (x * 7 + y * 3) % 5 < 2;
      if (white) bits[x / 8] = static_cast<char>(bits[x / 8] | (0x80 >> (x % 8)));
      greyExpected.push_back(white ? Opaque(255, 255, 255) : Opaque(0, 0, 0));
    }
    rgba.rows.push_back(row);
    grey.rows.push_back(bits);
  }
  EXPECT_TRUE(PixelsAre(platform::DecodeImage(WritePng(rgba)), kSide, kSide, rgbaExpected));
  EXPECT_TRUE(PixelsAre(platform::DecodeImage(WritePng(grey)), kSide, kSide, greyExpected));
}

// A PNG put together chunk by chunk, for headers no encoder would write.
std::string Chunk(std::string_view type, std::string_view data) {
  // This follows the PNG chunk layout: the data length as 4 big-endian bytes (not counting the
  // type), then the type and data, then the CRC-32 of type and data, also big-endian.
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<char>(data.size() >> shift));
  std::string body = std::string(type) + std::string(data);
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  out += body;
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(crc >> shift));
  return out;
}
std::string BigEndian32(uint32_t v) {
  return Samples8({int(v >> 24), int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF)});
}
std::string HandMadePng(uint32_t width, uint32_t height, std::string_view rawRows) {
  // These are IHDR's 13 bytes: width, height, bit depth 8 and colour type 2 (RGB), then the
  // compression, filter and interlace methods, all 0.
  std::string header = BigEndian32(width) + BigEndian32(height) + Samples8({8, 2, 0, 0, 0});
  // compressBound gives the most space compress can need. compress writes the real length back
  // into size, and the buffer is trimmed to that.
  uLongf size = compressBound(static_cast<uLong>(rawRows.size()));
  std::string compressed(size, '\0');
  compress(reinterpret_cast<Bytef*>(compressed.data()), &size,
           reinterpret_cast<const Bytef*>(rawRows.data()), static_cast<uLong>(rawRows.size()));
  compressed.resize(size);
  // The fixed 8-byte PNG signature comes first, then IHDR, one IDAT holding the whole zlib stream,
  // and an empty IEND.
  return "\x89PNG\r\n\x1A\n" + Chunk("IHDR", header) + Chunk("IDAT", compressed) +
         Chunk("IEND", "");
}

TEST(DecodePng, HandMadeFileDecodes) {
  // One RGB pixel behind filter byte 0: checks the hand-made files below are otherwise sound.
  EXPECT_TRUE(PixelsAre(platform::DecodeImage(HandMadePng(1, 1, Samples8({0, 1, 2, 3}))), 1, 1,
                        {Opaque(1, 2, 3)}));
}

TEST(DecodePng, PicturesOverTheBudgetAreRefusedBeforeAllocating) {
  // A few kilobytes of zeros inflate to any size; the header alone must stop them.
  const std::string zeros(4096, '\0');
  struct Case {
    const char* name;
    uint32_t width, height;
  } cases[] = {{"too many pixels", 30000, 30000},
               {"too wide", 40000, 1},
               {"too high", 1, 40000},
               {"width past 2^31", 0x80000001u, 1}};
  // 30000 x 30000 is 900 million pixels, and 0x80000001 is past the 2^31 - 1 that PNG allows for a
  // width. The zeros are far fewer bytes than these rows need, so only the header checks can stop
  // the allocation. HandMadePng runs inside the watch, but its few-kilobyte buffers stay well
  // under the 1 MiB limit.
  for (const Case& c : cases) {
    AllocationWatch watch;
    EXPECT_FALSE(platform::DecodeImage(HandMadePng(c.width, c.height, zeros))) << c.name;
    EXPECT_LT(watch.Largest(), 1u << 20) << c.name;
  }
}

TEST(DecodePng, DamagedFilesGiveNoPicture) {
  const std::string good =
      WritePng(Picture(2, PNG_COLOR_TYPE_RGB, 8, {Samples8({1, 2, 3, 4, 5, 6})}));
  ASSERT_TRUE(platform::DecodeImage(good));
  std::string badSignature = good;
  // Byte 7 is the last byte of the 8-byte signature.
  badSignature[7] = 'x';
  std::string badHeaderCrc = good;
  // The signature (8 bytes), length (4), type (4) and the 13 IHDR data bytes put the header's CRC
  // at offset 29. Flipping one bit of it leaves the header fields themselves unchanged.
  badHeaderCrc[8 + 4 + 4 + 13] ^= 1;
  std::string zeroWidth = good;
  // Offset 19 is the low byte of the width; for a width of 2 the other three bytes are already 0.
  zeroWidth[8 + 4 + 4 + 3] = 0;
  // substr(0, 33) keeps the signature and the 25-byte IHDR chunk (12 bytes of framing plus 13 of
  // data) and drops the hand-made IDAT and IEND.
  const std::string badDeflate = HandMadePng(1, 1, "").substr(0, 33) +
                                 Chunk("IDAT", "\x78\x9C\xFF\xFF\xFF") + Chunk("IEND", "");
  const std::string noImageData = HandMadePng(1, 1, "").substr(0, 33) + Chunk("IEND", "");
  const std::pair<const char*, std::string> cases[] = {{"bad signature", badSignature},
                                                       {"bad header checksum", badHeaderCrc},
                                                       {"zero width", zeroWidth},
                                                       {"broken deflate stream", badDeflate},
                                                       {"no image data", noImageData}};
  for (const auto& [name, bytes] : cases) EXPECT_FALSE(platform::DecodeImage(bytes)) << name;
}

TEST(DecodePng, FileEndingRightAfterItsPixelsStillShows) {
  const std::string good =
      WritePng(Picture(2, PNG_COLOR_TYPE_RGB, 8, {Samples8({1, 2, 3, 4, 5, 6})}));
  // An IEND chunk has no data, so it is exactly 12 bytes of length, type and CRC; the cut file
  // ends right after the IDAT.
  const std::string withoutEnd = good.substr(0, good.size() - 12);  // the IEND chunk
  EXPECT_TRUE(
      PixelsAre(platform::DecodeImage(withoutEnd), 2, 1, {Opaque(1, 2, 3), Opaque(4, 5, 6)}));
}

}  // namespace
}  // namespace decode_fixtures
