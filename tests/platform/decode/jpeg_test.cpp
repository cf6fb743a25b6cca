#include "allocation_watch.h"
#include "fixture_writers.h"
#include "test_support.h"

namespace decode_fixtures {
namespace {

// A 32 x 32 picture of four flat 16 x 16 quarters, each given as one pixel's samples. Flat
// blocks survive JPEG's rounding within a step or two.
JpegPicture Quarters(int components, const std::vector<std::vector<int>>& quarters) {
  JpegPicture p;
  p.width = p.height = 32;
  p.components = components;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      for (int v : quarters[static_cast<size_t>((y / 16) * 2 + x / 16)])
        p.samples.push_back(static_cast<char>(v));
  return p;
}

struct Rgb {
  int r, g, b;
};

// Checks the middle pixel of each quarter, away from the block edges.
void ExpectQuarters(const std::optional<platform::Pixels>& got, const std::vector<Rgb>& expected) {
  ASSERT_TRUE(got);
  ASSERT_EQ(got->width, 32);
  ASSERT_EQ(got->height, 32);
  for (size_t q = 0; q < 4; ++q) {
    uint32_t p = got->argb[(q / 2 * 16 + 8) * 32 + q % 2 * 16 + 8];
    SCOPED_TRACE("quarter " + std::to_string(q) + " is " + Hex(p));
    EXPECT_EQ(p >> 24, 255u);
    EXPECT_NEAR(int(p >> 16 & 0xFF), expected[q].r, 3);
    EXPECT_NEAR(int(p >> 8 & 0xFF), expected[q].g, 3);
    EXPECT_NEAR(int(p & 0xFF), expected[q].b, 3);
  }
}

TEST(DecodeJpeg, GreyAndRgb) {
  const std::vector<Rgb> colors = {{255, 0, 0}, {0, 200, 0}, {20, 40, 250}, {128, 128, 128}};
  JpegPicture rgb = Quarters(3, {{255, 0, 0}, {0, 200, 0}, {20, 40, 250}, {128, 128, 128}});
  ExpectQuarters(platform::DecodeImage(WriteJpeg(rgb)), colors);
  rgb.progressive = true;
  ExpectQuarters(platform::DecodeImage(WriteJpeg(rgb)), colors);

  JpegPicture grey = Quarters(1, {{0}, {60}, {190}, {255}});
  ExpectQuarters(platform::DecodeImage(WriteJpeg(grey)),
                 {{0, 0, 0}, {60, 60, 60}, {190, 190, 190}, {255, 255, 255}});
}

// Ink amounts: cyan, magenta with half black, yellow, no ink. Files with the Adobe marker hold
// them inverted (255 is no ink), files without it hold them as they are; both show the same.
TEST(DecodeJpeg, CmykPlainAndAdobeInverted) {
  const std::vector<std::vector<int>> ink = {
      {255, 0, 0, 0}, {0, 255, 0, 128}, {0, 0, 255, 0}, {0, 0, 0, 0}};
  const std::vector<Rgb> shown = {{0, 255, 255}, {127, 0, 127}, {255, 255, 0}, {255, 255, 255}};

  JpegPicture plain = Quarters(4, ink);
  plain.adobeMarker = false;
  ExpectQuarters(platform::DecodeImage(WriteJpeg(plain)), shown);

  std::vector<std::vector<int>> inverted = ink;
  for (auto& quarter : inverted)
    for (int& v : quarter) v = 255 - v;
  JpegPicture adobe = Quarters(4, inverted);
  adobe.adobeMarker = true;
  ExpectQuarters(platform::DecodeImage(WriteJpeg(adobe)), shown);
}

// A picture shown scaled into a smaller area decodes at the smallest of libjpeg's 1/8 steps
// that still covers the area in both directions, keeps its own size on record, and shows the
// same colours; an area as large as the picture, or none, decodes it whole.
TEST(DecodeJpeg, APictureShownSmallerDecodesAtTheSmallestStepThatCoversTheArea) {
  JpegPicture quarters = Quarters(3, {{255, 0, 0}, {0, 200, 0}, {20, 40, 250}, {128, 128, 128}});
  JpegPicture wide = quarters;  // 64 x 32 picture of the quarters stretched twice as wide
  wide.width = 64;
  wide.samples.clear();
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x)
      wide.samples.append(quarters.samples, size_t(y * 32 + x / 2) * 3, 3);
  const std::string bytes = WriteJpeg(wide);
  const struct {
    int coverWidth, coverHeight;
    int width, height;  // decoded
  } cases[] = {
      {8, 4, 8, 4},        // 1/8
      {9, 4, 16, 8},       // one column more takes 2/8
      {8, 5, 16, 8},       // so does one row more
      {40, 10, 40, 20},    // 5/8 for the width
      {64, 32, 64, 32},    // the whole picture
      {100, 100, 64, 32},  // never larger than whole
      {0, 0, 64, 32},      // no area: whole
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.coverWidth) + " x " + std::to_string(c.coverHeight));
    const std::optional<platform::Pixels> got =
        platform::DecodeImage(bytes, c.coverWidth, c.coverHeight);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->width, c.width);
    EXPECT_EQ(got->height, c.height);
    EXPECT_EQ(got->naturalWidth, 64);
    EXPECT_EQ(got->naturalHeight, 32);
  }
  // The quarters keep their colours at a quarter of the size.
  const std::optional<platform::Pixels> quarter = platform::DecodeImage(bytes, 16, 8);
  ASSERT_TRUE(quarter);
  const Rgb expected[] = {{255, 0, 0}, {0, 200, 0}, {20, 40, 250}, {128, 128, 128}};
  for (int q = 0; q < 4; ++q) {
    const uint32_t p = quarter->argb[size_t((q / 2 * 4 + 2) * 16 + q % 2 * 8 + 4)];
    EXPECT_NEAR(int(p >> 16 & 0xFF), expected[q].r, 4) << "quarter " << q;
    EXPECT_NEAR(int(p >> 8 & 0xFF), expected[q].g, 4) << "quarter " << q;
    EXPECT_NEAR(int(p & 0xFF), expected[q].b, 4) << "quarter " << q;
  }
  // Other kinds decode whole whatever the area.
  PngPicture grey;
  grey.width = grey.height = 32;
  grey.rows.assign(32, std::string(32, '\x40'));
  const std::optional<platform::Pixels> png = platform::DecodeImage(WritePng(grey), 8, 8);
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, 32);
  EXPECT_EQ(png->naturalWidth, 32);
}

