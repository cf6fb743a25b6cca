/*
 * Checks the PCX reader from start to finish. Each case builds a PcxPicture with the helpers
 * below, WritePcx turns it into file bytes, and platform::DecodeImage must return the listed
 * pixels, or no picture for damaged and oversized files. Expected colours come from the palettes
 * these helpers write, so a case's palette indices and its expected values must change together.
 * The last test records the decoder's largest heap block to show that huge headers are refused
 * before any pixel buffer is made.
 */
#include "allocation_watch.h"
#include "fixture_writers.h"
#include "test_support.h"

namespace decode_fixtures {
namespace {

std::string B(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

// bytesPerLine is separate from width so a case can add a padding byte to each line or make the
// two disagree.
PcxPicture Pcx(int width, int height, int bits, int planes, int bytesPerLine, std::string coded) {
  PcxPicture p;
  p.width = width;
  p.height = height;
  p.bitsPerPixel = bits;
  p.planes = planes;
  p.bytesPerLine = bytesPerLine;
  p.coded = std::move(coded);
  return p;
}

// Only entries 1, 2, 0xC5 and 255 are set and the rest stay black, so index 0 decodes as K. Index
// 0xC5 is at least 0xC0, so it can only be coded as a run of one.
std::vector<uint8_t> EndPalette() {
  std::vector<uint8_t> palette(768, 0);
  auto set = [&](int i, uint8_t r, uint8_t g, uint8_t b) {
    palette[size_t(i) * 3] = r, palette[size_t(i) * 3 + 1] = g, palette[size_t(i) * 3 + 2] = b;
  };
  set(1, 255, 0, 0);
  set(2, 0, 255, 0);
  set(0xC5, 0, 0, 255);
  set(255, 9, 8, 7);
  return palette;
}
PcxPicture WithEndPalette(PcxPicture p) {
  p.endPalette = EndPalette();
  return p;
}
// Entry i is (i * 16, i, 100), the same values Ega(i) builds.
PcxPicture WithHeaderPalette(PcxPicture p) {
  for (int i = 0; i < 16; ++i)
    p.headerPalette.insert(p.headerPalette.end(), {uint8_t(i * 16), uint8_t(i), uint8_t(100)});
  return p;
}
PcxPicture Uncompressed(PcxPicture p) {
  p.encoding = 0;
  return p;
}

const uint32_t K = Opaque(0, 0, 0), W = Opaque(255, 255, 255), R = Opaque(255, 0, 0),
               G = Opaque(0, 255, 0), Bl = Opaque(0, 0, 255);
uint32_t Ega(int i) { return Opaque(i * 16, i, 100); }

struct PcxCase {
  const char* name;
  PcxPicture picture;
  std::vector<uint32_t> expected;
};

std::vector<PcxCase> PcxCases() {
  return {
      // Codes 0xC0 and up are runs; a literal byte of 0xC0 or more is written as a run of one.
      {"8-bit, runs and literals",
       WithEndPalette(Pcx(4, 2, 8, 1, 4, B({0xC3, 1, 2, 0xC1, 0xC5, 0xC3, 0}))),
       {R, R, R, G, Bl, K, K, K}},
      {"8-bit, a run across the end of a line",
       WithEndPalette(Pcx(2, 2, 8, 1, 2, B({0xC4, 2}))),
       {G, G, G, G}},
      {"8-bit, padding byte at each line's end",
       WithEndPalette(Pcx(3, 2, 8, 1, 4, B({1, 2, 0xC1, 0xFF, 0, 0xC3, 2, 0xC1, 1}))),
       {R, G, Opaque(9, 8, 7), G, G, G}},
      {"8-bit, empty run skipped", WithEndPalette(Pcx(1, 1, 8, 1, 1, B({0xC0, 7, 2}))), {G}},
      // The oldest 8-bit files carry no palette at the end; they are read as grey.
      {"8-bit, no palette",
       Pcx(2, 1, 8, 1, 2, B({0x10, 0xC1, 0xF0})),
       {Opaque(16, 16, 16), Opaque(240, 240, 240)}},
      {"8-bit, uncompressed",
       Uncompressed(WithEndPalette(Pcx(2, 1, 8, 1, 2, B({0xC5, 1})))),
       {Bl, R}},
      {"24-bit, three planes",
       Pcx(2, 2, 8, 3, 2, B({0xC1, 255, 0, 0, 128, 10, 20, 0xC2, 7, 0xC2, 8, 0xC2, 9})),
       {Opaque(255, 0, 10), Opaque(0, 128, 20), Opaque(7, 8, 9), Opaque(7, 8, 9)}},
      {"1-bit, black and white",
       Pcx(10, 1, 1, 1, 2, B({0xA5, 0x40})),
       {W, K, W, K, K, W, K, W, K, W}},
      {"16 colours, one bit in each of four planes",
       WithHeaderPalette(Pcx(2, 1, 1, 4, 2, B({0x80, 0, 0x40, 0, 0x80, 0, 0x40, 0}))),
       {Ega(5), Ega(10)}},
      {"16 colours, 4-bit pixels",
       WithHeaderPalette(Pcx(3, 1, 4, 1, 2, B({0x1F, 0x80}))),
       {Ega(1), Ega(15), Ega(8)}},
  };
}

// In the four-plane case, plane n gives bit n of the index. Planes 0 and 2 set a bit for the first
// pixel, making 1 + 4 = 5, and planes 1 and 3 set one for the second, making 2 + 8 = 10.
TEST(DecodePcx, LayoutsAndRuns) {
  for (const PcxCase& c : PcxCases()) {
    EXPECT_TRUE(PixelsAre(platform::DecodeImage(WritePcx(c.picture)), c.picture.width,
                          c.picture.height, c.expected))
        << c.name;
  }
}

TEST(DecodePcx, UnreadableFilesGiveNoPicture) {
  const PcxPicture good = WithEndPalette(Pcx(4, 2, 8, 1, 4, B({0xC3, 1, 2, 0xC1, 0xC5, 0xC3, 0})));
  // The unchanged file must decode; otherwise every refusal below would pass for the wrong reason.
  ASSERT_TRUE(platform::DecodeImage(WritePcx(good)));
  auto changed = [&](auto change) {
    PcxPicture p = good;
    change(p);
    return WritePcx(p);
  };
  std::string reversed = WritePcx(good);
  // In the standard PCX header the left and right edges are little-endian words at offsets 4 and
  // 8. This zeroes the right edge and puts 5 in the low byte of the left edge.
  reversed[8] = 0, reversed[9] = 0, reversed[4] = 5;  // right edge left of the left edge
  const std::pair<const char*, std::string> cases[] = {
      {"lines cut short", changed([](PcxPicture& p) {
         // Only 3 + 1 + 1 = 5 of the 8 pixels are coded.
         p.coded = B({0xC3, 1, 2, 0xC1, 0xC5});
       })},
      {"run code without its value", WritePcx(Pcx(2, 1, 8, 1, 2, B({1, 0xC1})))},
      {"line shorter than the width", changed([](PcxPicture& p) { p.bytesPerLine = 3; })},
      {"line far longer than the width", changed([](PcxPicture& p) { p.bytesPerLine = 4000; })},
      {"two planes of 8 bits", changed([](PcxPicture& p) { p.planes = 2; })},
      {"3-bit pixels", changed([](PcxPicture& p) { p.bitsPerPixel = 3; })},
      {"unknown coding", changed([](PcxPicture& p) { p.encoding = 2; })},
      {"edges reversed", reversed},
      {"header only", WritePcx(good).substr(0, 128)},
      {"header cut short", WritePcx(good).substr(0, 100)},
  };
  // DecodeExact copies the file into a block of exactly its size, so under AddressSanitizer any
  // read past the end of a truncated file shows up.
  for (const auto& [name, bytes] : cases) EXPECT_FALSE(DecodeExact(bytes)) << name;
}

TEST(DecodePcx, PicturesOverTheBudgetOrWithoutTheirPixelsAreRefusedBeforeAllocating) {
  const std::pair<const char*, PcxPicture> cases[] = {
      {"too many pixels", Pcx(30000, 30000, 8, 1, 30000, B({0xFF, 0}))},
      {"too wide", Pcx(40000, 1, 8, 1, 40000, B({0xFF, 0}))},
      // Within the budget, but even at the longest runs these few bytes cannot fill it.
      {"runs far too few", Pcx(5000, 5000, 8, 3, 5000, std::string(600, '\xFF'))},
      {"raw pixels missing", Uncompressed(Pcx(5000, 5000, 8, 1, 5000, std::string(600, '\x01')))},
  };
  // For "runs far too few", the 600 bytes of 0xFF are 300 runs of 63 bytes each (the low six bits
  // of 0xFF), which gives 18,900 bytes. Three 5000-byte planes on 5000 lines need 75,000,000
  // bytes.
  for (const auto& [name, picture] : cases) {
    std::string bytes = WritePcx(picture);
    // The file is written before the watch starts, so only the decoder's allocations count against
    // the 1 MiB limit.
    AllocationWatch watch;
    EXPECT_FALSE(platform::DecodeImage(bytes)) << name;
    EXPECT_LT(watch.Largest(), 1u << 20) << name;
  }
}

}  // namespace
}  // namespace decode_fixtures
