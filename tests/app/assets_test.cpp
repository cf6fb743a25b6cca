// The embedded pictures decode with the libraries the program uses and hold what the
// windows expect of them; the icon file is read by hand, the way our own decoder reads it.

#include "app/assets/assets.h"
#include "app/assets/version.h"
#include "core/encoding.h"
#include "tests/app/png_reading.h"

#include <gtest/gtest.h>

#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstdio>  // before jpeglib.h, which uses FILE and size_t without including them
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <jpeglib.h>

namespace {

using app::testing::BigEndian32;
using app::testing::DecodePng;
using app::testing::Rgba;
using app::testing::RgbaImage;

::testing::AssertionResult Near(Rgba got, Rgba want, int tolerance) {
  // Each channel's difference must lie within ±tolerance. A tolerance of 0 therefore means an
  // exact match in all four channels, alpha included.
  const int d[4] = {got.r - want.r, got.g - want.g, got.b - want.b, got.a - want.a};
  for (int v : d)
    if (v > tolerance || v < -tolerance)
      return ::testing::AssertionFailure()
             << "got (" << got.r << ", " << got.g << ", " << got.b << ", " << got.a << "), want ("
             << want.r << ", " << want.g << ", " << want.b << ", " << want.a << ") within "
             << tolerance;
  return ::testing::AssertionSuccess();
}

// The icon's blue: opaque, blue well above red and green.
::testing::AssertionResult OpaqueBlue(Rgba p) {
  // The blue has to be saturated and clearly bluer than red and green, and it must be opaque.
  // These thresholds leave room for small colour shifts between depths.
  if (p.a == 255 && p.b >= 180 && p.b - p.r >= 100 && p.b - p.g >= 50)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "not opaque blue: (" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

::testing::AssertionResult OpaqueWhite(Rgba p) {
  if (p.a == 255 && p.r >= 235 && p.g >= 235 && p.b >= 235) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "not opaque white: (" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

// --- JPEG --------------------------------------------------------------------------------

struct JpegResult {
  // Width, height, component count and colour space describe the stored image. rgb holds the
  // decoded pixels and must be sized by the caller.
  int width = 0, height = 0, components = 0;
  J_COLOR_SPACE colourSpace = JCS_UNKNOWN;
  std::vector<uint8_t> rgb;
};

// The manager comes first, so the pointer libjpeg keeps in info->err also points to the whole
// trap, and OnJpegError can cast it back to reach the jump buffer.
struct JpegErrorTrap {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void OnJpegError(j_common_ptr info) {
  // Replaces libjpeg's default error exit, which ends the process, with a jump back to the setjmp
  // in DecodeJpeg.
  std::longjmp(reinterpret_cast<JpegErrorTrap*>(info->err)->jump, 1);
}

// libjpeg reports errors by longjmp: this frame holds no C++ object across it, and the
// caller's vector is sized before the first row is read.
bool DecodeJpeg(const unsigned char* data, unsigned long size, JpegResult* out) {
  jpeg_decompress_struct info;
  JpegErrorTrap trap;
  info.err = jpeg_std_error(&trap.manager);
  trap.manager.error_exit = OnJpegError;
  // setjmp returns 0 when first set and nonzero after a jump from OnJpegError. On a jump the
  // decoder is destroyed and decoding fails.
  if (setjmp(trap.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, size);
  jpeg_read_header(&info, TRUE);
  out->width = int(info.image_width);
  out->height = int(info.image_height);
  out->components = info.num_components;
  out->colourSpace = info.jpeg_color_space;
  // The stored colour space was recorded just above. Asking for JCS_RGB output makes libjpeg
  // convert YCbCr pixels, so rows come out as three bytes per pixel.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  // The output size is known only after jpeg_start_decompress. A buffer that is too small makes
  // the decode fail instead of writing past its end.
  if (out->rgb.size() < size_t(info.output_width) * info.output_height * 3) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  while (info.output_scanline < info.output_height) {
    // Each scanline is written straight into the caller's buffer at offset scanline × width × 3.
    JSAMPROW row = out->rgb.data() + size_t(info.output_scanline) * info.output_width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

constexpr int kBarsWidth = 1027;
constexpr int kBarsHeight = 768;

JpegResult DecodeColourBars() {
  const std::string_view bytes = app::ColourBarsPicture();
  JpegResult result;
  // The buffer is sized for the expected 1027 × 768 picture. A larger picture makes DecodeJpeg
  // return false, which fails the EXPECT.
  result.rgb.resize(size_t(kBarsWidth) * kBarsHeight * 3);
  EXPECT_TRUE(
      DecodeJpeg(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &result));
  return result;
}

Rgba JpegPixel(const JpegResult& image, int x, int y) {
  // Pixels are packed three bytes each, row after row, at offset (y × width + x) × 3. JPEG has no
  // alpha, so it is fixed at 255.
  const uint8_t* p = &image.rgb[(size_t(y) * image.width + x) * 3];
  return {p[0], p[1], p[2], 255};
}

TEST(ColourBarsPicture, IsA1027By768ColourJpeg) {
  const JpegResult image = DecodeColourBars();
  EXPECT_EQ(image.width, kBarsWidth);
  EXPECT_EQ(image.height, kBarsHeight);
  EXPECT_EQ(image.components, 3);
  EXPECT_EQ(image.colourSpace, JCS_YCbCr);
}

TEST(ColourBarsPicture, SevenBarsLeftToRight) {
  struct Bar {
    const char* name;
    Rgba colour;
  };
  const std::array<Bar, 7> bars = {{
      {"white", {255, 255, 255, 255}},
      {"yellow", {255, 255, 0, 255}},
      {"cyan", {0, 255, 255, 255}},
      {"green", {0, 255, 0, 255}},
      {"magenta", {255, 0, 255, 255}},
      {"red", {255, 0, 0, 255}},
      {"blue", {0, 0, 255, 255}},
  }};
  const JpegResult image = DecodeColourBars();
  ASSERT_EQ(image.width, kBarsWidth);
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(bars[i].name);
    // Equal widths up to the one pixel the 1027 / 7 remainder costs: the centre of each
    // bar and points three pixels inside either of its exact edges are of its colour.
    const double left = i * kBarsWidth / 7.0, right = (i + 1) * kBarsWidth / 7.0;
    for (int x : {int(left) + 3, int((left + right) / 2), int(right) - 3}) {
      for (int y : {0, kBarsHeight / 2, kBarsHeight - 1}) {
        // The tolerance of 12 allows for JPEG compression loss in each channel.
        EXPECT_TRUE(Near(JpegPixel(image, x, y), bars[i].colour, 12)) << "at " << x << ", " << y;
      }
    }
  }
}

// --- PNG ---------------------------------------------------------------------------------

TEST(AboutLogoImage, IsA48By48EightBitRgbaPng) {
  const std::string_view png = app::AboutLogoImage();
  // A PNG needs at least 33 bytes to reach the end of IHDR: an 8-byte signature, a 4-byte length,
  // a 4-byte type, 13 bytes of data and a 4-byte CRC.
  ASSERT_GE(png.size(), 33u);
  ASSERT_EQ(png.substr(0, 8), std::string_view("\x89PNG\r\n\x1a\n", 8));
  ASSERT_EQ(png.substr(12, 4), "IHDR");
  // IHDR data starts at byte 16: width at 16, height at 20, bit depth at 24 and colour type at 25.
  // Compression is at 26 and filter at 27, which are not checked, and interlace is at 28.
  EXPECT_EQ(BigEndian32(png, 16), 48u) << "width";
  EXPECT_EQ(BigEndian32(png, 20), 48u) << "height";
  EXPECT_EQ(uint8_t(png[24]), 8) << "bit depth";
  EXPECT_EQ(uint8_t(png[25]), 6) << "colour type RGBA";
  EXPECT_EQ(uint8_t(png[28]), 0) << "not interlaced";
}

// Points of the 48-pixel picture, shared by the PNG and the icon's 48-pixel entries.
enum class Expect { Transparent, Blue, White };
struct Probe {
  int x, y;
  Expect expect;
  const char* what;
};
// Corners must be transparent, points on the rounded square blue, and points on the glass's ring
// and handle white.
constexpr Probe kProbes48[] = {
    {0, 0, Expect::Transparent, "top left corner"},
    {47, 0, Expect::Transparent, "top right corner"},
    {0, 47, Expect::Transparent, "bottom left corner"},
    {47, 47, Expect::Transparent, "bottom right corner"},
    {24, 5, Expect::Blue, "top edge of the square"},
    {42, 10, Expect::Blue, "upper right of the square"},
    {8, 42, Expect::Blue, "lower left of the square"},
    {41, 36, Expect::Blue, "right of the handle's end"},
    {20, 20, Expect::Blue, "inside the lens"},
    {11, 20, Expect::White, "left of the ring"},
    {20, 29, Expect::White, "bottom of the ring"},
    {31, 31, Expect::White, "the handle"},
};

void CheckProbe(const Probe& probe, Rgba p) {
  SCOPED_TRACE(probe.what);
  switch (probe.expect) {
    case Expect::Transparent: EXPECT_EQ(p.a, 0); break;
    case Expect::Blue: EXPECT_TRUE(OpaqueBlue(p)); break;
    case Expect::White: EXPECT_TRUE(OpaqueWhite(p)); break;
  }
}

TEST(AboutLogoImage, BlueRoundedSquareWithWhiteGlass) {
  const RgbaImage logo = DecodePng(app::AboutLogoImage());
  ASSERT_EQ(logo.width, 48);
  ASSERT_EQ(logo.height, 48);
  for (const Probe& probe : kProbes48) CheckProbe(probe, logo.At(probe.x, probe.y));
}

// --- Icon file ---------------------------------------------------------------------------

uint32_t Little(std::string_view bytes, size_t at, size_t count) {
  // Bytes are read little-endian, from the last byte down to the first. For example, bytes 01 02
  // give 0x0201.
  uint32_t v = 0;
  for (size_t i = count; i-- > 0;) v = v << 8 | uint8_t(bytes[at + i]);
  return v;
}

// One image of the icon, reached through its bitmap: a 40-byte header, an optional palette,
// bottom-up colour rows, then bottom-up 1-bit mask rows.
struct IconImage {
  int size = 0;
  int bitCount = 0;
  std::string_view bitmap;  // header, palette, colour rows, mask rows

  // An 8-bit image carries 256 palette entries of four bytes each. A 32-bit image has none.
  size_t PaletteBytes() const { return bitCount == 8 ? 256 * 4 : 0; }
  // Colour rows are padded to a multiple of 4 bytes.
  size_t ColourRowBytes() const { return (size_t(size) * bitCount / 8 + 3) / 4 * 4; }
  // Mask rows use one bit per pixel, padded to whole 32-bit words. A 16-pixel row takes 4 bytes
  // and a 48-pixel row takes 8.
  size_t MaskRowBytes() const { return (size_t(size) + 31) / 32 * 4; }
  size_t ExpectedBytes() const {
    // For example, a 32-pixel 32-bit image takes 40 + 0 + (128 + 4) × 32 = 4264 bytes.
    return 40 + PaletteBytes() + (ColourRowBytes() + MaskRowBytes()) * size;
  }

  // Rows are stored bottom-up; the mask hides a pixel with a 1 bit.
  bool Masked(int x, int y) const {
    // The mask starts after all the colour rows. The row index is flipped because rows are stored
    // bottom-up.
    const size_t row =
        40 + PaletteBytes() + ColourRowBytes() * size + MaskRowBytes() * (size - 1 - y);
    // Bit 7 of each byte is the leftmost pixel. For example, x = 9 reads byte 1 with mask 0x40.
    return uint8_t(bitmap[row + x / 8]) & (0x80 >> (x % 8));
  }
  Rgba At(int x, int y) const {
    const size_t row = 40 + PaletteBytes() + ColourRowBytes() * (size - 1 - y);
    if (bitCount == 32) {
      // 32-bit pixels are stored as B, G, R, A and are reordered into RGBA here.
      const size_t p = row + size_t(x) * 4;
      return {uint8_t(bitmap[p + 2]), uint8_t(bitmap[p + 1]), uint8_t(bitmap[p]),
              uint8_t(bitmap[p + 3])};
    }
    // In an 8-bit image, each pixel byte indexes the palette at offset 40, whose entries are
    // stored as B, G, R. Alpha comes from the mask alone: 0 where the mask hides the pixel, 255
    // elsewhere.
    const size_t entry = 40 + size_t(uint8_t(bitmap[row + x])) * 4;
    return {uint8_t(bitmap[entry + 2]), uint8_t(bitmap[entry + 1]), uint8_t(bitmap[entry]),
            Masked(x, y) ? 0 : 255};
  }
};

std::vector<IconImage> ReadIconDirectory(std::string_view file) {
  std::vector<IconImage> images;
  // An icon file starts with a reserved word of 0 and a type word of 1.
  if (file.size() < 6 || Little(file, 0, 2) != 0 || Little(file, 2, 2) != 1) {
    ADD_FAILURE() << "no icon directory";
    return images;
  }
  const size_t count = Little(file, 4, 2);
  // The 6-byte header is followed by one 16-byte entry per image.
  if (file.size() < 6 + 16 * count) {
    ADD_FAILURE() << "directory cut short";
    return images;
  }
  for (size_t i = 0; i < count; ++i) {
    const size_t e = 6 + 16 * i;
    SCOPED_TRACE("entry " + std::to_string(i));
    const uint32_t bytes = Little(file, e + 8, 4), offset = Little(file, e + 12, 4);
    // Comparing bytes with size − offset, instead of adding offset and bytes, cannot overflow. An
    // image must also have room for at least the 40-byte header.
    if (offset > file.size() || bytes > file.size() - offset || bytes < 40) {
      ADD_FAILURE() << "image outside the file";
      continue;
    }
    IconImage image;
    // The entry's first byte is the width, and the check below requires the height byte to equal
    // it.
    image.size = uint8_t(file[e]);
    image.bitCount = int(Little(file, e + 6, 2));
    image.bitmap = file.substr(offset, bytes);
    EXPECT_EQ(uint8_t(file[e + 1]), image.size) << "square";
    EXPECT_EQ(uint8_t(file[e + 2]), 0) << "colour count is 0 for 256 colours and more";
    EXPECT_EQ(Little(file, e + 4, 2), 1u) << "planes";
    // The bitmap header agrees with the directory.
    EXPECT_EQ(Little(image.bitmap, 0, 4), 40u) << "header size";
    EXPECT_EQ(Little(image.bitmap, 4, 4), uint32_t(image.size)) << "width";
    // The bitmap's height counts the colour rows and the mask rows together, so it is twice the
    // image size.
    EXPECT_EQ(Little(image.bitmap, 8, 4), uint32_t(image.size) * 2) << "height counts the mask";
    EXPECT_EQ(Little(image.bitmap, 12, 2), 1u) << "planes";
    EXPECT_EQ(Little(image.bitmap, 14, 2), uint32_t(image.bitCount)) << "bit count";
    EXPECT_EQ(Little(image.bitmap, 16, 4), 0u) << "uncompressed";
    EXPECT_EQ(bytes, image.ExpectedBytes())
        << "size of a " << image.size << " pixel, " << image.bitCount << "-bit image";
    // Images whose size disagrees are left out, so that At and Masked never read past the end of
    // the bitmap.
    if (bytes != image.ExpectedBytes()) continue;
    images.push_back(image);
  }
  return images;
}

// Returns the first image with the given size and depth, or null if there is none. The pointer
// stays valid only while the vector lives.
const IconImage* Find(const std::vector<IconImage>& images, int size, int bitCount) {
  for (const IconImage& image : images)
    if (image.size == size && image.bitCount == bitCount) return &image;
  return nullptr;
}

TEST(ProgramIcon, SixImagesAtThreeSizesInTwoDepths) {
  const std::vector<IconImage> images = ReadIconDirectory(app::ProgramIcon());
  ASSERT_EQ(images.size(), 6u);
  for (int size : {48, 32, 16}) {
    for (int bitCount : {8, 32}) {
      EXPECT_NE(Find(images, size, bitCount), nullptr)
          << size << " pixels, " << bitCount << " bits";
    }
  }
  for (const IconImage& image : images) {
    if (image.bitCount == 8) {
      // Bytes 32 to 35 of the bitmap header give the number of colours used.
      EXPECT_EQ(Little(image.bitmap, 32, 4), 256u) << "palette of 256 colours";
    }
  }
}

TEST(ProgramIcon, LargestImagesShowTheLogo) {
  const std::vector<IconImage> images = ReadIconDirectory(app::ProgramIcon());
  for (int bitCount : {32, 8}) {
    SCOPED_TRACE(std::to_string(bitCount) + "-bit");
    const IconImage* image = Find(images, 48, bitCount);
    ASSERT_NE(image, nullptr);
    for (const Probe& probe : kProbes48) CheckProbe(probe, image->At(probe.x, probe.y));
  }
}

// The PNG logo is the icon's 48-pixel true-colour image, and every size and depth of the
// icon is transparent at its corners and opaque blue in its lower left, clear of the glass.
TEST(ProgramIcon, EveryImageIsTheSamePicture) {
  const std::vector<IconImage> images = ReadIconDirectory(app::ProgramIcon());
  const RgbaImage logo = DecodePng(app::AboutLogoImage());
  const IconImage* icon48 = Find(images, 48, 32);
  ASSERT_NE(icon48, nullptr);
  ASSERT_EQ(logo.width, 48);
  // Every pixel must match exactly, alpha included. ASSERT stops at the first difference instead
  // of reporting thousands.
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x)
      ASSERT_TRUE(Near(icon48->At(x, y), logo.At(x, y), 0)) << "at " << x << ", " << y;

  for (const IconImage& image : images) {
    SCOPED_TRACE(std::to_string(image.size) + " pixels, " + std::to_string(image.bitCount) +
                 "-bit");
    const int last = image.size - 1;
    for (auto [x, y] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}}) {
      EXPECT_EQ(image.At(x, y).a, 0) << "corner " << x << ", " << y;
      EXPECT_TRUE(image.Masked(x, y)) << "corner " << x << ", " << y;
    }
    // For 48 pixels this checks (7, 36); for 32, (5, 24); for 16, (3, 12).
    const int x = image.size / 8 + 1, y = image.size * 3 / 4;
    EXPECT_TRUE(OpaqueBlue(image.At(x, y)));
    EXPECT_FALSE(image.Masked(x, y));
  }
}

// The 256-colour images are the true-colour ones reduced: shown pixels keep their colour
// closely, and a pixel is hidden exactly where the true-colour one is less than half opaque.
TEST(ProgramIcon, PaletteImagesFollowTheTrueColourOnes) {
  const std::vector<IconImage> images = ReadIconDirectory(app::ProgramIcon());
  for (int size : {48, 32, 16}) {
    SCOPED_TRACE(std::to_string(size) + " pixels");
    const IconImage* full = Find(images, size, 32);
    const IconImage* paletted = Find(images, size, 8);
    ASSERT_TRUE(full && paletted);
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const Rgba want = full->At(x, y);
        // A pixel must be hidden exactly when its true-colour alpha is below 128.
        ASSERT_EQ(paletted->Masked(x, y), want.a < 128) << "at " << x << ", " << y;
        if (want.a < 128) {
          // Hidden pixels must use a black palette entry. Their alpha is 0 because At takes alpha
          // from the mask.
          EXPECT_TRUE(Near(paletted->At(x, y), {0, 0, 0, 0}, 0))
              << "hidden pixels are black, at " << x << ", " << y;
        } else {
          // A tolerance of 16 allows for reducing the colours to a 256-entry palette.
          EXPECT_TRUE(Near(paletted->At(x, y), {want.r, want.g, want.b, 255}, 16))
              << "at " << x << ", " << y;
        }
      }
    }
  }
}

// --- Version texts and desktop entry -----------------------------------------------------

TEST(Version, MatchesTheProjectVersion) {
  const auto& n = app::version::Numbers;
  // The four version numbers, joined with dots, must match the build's project version string.
  const std::string joined = std::to_string(n[0]) + "." + std::to_string(n[1]) + "." +
                             std::to_string(n[2]) + "." + std::to_string(n[3]);
  EXPECT_EQ(joined, ZEZIZIV_PROJECT_VERSION);
  EXPECT_EQ(app::version::FileVersion, ZEZIZIV_PROJECT_VERSION);
  EXPECT_EQ(app::version::ProductVersion, ZEZIZIV_PROJECT_VERSION);
}

// Windows show these texts in GBK: every one must survive the trip there and back.
TEST(Version, TextsHoldInGbk) {
  for (std::string_view text :
       {app::version::FileDescription, app::version::ProductName, app::version::Comments,
        app::version::CompanyName, app::version::LegalCopyright}) {
    SCOPED_TRACE(std::string(text));
    // The strict decoder is used so that any character GBK cannot hold makes the round trip
    // differ.
    EXPECT_EQ(core::GbkToUtf8Strict(core::Utf8ToGbk(text)), std::string(text));
  }
}

TEST(DesktopEntry, NamesTheProductAndTheInstalledIcon) {
  std::ifstream file(ZEZIZIV_DESKTOP_FILE);
  ASSERT_TRUE(file) << ZEZIZIV_DESKTOP_FILE;
  std::stringstream text;
  text << file.rdbuf();
  const std::string entry = text.str();
  // rfind starting at position 0 can only match at the start, so this checks that the entry begins
  // with the group header.
  EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
  for (const std::string& line :
       {"Name=" + std::string(app::version::ProductName), std::string("Exec=zeziziv"),
        std::string("Icon=zeziziv"), std::string("Categories=AudioVideo;Video;")}) {
    // Wrapping each expected line in newlines makes it match only as a whole line. This means the
    // file cannot end right after one of these lines without a final newline.
    EXPECT_NE(entry.find("\n" + line + "\n"), std::string::npos) << line;
  }
}

}  // namespace
