/*
 * Decodes GIFs made by WriteGif through platform::DecodeImage and checks colours from a global or
 * a frame's map, the transparent index as kClear, interlaced rows, a frame placed inside or beyond
 * its screen, refusal of oversized pictures before large allocations, and files with no usable
 * frame.
 */
#include "allocation_watch.h"
#include "fixture_writers.h"
#include "test_support.h"

namespace decode_fixtures {
namespace {

// Four colours fill the map exactly (12 bytes, not less than 4 x 3), so WriteGif adds no padding;
// the white is 250, not 255.
const std::vector<uint8_t> kFour = {255, 0, 0, 0, 255, 0, 0, 0, 255, 250, 250, 250};
const uint32_t kRed = Opaque(255, 0, 0), kGreen = Opaque(0, 255, 0), kBlue = Opaque(0, 0, 255),
               kWhite = Opaque(250, 250, 250);

// The screen is the frame's size, the frame sits at 0, 0, and there is no transparency or
// interlacing.
GifPicture Frame(int width, int height, std::string indices) {
  GifPicture p;
  p.screenWidth = p.width = width;
  p.screenHeight = p.height = height;
  p.colors = kFour;
  p.indices = std::move(indices);
  return p;
}

TEST(DecodeGif, FirstFrameWithTransparency) {
  // The length is given because the first index is zero and would otherwise end the string at
  // once.
  GifPicture plain = Frame(4, 2, std::string("\0\1\2\3\3\2\1\0", 8));
  EXPECT_TRUE(PixelsAre(platform::DecodeImage(WriteGif(plain)), 4, 2,
                        {kRed, kGreen, kBlue, kWhite, kWhite, kBlue, kGreen, kRed}));

  GifPicture keyed = plain;
  // Index 2, blue, becomes clear wherever it appears.
  keyed.transparent = 2;
  EXPECT_TRUE(PixelsAre(platform::DecodeImage(WriteGif(keyed)), 4, 2,
                        {kRed, kGreen, kClear, kWhite, kWhite, kClear, kGreen, kRed}));

  GifPicture local = keyed;
  local.localColors = true;
  EXPECT_TRUE(PixelsAre(platform::DecodeImage(WriteGif(local)), 4, 2,
                        {kRed, kGreen, kClear, kWhite, kWhite, kClear, kGreen, kRed}))
      << "colour map of the frame";
}

TEST(DecodeGif, InterlacedRowsComeBackInOrder) {
  // Ten rows, each its own colour: the four passes put them at 0, 8 | 4 | 2, 6 | 1, 3, 5, 7, 9.
  GifPicture p = Frame(1, 10, "");
  // Ten colours are 30 bytes, so WriteGif pads the map to 16 entries.
  p.colors.clear();
  std::vector<uint32_t> expected;
  for (int y = 0; y < 10; ++y) {
    p.colors.insert(p.colors.end(), {uint8_t(y * 20), uint8_t(200 - y * 20), uint8_t(y)});
    p.indices.push_back(static_cast<char>(y));
    expected.push_back(Opaque(y * 20, 200 - y * 20, y));
  }
  p.interlaced = true;
  EXPECT_TRUE(PixelsAre(platform::DecodeImage(WriteGif(p)), 1, 10, expected));
}

TEST(DecodeGif, FrameSmallerThanTheScreenSitsAtItsPlace) {
  // Indices 1 and 2 (green, blue) land at row 1, columns 1 and 2 of a 4 x 2 screen; the rest of
  // the screen stays clear.
  GifPicture p = Frame(2, 1, std::string("\1\2", 2));
  p.screenWidth = 4;
  p.screenHeight = 2;
  p.left = 1;
  p.top = 1;
  EXPECT_TRUE(PixelsAre(platform::DecodeImage(WriteGif(p)), 4, 2,
                        {kClear, kClear, kClear, kClear, kClear, kGreen, kBlue, kClear}));

  // A first frame reaching past the screen widens the picture rather than being cut.
  p.screenWidth = 2;
  p.screenHeight = 1;
  // The picture grows to left + width by top + height: 1 + 2 by 1 + 1.
  EXPECT_TRUE(PixelsAre(platform::DecodeImage(WriteGif(p)), 3, 2,
                        {kClear, kClear, kClear, kClear, kGreen, kBlue}));
}

TEST(DecodeGif, PicturesOverTheBudgetAreRefusedBeforeAllocating) {
  // Each picture exceeds the budget a different way: a 30000 x 30000 screen, a frame whose right
  // edge lies at 32768, and a frame 40000 wide.
  GifPicture screen = Frame(1, 1, std::string(1, '\0'));
  screen.screenWidth = screen.screenHeight = 30000;
  GifPicture far = Frame(1, 1, std::string(1, '\0'));
  far.left = 32767;
  GifPicture wide = Frame(40000, 1, std::string(40000, '\0'));
  for (const GifPicture* p : {&screen, &far, &wide}) {
    std::string bytes = WriteGif(*p);
    AllocationWatch watch;
    EXPECT_FALSE(platform::DecodeImage(bytes));
    // Refusal must come before any pixel buffer: no single allocation reaches 1 MiB.
    EXPECT_LT(watch.Largest(), 1u << 20);
  }
}

TEST(DecodeGif, FilesWithoutAUsableFrameGiveNoPicture) {
  const std::string good = WriteGif(Frame(4, 2, std::string("\0\1\2\3\3\2\1\0", 8)));
  ASSERT_TRUE(platform::DecodeImage(good));
  // 13 bytes are the 6-byte signature and the 7-byte screen descriptor, followed by the 12-byte
  // global map and the ';' trailer.
  std::string screenOnly = good.substr(0, 13 + 3 * 4) + ";";  // header, screen, colours, trailer
  // A frame with its own colour map, which is then cut out: no map is left anywhere.
  GifPicture localColors = Frame(2, 1, std::string("\1\2", 2));
  localColors.localColors = true;
  const std::string withMap = WriteGif(localColors);
  ASSERT_TRUE(platform::DecodeImage(withMap));
  // With no global map the image descriptor starts at 13, and its flags byte follows the separator
  // and four 16-bit fields, at 13 + 9. Zeroing the flags clears the local-map bit, and the 12 map
  // bytes are skipped.
  constexpr size_t kFrameFlags = 13 + 9, kMapBytes = 3 * 4;
  const std::string noMap = withMap.substr(0, kFrameFlags) + std::string(1, '\0') +
                            withMap.substr(kFrameFlags + 1 + kMapBytes);
  const std::pair<const char*, std::string> cases[] = {
      {"screen but no frame", screenOnly},
      {"header only", good.substr(0, 13)},
      {"no colour map anywhere", noMap},
      {"cut inside the pixel data", good.substr(0, good.size() - 4)},
  };
  for (const auto& [name, bytes] : cases) EXPECT_FALSE(platform::DecodeImage(bytes)) << name;
}

}  // namespace
}  // namespace decode_fixtures