// Sets the height and width in the frame header (the SOF0 marker) of a baseline JPEG.
std::string WithFrameSize(std::string jpeg, int width, int height) {
  size_t sof = jpeg.find("\xFF\xC0");
  if (sof == std::string::npos) return {};
  jpeg[sof + 5] = static_cast<char>(height >> 8), jpeg[sof + 6] = static_cast<char>(height);
  jpeg[sof + 7] = static_cast<char>(width >> 8), jpeg[sof + 8] = static_cast<char>(width);
  return jpeg;
}

TEST(DecodeJpeg, PicturesOverTheBudgetAreRefusedBeforeAllocating) {
  const std::string small = WriteJpeg(Quarters(3, {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}}));
  ASSERT_NE(WithFrameSize(small, 32, 32), "");
  ASSERT_TRUE(platform::DecodeImage(WithFrameSize(small, 32, 32)));
  for (auto [width, height] : {std::pair{30000, 30000}, {65000, 1}, {1, 65000}}) {
    AllocationWatch watch;
    EXPECT_FALSE(platform::DecodeImage(WithFrameSize(small, width, height)))
        << width << "x" << height;
    EXPECT_LT(watch.Largest(), 1u << 20);
  }
}

TEST(DecodeJpeg, DamagedFilesGiveNoPicture) {
  const std::string good =
      WriteJpeg(Quarters(3, {{255, 0, 0}, {0, 200, 0}, {20, 40, 250}, {128, 128, 128}}));
  ASSERT_TRUE(platform::DecodeImage(good));
  const std::pair<const char*, std::string> cases[] = {
      {"only the start marker", good.substr(0, 8)},
      {"cut inside the headers", good.substr(0, good.find("\xFF\xDA"))},
      {"cut in the middle of the pixel data", good.substr(0, good.size() - 60)},
      {"zero width", WithFrameSize(good, 0, 32)},
      {"start marker then text", "\xFF\xD8" + std::string("not really a picture at all")},
  };
  for (const auto& [name, bytes] : cases) EXPECT_FALSE(platform::DecodeImage(bytes)) << name;
}

TEST(DecodeJpeg, FileWithoutItsEndMarkerStillShows) {
  const std::string good = WriteJpeg(Quarters(1, {{0}, {60}, {190}, {255}}));
  ASSERT_EQ(good.substr(good.size() - 2), "\xFF\xD9");
  ExpectQuarters(platform::DecodeImage(good.substr(0, good.size() - 2)),
                 {{0, 0, 0}, {60, 60, 60}, {190, 190, 190}, {255, 255, 255}});
}

// Each scan of a progressive file passes over the whole picture: a file of many scans is
// refused, by their number or by the pixels they pass over in all.
TEST(DecodeJpeg, ProgressiveFilesWithTooManyScansAreRefused) {
  JpegPicture rgb = Quarters(3, {{255, 0, 0}, {0, 200, 0}, {20, 40, 250}, {128, 128, 128}});
  rgb.progressive = true;
  JpegPicture greyEveryCoefficient = Quarters(1, {{0}, {60}, {190}, {255}});
  greyEveryCoefficient.scanPerCoefficient = true;
  JpegPicture rgbEveryCoefficient = rgb;
  rgbEveryCoefficient.scanPerCoefficient = true;
  JpegPicture largeGrey;
  largeGrey.width = largeGrey.height = 4100;  // 16.8 million pixels, each passed over 64 times
  largeGrey.components = 1;
  largeGrey.samples.assign(size_t{4100} * 4100, '\x80');
  largeGrey.scanPerCoefficient = true;

  const struct {
    const char* name;
    const JpegPicture& picture;
    bool shown;
  } cases[] = {
      {"the usual ten scans", rgb, true},
      {"64 scans of a small picture", greyEveryCoefficient, true},
      {"190 scans of a small picture", rgbEveryCoefficient, false},
      {"64 scans of a large picture", largeGrey, false},
  };
  for (const auto& c : cases) {
    const std::string bytes = WriteJpeg(c.picture);
    ASSERT_FALSE(bytes.empty()) << c.name;
    EXPECT_EQ(platform::DecodeImage(bytes).has_value(), c.shown) << c.name;
  }
}

}  // namespace
}  // namespace decode_fixtures
