/*
 * Checks the image decoder against BMP files and icons built byte by byte with the fixture
 * writers. Every bitmap depth, orientation, palette and bit-field layout is compared with the
 * pixels it should give. The tests also cover headers the decoder must refuse, and icon
 * directories whose chosen image depends on its real size. Files that claim huge or absent pixels
 * are decoded under an AllocationWatch, which must see no single request of a mebibyte or more, so
 * refusal has to come before pixel memory is reserved. Small helpers build raw bytes and the
 * picture descriptions that the writers take.
 */
#include <png.h>

#include <climits>

#include "allocation_watch.h"
#include "fixture_writers.h"
#include "test_support.h"

namespace decode_fixtures {
namespace {

// Each value becomes one byte through a char cast, so values are meant to be 0..255.
std::string B(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}
// Low byte first, e.g. 0x7C00 gives 0x00 then 0x7C. Any bits above 16 are dropped by the char cast
// in B.
std::string Le16(std::initializer_list<uint32_t> values) {
  std::string s;
  for (uint32_t v : values) s += B({int(v & 0xFF), int(v >> 8)});
  return s;
}
// Two 16-bit halves, low half first, so 0xFF000080 gives the bytes 80 00 00 FF.
std::string Le32(std::initializer_list<uint32_t> values) {
  std::string s;
  for (uint32_t v : values) s += Le16({v & 0xFFFF, v >> 16});
  return s;
}

// rows are the stored row bytes in file order. A negative height is used below for top-down
// pictures.
BitmapPicture Bitmap(int32_t width, int32_t height, int bits, std::vector<std::string> rows) {
  BitmapPicture p;
  p.width = width;
  p.height = height;
  p.bitsPerPixel = bits;
  p.rows = std::move(rows);
  return p;
}
// Sets header size, compression code and masks together. For example, 40 with kBitFields puts the
// masks after the info header, while 108 and 124 carry them inside it.
BitmapPicture With(BitmapPicture p, uint32_t headerSize, uint32_t compression,
                   std::vector<uint32_t> masks) {
  p.headerSize = headerSize;
  p.compression = compression;
  p.masks = std::move(masks);
  return p;
}
// colorsUsed is the header's colour count, which the cases set to the palette length or far beyond
// what the depth can index.
BitmapPicture WithPalette(BitmapPicture p, std::vector<uint32_t> palette, uint32_t colorsUsed = 0) {
  p.palette = std::move(palette);
  p.colorsUsed = colorsUsed;
  return p;
}

// Entry i holds red 16*i, green i and blue 255 - i, so index 1 decodes as Opaque(16, 1, 254), as
// the 4-bit case expects.
std::vector<uint32_t> Sixteen() {
  std::vector<uint32_t> palette;
  for (uint32_t i = 0; i < 16; ++i) palette.push_back(i * 0x100000 + i * 0x100 + (255 - i));
  return palette;
}

// A full 256-entry table with red at 0 and green at 1, used where the header claims 1000 colours,
// more than 8 bits can index.
std::vector<uint32_t> FullPalette() {
  std::vector<uint32_t> palette(256, 0x808080);
  palette[0] = 0xFF0000;
  palette[1] = 0x00FF00;
  return palette;
}

const uint32_t R = Opaque(255, 0, 0), G = Opaque(0, 255, 0), Bl = Opaque(0, 0, 255),
               K = Opaque(0, 0, 0);
// Compression codes written into the header: 3 for bit fields, and 6 for bit fields with an alpha
// mask.
constexpr uint32_t kBitFields = 3, kAlphaBitFields = 6;

struct BitmapCase {
  const char* name;
  BitmapPicture picture;
  std::vector<uint32_t> expected;  // top row first
};

// Worked example for the 1-bit case: the first stored byte 0xA0 gives indices 1 0 1, which is the
// bottom row Bl R Bl. The second, 0x40, gives 0 1 0, which is the top row R Bl R. For 5-5-5,
// 0x4210 has 16 of 31 in each channel, which scales to 132. For 5-6-5, 0x0400 under the green mask
// is 32 of 63, which gives 130. Once any 32-bit alpha byte is non-zero, a zero alpha byte means
// clear.
std::vector<BitmapCase> BitmapCases() {
  return {
      // Bottom-up: the first stored row is the bottom one. Width 3 needs row padding.
      {"1-bit, bottom-up",
       WithPalette(Bitmap(3, 2, 1, {B({0xA0}), B({0x40})}), {0xFF0000, 0x0000FF}),
       {R, Bl, R, Bl, R, Bl}},
      {"4-bit",
       WithPalette(Bitmap(3, 1, 4, {B({0x12, 0x3F})}), Sixteen()),
       {Opaque(16, 1, 254), Opaque(32, 2, 253), Opaque(48, 3, 252)}},
      // Indices past a short palette show black instead of reading past the table.
      {"8-bit, short palette",
       WithPalette(Bitmap(3, 1, 8, {B({0, 1, 5})}), {0xFF0000, 0x00FF00}, 2),
       {R, G, K}},
      {"8-bit, top-down",
       WithPalette(Bitmap(2, -2, 8, {B({0, 1}), B({1, 0})}), {0xFF0000, 0x00FF00}, 2),
       {R, G, G, R}},
      {"8-bit, colour count larger than the depth allows",
       WithPalette(Bitmap(2, 1, 8, {B({0, 1})}), FullPalette(), 1000),
       {R, G}},
      {"8-bit, core header",
       With(WithPalette(Bitmap(2, 1, 8, {B({1, 0})}), {0x0000FF, 0x102030}), 12, 0, {}),
       {Opaque(16, 32, 48), Bl}},
      {"16-bit, 5-5-5",
       Bitmap(4, 1, 16, {Le16({0x7C00, 0x03E0, 0x001F, 0x4210})}),
       {R, G, Bl, Opaque(132, 132, 132)}},
      {"16-bit, 5-6-5 bit fields",
       With(Bitmap(3, 1, 16, {Le16({0xF800, 0x07E0, 0x0400})}), 40, kBitFields,
            {0xF800, 0x07E0, 0x001F}),
       {R, G, Opaque(0, 130, 0)}},
      {"16-bit, 1-5-5-5 with alpha mask",
       With(Bitmap(2, 1, 16, {Le16({0xFC00, 0x7C00})}), 108, kBitFields,
            {0x7C00, 0x03E0, 0x001F, 0x8000}),
       {R, kClear}},
      {"24-bit, bottom-up",
       Bitmap(3, 2, 24,
              {B({255, 0, 0, 0, 255, 0, 0, 0, 255}), B({30, 20, 10, 0, 0, 0, 255, 255, 255})}),
       {Opaque(10, 20, 30), K, Opaque(255, 255, 255), Bl, G, R}},
      {"24-bit, top-down",
       Bitmap(1, -2, 24, {B({3, 2, 1}), B({6, 5, 4})}),
       {Opaque(1, 2, 3), Opaque(4, 5, 6)}},
      // Most 32-bit files leave the fourth byte zero; such a picture is opaque.
      {"32-bit, alpha byte zero everywhere",
       Bitmap(2, 1, 32, {B({1, 2, 3, 0, 4, 5, 6, 0})}),
       {Opaque(3, 2, 1), Opaque(6, 5, 4)}},
      {"32-bit, alpha in use",
       Bitmap(3, 1, 32, {B({0, 0, 255, 128, 9, 9, 9, 0, 1, 2, 3, 255})}),
       {Straight(128, 255, 0, 0), kClear, Opaque(3, 2, 1)}},
      {"32-bit, bit fields in a version 5 header",
       With(Bitmap(2, 1, 32, {Le32({0xFF000080, 0x00FF00FF})}), 124, kBitFields,
            {0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF}),
       {Straight(128, 255, 0, 0), G}},
      {"32-bit, bit fields after the header",
       With(Bitmap(2, 1, 32, {Le32({0x000000FF, 0x0000FF00})}), 40, kBitFields,
            {0x000000FF, 0x0000FF00, 0x00FF0000}),
       {R, G}},
      {"32-bit, alpha bit fields after the header",
       With(Bitmap(2, 1, 32, {Le32({0x80FF0000, 0x0000FF00})}), 40, kAlphaBitFields,
            {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}),
       {Straight(128, 255, 0, 0), kClear}},
  };
}

// Each case is written as a file and compared at the absolute height, since a negative height only
// marks top-down storage.
TEST(DecodeBmp, DepthsOrientationsAndBitFields) {
  for (const BitmapCase& c : BitmapCases()) {
    EXPECT_TRUE(PixelsAre(platform::DecodeImage(WriteBmp(c.picture)), c.picture.width,
                          std::abs(c.picture.height), c.expected))
        << c.name;
  }
}

// The good file is decoded first, so each refusal below comes from its one change.
TEST(DecodeBmp, UnreadableHeadersGiveNoPicture) {
  const BitmapPicture good = WithPalette(Bitmap(2, 1, 8, {B({0, 1})}), {0xFF0000, 0x00FF00}, 2);
  ASSERT_TRUE(platform::DecodeImage(WriteBmp(good)));
  // Copies the good picture, applies one change and writes the file, so every case differs from
  // good in one field.
  auto changed = [&](auto change) {
    BitmapPicture p = good;
    change(p);
    return WriteBmp(p);
  };
  std::string pixelsPastTheEnd = WriteBmp(good);
  // Byte 10 is the low byte of the file header's pixel offset. 0xF0 points well past the end of
  // this small file.
  pixelsPastTheEnd[10] = static_cast<char>(0xF0);
  std::string pixelsInsideTheFileHeader = WriteBmp(good);
  // An offset of 2 places the pixels inside the 14-byte file header itself.
  pixelsInsideTheFileHeader[10] = 2;
  pixelsInsideTheFileHeader[11] = pixelsInsideTheFileHeader[12] = pixelsInsideTheFileHeader[13] = 0;
  // INT32_MIN cannot be negated into a row count. Depth 7, and bit fields at 8 bits, are
  // combinations the decoder must reject.
  const std::pair<const char*, std::string> cases[] = {
      {"depth 7", changed([](BitmapPicture& p) { p.bitsPerPixel = 7; })},
      {"run-length coding", changed([](BitmapPicture& p) { p.compression = 1; })},
      {"bit fields on 8 bits", changed([](BitmapPicture& p) { p.compression = kBitFields; })},
      {"header of 20 bytes", changed([](BitmapPicture& p) { p.headerSize = 20; })},
      {"zero width", changed([](BitmapPicture& p) { p.width = 0; })},
      {"zero height", changed([](BitmapPicture& p) { p.height = 0; })},
      {"negative width", changed([](BitmapPicture& p) { p.width = -2; })},
      {"most negative height", changed([](BitmapPicture& p) { p.height = INT32_MIN; })},
      {"pixels past the end", pixelsPastTheEnd},
      {"pixels inside the file header", pixelsInsideTheFileHeader},
      {"file header only", WriteBmp(good).substr(0, 14)},
  };
  for (const auto& [name, bytes] : cases) EXPECT_FALSE(DecodeExact(bytes)) << name;
}

TEST(DecodeBmp, PicturesOverTheBudgetOrWithoutTheirPixelsAreRefusedBeforeAllocating) {
  // The first three claim too many pixels, either by area or by one side. The last two pass that
  // check, but no rows follow the header. The 1-bit case needs 4096 bytes a row (32767 bits,
  // rounded up to whole 32-bit words), or about 6 MB for 1500 rows.
  const std::pair<const char*, BitmapPicture> cases[] = {
      {"too many pixels", Bitmap(30000, 30000, 24, {})},
      {"too wide", Bitmap(40000, 1, 24, {})},
      {"too high, top-down", Bitmap(1, -40000, 24, {})},
      // Within the budget, but the file holds none of the pixels it claims.
      {"pixels missing", Bitmap(5000, 5000, 24, {})},
      {"1-bit pixels missing", WithPalette(Bitmap(32767, 1500, 1, {}), {0, 0xFFFFFF})},
  };
  for (const auto& [name, picture] : cases) {
    // The file is written before the watch starts, so the writer's own buffers are not counted.
    std::string bytes = WriteBmp(picture);
    AllocationWatch watch;
    EXPECT_FALSE(platform::DecodeImage(bytes)) << name;
    // A single request of 1 MiB or more means memory was reserved for the claimed size before the
    // missing data was noticed.
    EXPECT_LT(watch.Largest(), 1u << 20) << name;
  }
}

// rgbaRows holds every row back to back at 4 bytes a pixel. It is cut into one string per row for
// the writer.
std::string PngOf(int width, int height, const std::string& rgbaRows) {
  PngPicture p;
  p.width = width;
  p.height = height;
  p.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  for (int y = 0; y < height; ++y)
    p.rows.push_back(
        rgbaRows.substr(static_cast<size_t>(y * width * 4), static_cast<size_t>(width * 4)));
  return WritePng(p);
}

// Icons: bitmaps without a file header, twice as high as their picture because the 1-bit AND
// mask follows the colour rows; or whole PNG files.
BitmapPicture IconBitmap(BitmapPicture p, std::vector<std::string> andMask) {
  // The header height counts colour rows plus mask rows, so a picture 2 high is written as 4.
  p.height *= 2;
  p.andMask = std::move(andMask);
  return p;
}

TEST(DecodeIcon, LargestImageWinsAndTheAndMaskCuts) {
  // 2 x 2, 4-bit, stored bottom row first like its AND mask, which makes the top-left and
  // bottom-right pixels transparent.
  const std::string small = WriteBitmapInfo(IconBitmap(
      WithPalette(Bitmap(2, 2, 4, {B({0x12}), B({0x21})}), Sixteen()), {B({0x40}), B({0x80})}));
  // Only index 1 survives the mask. The top row is 2, 1 with its first pixel cut, and the bottom
  // row is 1, 2 with its second pixel cut.
  const uint32_t one = Opaque(16, 1, 254);
  // 3 x 3, 32-bit with alpha: the AND mask (all set) is ignored.
  std::vector<std::string> stored;
  // Stored as B G R A: red opaque, green at alpha 128, and blue at alpha 0, which shows clear. The
  // all-set mask would otherwise clear every pixel.
  for (int y = 0; y < 3; ++y) stored.push_back(B({0, 0, 255, 255, 0, 255, 0, 128, 255, 0, 0, 0}));
  const std::string large =
      WriteBitmapInfo(IconBitmap(Bitmap(3, 3, 32, stored), {B({0xE0}), B({0xE0}), B({0xE0})}));
  std::vector<uint32_t> expected;
  for (int y = 0; y < 3; ++y)
    expected.insert(expected.end(), {R, Straight(128, 0, 255, 0), kClear});

  EXPECT_TRUE(PixelsAre(platform::DecodeImage(WriteIcon(1, {{small, 2, 2}})), 2, 2,
                        {kClear, one, one, kClear}))
      << "4-bit with AND mask";
  // Whichever order the directory lists them in, the image with more pixels is chosen.
  EXPECT_TRUE(PixelsAre(platform::DecodeImage(WriteIcon(1, {{small, 2, 2}, {large, 3, 3}})), 3, 3,
                        expected))
      << "largest last";
  EXPECT_TRUE(PixelsAre(platform::DecodeImage(WriteIcon(2, {{large, 3, 3}, {small, 2, 2}})), 3, 3,
                        expected))
      << "largest first, cursor";
  // The directory's own sizes are not trusted: the 2 x 2 image claims to be 255 x 255 here.
  EXPECT_TRUE(PixelsAre(platform::DecodeImage(WriteIcon(1, {{small, 255, 255}, {large, 3, 3}})), 3,
                        3, expected))
      << "directory sizes wrong";
}

TEST(DecodeIcon, ThirtyTwoBitWithoutAlphaUsesTheAndMask) {
  const std::string image =
      WriteBitmapInfo(IconBitmap(Bitmap(2, 1, 32, {B({255, 0, 0, 0, 0, 255, 0, 0})}), {B({0x40})}));
  // Every alpha byte is zero, so the mask decides: 0x40 clears the second pixel and leaves the
  // first blue.
  EXPECT_TRUE(PixelsAre(platform::DecodeImage(WriteIcon(1, {{image, 2, 1}})), 2, 1, {Bl, kClear}));
  // Without the mask's rows the picture is shown opaque.
  const std::string noMask =
      WriteBitmapInfo(IconBitmap(Bitmap(2, 1, 32, {B({255, 0, 0, 0, 0, 255, 0, 0})}), {}));
  EXPECT_TRUE(PixelsAre(platform::DecodeImage(WriteIcon(1, {{noMask, 2, 1}})), 2, 1, {Bl, G}));
}

TEST(DecodeIcon, PngInsideAnIcon) {
  // The third pixel's alpha of 0 gives kClear. The 3 x 1 PNG beats the 2 x 1 bitmap.
  const std::string png = PngOf(3, 1, B({255, 0, 0, 255, 0, 0, 255, 128, 1, 2, 3, 0}));
  const std::string bitmap =
      WriteBitmapInfo(IconBitmap(Bitmap(2, 1, 24, {B({0, 0, 0, 0, 0, 0})}), {B({0})}));
  const std::vector<uint32_t> expected = {R, Straight(128, 0, 0, 255), kClear};
  // A directory size of 0 means 256, as large PNG images are stored.
  EXPECT_TRUE(PixelsAre(platform::DecodeImage(WriteIcon(1, {{bitmap, 2, 1}, {png, 0, 0}})), 3, 1,
                        expected));
  EXPECT_TRUE(PixelsAre(platform::DecodeImage(WriteIcon(1, {{png, 3, 1}})), 3, 1, expected));
}

TEST(DecodeIcon, BrokenEntriesArePassedOver) {
  const std::string good =
      WriteBitmapInfo(IconBitmap(Bitmap(1, 1, 24, {B({0, 0, 255})}), {B({0})}));
  // Claims 4 x 4 (the largest) but holds one row only.
  const std::string cut =
      WriteBitmapInfo(IconBitmap(Bitmap(4, 4, 24, {B({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})}), {}));
  // Two copies of one image, so one can be broken and the other still found.
  std::string outside = WriteIcon(1, {{good, 1, 1}, {good, 1, 1}});
  Bytes patched;
  patched.Raw(outside);
  // 6 bytes of directory header plus the offset field at byte 12 of the first 16-byte entry.
  patched.PutU32At(6 + 12, 0xFFFFFFF0u);  // the first entry's offset, far past the end
  EXPECT_TRUE(PixelsAre(platform::DecodeImage(patched.str()), 1, 1, {R}))
      << "entry outside the file";
  // The cut 4 x 4 entry would win on size, so its failure must fall back to the 1 x 1 entry.
  EXPECT_TRUE(
      PixelsAre(platform::DecodeImage(WriteIcon(1, {{cut, 4, 4}, {good, 1, 1}})), 1, 1, {R}))
      << "largest image broken";
  std::string absurdPng = PngOf(1, 1, B({1, 2, 3, 4}));
  // After the 8-byte signature and the IHDR length and type, bytes 16..23 are the big-endian width
  // and height.
  for (int i = 16; i < 24; ++i) absurdPng[i] = '\xCC';  // width and height 0xCCCCCCCC
  EXPECT_TRUE(
      PixelsAre(platform::DecodeImage(WriteIcon(1, {{absurdPng, 0, 0}, {good, 1, 1}})), 1, 1, {R}))
      << "PNG claiming an absurd size";

  // Keeps the directory header, the first entry and half of the second entry.
  std::string directoryCut = WriteIcon(1, {{good, 1, 1}, {good, 1, 1}}).substr(0, 6 + 16 + 8);
  Bytes none;
  none.Raw(WriteIcon(1, {{good, 1, 1}}));
  // The only entry now points outside the file, so nothing is left to decode.
  none.PutU32At(6 + 12, 0xFFFFFFF0u);
  const std::pair<const char*, std::string> cases[] = {
      {"directory cut short", directoryCut},
      {"no entry inside the file", none.str()},
      {"entry that is neither bitmap nor PNG", WriteIcon(1, {{std::string(64, 'x'), 4, 4}})},
  };
  for (const auto& [name, bytes] : cases) EXPECT_FALSE(DecodeExact(bytes)) << name;
}

TEST(DecodeIcon, ImagesOverTheBudgetAreRefusedBeforeAllocating) {
  // Height is doubled for the mask, so the headers say 60000 and 8000 rows. At 4 bytes a pixel,
  // 4000 x 4000 is 64,000,000 bytes, none of which the file holds.
  const std::string huge = WriteBitmapInfo(IconBitmap(Bitmap(30000, 30000, 32, {}), {}));
  const std::string missing = WriteBitmapInfo(IconBitmap(Bitmap(4000, 4000, 32, {}), {}));
  const std::string hugePng = [] {
    std::string png = PngOf(1, 1, B({1, 2, 3, 4}));
    // Bytes 18 and 19 are the low half of the big-endian width, and 0x7530 is 30000.
    png[16] = 0, png[17] = 0, png[18] = 0x75, png[19] = 0x30;  // width 30000; CRC now wrong too
    return png;
  }();
  // Each image is the only entry of its icon, so refusing it leaves nothing to decode.
  for (const std::string* image : {&huge, &missing, &hugePng}) {
    std::string bytes = WriteIcon(1, {{*image, 0, 0}});
    AllocationWatch watch;
    EXPECT_FALSE(platform::DecodeImage(bytes));
    EXPECT_LT(watch.Largest(), 1u << 20);
  }
}

}  // namespace
}  // namespace decode_fixtures
