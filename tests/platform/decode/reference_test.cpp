// Files written once by an independent encoder (ImageMagick 6, `convert`), so our readers are
// checked against someone else's reading of the formats, not only against our own writers.
// Each file shows one of the patterns below; they are kept tiny on purpose.
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "test_support.h"

namespace decode_fixtures {
namespace {

struct Rgba {
  int r, g, b, a;
};
using Pattern = std::function<Rgba(int x, int y)>;

// 20 x 3: sixty colours.
Rgba Colour(int x, int y) { return {x * 12, y * 80, 255 - x * 12, 255}; }
// The same with alpha: opaque, then 0 rising in steps of 13, then half.
Rgba WithAlpha(int x, int y) {
  Rgba c = Colour(x, y);
  c.a = y == 0 ? 255 : y == 1 ? x * 13 : 128;
  return c;
}
Rgba Mono(int x, int y) {
  return (x + 2 * y) % 3 == 0 ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255};
}
Rgba Quad(int x, int y) {
  const Rgba colors[] = {
      {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {250, 200, 100, 255}};
  return colors[(x + y) % 4];
}
// 256 x 256.
Rgba Big(int x, int y) { return {x, y, 128, 255}; }

std::string ReadReference(const std::string& name) {
  std::ifstream in(std::string(DECODE_REFERENCE_DIR) + "/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

struct ReferenceCase {
  const char* file;
  int width, height;
  Pattern pattern;
  int tolerance;  // for formats that store fewer bits than the pattern has
};

TEST(DecodeReferenceFiles, ShowTheirPatterns) {
  const ReferenceCase cases[] = {
      {"bmp1.bmp", 20, 3, Mono, 0},         // 1-bit
      {"bmp4.bmp", 20, 3, Quad, 0},         // 4-bit
      {"bmp8.bmp", 20, 3, Colour, 0},       // 8-bit
      {"bmp8core.bmp", 20, 3, Colour, 0},   // 8-bit, core header
      {"bmp565.bmp", 20, 3, Colour, 8},     // 16-bit bit fields, version 5 header
      {"bmp24.bmp", 20, 3, Colour, 0},      // 24-bit
      {"bmp32a.bmp", 20, 3, WithAlpha, 0},  // 32-bit bit fields with alpha
      {"pcx8.pcx", 20, 3, Colour, 0},       // 8-bit with the palette at the end
      {"pcx24.pcx", 20, 3, Colour, 0},      // three 8-bit planes
      {"icon.ico", 20, 3, WithAlpha, 0},    // 32-bit bitmap with AND mask
      {"cursor.cur", 20, 3, Quad, 0},
      {"multi.ico", 256, 256, Big, 0},  // a 256 x 256 PNG beside a 20 x 3 bitmap
  };
  for (const ReferenceCase& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string bytes = ReadReference(c.file);
    ASSERT_FALSE(bytes.empty());
    auto got = DecodeExact(bytes);
    ASSERT_TRUE(got);
    ASSERT_EQ(got->width, c.width);
    ASSERT_EQ(got->height, c.height);
    int wrong = 0;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        Rgba e = c.pattern(x, y);
        uint32_t want = Straight(e.a, e.r, e.g, e.b);
        uint32_t have = got->argb[size_t(y) * c.width + x];
        bool close = true;
        for (int shift = 0; shift < 32; shift += 8) {
          int d = int(have >> shift & 0xFF) - int(want >> shift & 0xFF);
          close = close && std::abs(d) <= c.tolerance;
        }
        if (!close && wrong++ < 4)
          ADD_FAILURE() << "(" << x << "," << y << ") is " << Hex(have) << ", expected "
                        << Hex(want);
      }
    }
  }
}

}  // namespace
}  // namespace decode_fixtures
