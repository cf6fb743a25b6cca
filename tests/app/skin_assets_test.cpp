// The eleven pictures of the main window's skin, decoded from the embedded bytes: each file's
// header and chunks, and the pixels the buttons and the caption panel rely on.

#include "app/assets/assets.h"
#include "tests/app/png_reading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

using app::testing::BigEndian32;
using app::testing::DecodePng;
using app::testing::Rgba;
using app::testing::RgbaImage;

// The header fields and the chunk names in file order; `whole` is false when a chunk runs
// past the end of the bytes.
struct PngFile {
  // The zero sizes and the -1 fields stay as they are unless an IHDR chunk of length 13 is read,
  // so a file without that header fails every later equality check.
  uint32_t width = 0, height = 0;
  int bitDepth = -1, colourType = -1, interlace = -1;
  std::vector<std::string> chunks;
  bool whole = true;
};

// Walks the chunks by their length fields alone: each chunk is a four-byte big-endian length, a
// four-byte name, the data and a four-byte CRC, which is where the 12 bytes of overhead come from.
PngFile ReadChunks(std::string_view bytes) {
  PngFile file;
  // A view shorter than eight bytes gives a shorter substring, which never equals the signature,
  // so empty or tiny input stops here with whole false and no chunks.
  if (bytes.substr(0, 8) != std::string_view("\x89PNG\r\n\x1a\n", 8)) {
    file.whole = false;
    return file;
  }
  for (size_t at = 8; at < bytes.size();) {
    // The length is compared with the room left rather than added to the offset, so a huge length
    // cannot overflow. With 20 bytes left, a length of 9 needs 21 bytes and is refused. Fewer than
    // 12 trailing bytes are refused too.
    if (bytes.size() - at < 12 || BigEndian32(bytes, at) > bytes.size() - at - 12) {
      file.whole = false;
      break;
    }
    const uint32_t length = BigEndian32(bytes, at);
    file.chunks.emplace_back(bytes.substr(at + 4, 4));
    // The IHDR data starts eight bytes into the chunk: width, height, then one byte each for bit
    // depth and colour type, two skipped bytes, and the interlace byte at offset 20.
    if (file.chunks.back() == "IHDR" && length == 13) {
      file.width = BigEndian32(bytes, at + 8);
      file.height = BigEndian32(bytes, at + 12);
      file.bitDepth = uint8_t(bytes[at + 16]);
      file.colourType = uint8_t(bytes[at + 17]);
      file.interlace = uint8_t(bytes[at + 20]);
    }
    // The cast before the addition keeps the sum in size_t. The loop ends without a failure only
    // when the last chunk stops exactly at the end of the bytes.
    at += 12 + size_t(length);
  }
  return file;
}

using Asset = std::string_view (*)();

// --- Every file: size and colour type ----------------------------------------------------

struct FileCase {
  const char* name;
  Asset bytes;
  uint32_t width, height;
  int colourType;
};

// These are the PNG colour type numbers for palette, grey with alpha, and truecolour with alpha.
constexpr int kPalette = 3, kGreyAlpha = 4, kRgba = 6;

const FileCase kFiles[] = {
    {"CaptionShadeImage", app::CaptionShadeImage, 182, 63, kPalette},
    {"SearchNormalImage", app::SearchNormalImage, 32, 32, kGreyAlpha},
    {"SearchHoverImage", app::SearchHoverImage, 32, 32, kGreyAlpha},
    {"PlayNormalImage", app::PlayNormalImage, 32, 32, kPalette},
    {"MenuNormalImage", app::MenuNormalImage, 32, 32, kPalette},
    {"PrevPageNormalImage", app::PrevPageNormalImage, 64, 27, kRgba},
    {"PrevPageHoverImage", app::PrevPageHoverImage, 64, 27, kRgba},
    {"NextPageNormalImage", app::NextPageNormalImage, 64, 27, kRgba},
    {"NextPageHoverImage", app::NextPageHoverImage, 64, 27, kRgba},
    {"ExitNormalImage", app::ExitNormalImage, 64, 27, kRgba},
    {"ExitHoverImage", app::ExitHoverImage, 64, 27, kRgba},
};

// Returns chunks.size() when the name is absent, so comparing an index with the size tests for
// presence, and an ordering check fails when a chunk is missing.
size_t IndexOf(const std::vector<std::string>& chunks, std::string_view name) {
  return size_t(std::find(chunks.begin(), chunks.end(), name) - chunks.begin());
}

TEST(SkinAssets, EachFileHasItsSizeAndColourType) {
  for (const FileCase& c : kFiles) {
    // Tags each failure with the asset's name. An ASSERT failure returns from the whole test, so
    // files after the first bad one go unchecked.
    SCOPED_TRACE(c.name);
    const std::string_view bytes = c.bytes();
    const PngFile file = ReadChunks(bytes);
    ASSERT_TRUE(file.whole) << "a PNG signature and whole chunks";
    ASSERT_FALSE(file.chunks.empty());
    EXPECT_EQ(file.chunks.front(), "IHDR");
    EXPECT_EQ(file.chunks.back(), "IEND");
    EXPECT_EQ(file.width, c.width);
    EXPECT_EQ(file.height, c.height);
    EXPECT_EQ(file.bitDepth, 8);
    EXPECT_EQ(file.colourType, c.colourType);
    EXPECT_EQ(file.interlace, 0);
    const size_t plte = IndexOf(file.chunks, "PLTE"), trns = IndexOf(file.chunks, "tRNS"),
                 idat = IndexOf(file.chunks, "IDAT");
    ASSERT_LT(idat, file.chunks.size());
    // An absent chunk indexes at size, and IDAT is already known to be present, so these two
    // checks also require both PLTE and tRNS: a missing tRNS would land after IDAT.
    if (c.colourType == kPalette) {
      // The transparency of a palette picture lives in tRNS, between PLTE and the pixels.
      EXPECT_LT(plte, trns);
      EXPECT_LT(trns, idat);
    } else {
      EXPECT_EQ(plte, file.chunks.size()) << "no palette";
      EXPECT_EQ(trns, file.chunks.size()) << "alpha is a channel";
    }

    // The decoder's size must agree with the header read by hand, so a header and pixel data that
    // disagree are caught.
    const RgbaImage image = DecodePng(bytes);
    EXPECT_EQ(image.width, int(c.width));
    EXPECT_EQ(image.height, int(c.height));
  }
}

// --- Caption shade -----------------------------------------------------------------------

TEST(CaptionShadeImage, BlackWhoseAlphaRisesRowByRow) {
  // One alpha per row, from 0 at the top to 203 at the bottom and never falling. Every pixel of a
  // row must be pure black with that row's alpha.
  constexpr std::array<int, 63> kRowAlpha = {
      0,   3,   6,   10,  14,  18,  22,  28,  33,  38,  44,  50,  56,  62,  68,  74,
      81,  87,  94,  99,  106, 112, 118, 123, 130, 134, 140, 145, 150, 154, 158, 162,
      165, 168, 170, 173, 175, 178, 180, 182, 183, 186, 186, 188, 190, 190, 192, 193,
      194, 195, 196, 197, 198, 198, 198, 199, 200, 201, 201, 202, 202, 202, 203,
  };
  const RgbaImage shade = DecodePng(app::CaptionShadeImage());
  ASSERT_EQ(shade.height, 63);
  ASSERT_EQ(shade.width, 182);
  // ASSERT stops at the first wrong pixel, so a bad image reports one coordinate rather than up to
  // 11466.
  for (int y = 0; y < shade.height; ++y)
    for (int x = 0; x < shade.width; ++x)
      ASSERT_EQ(shade.At(x, y), (Rgba{0, 0, 0, kRowAlpha[size_t(y)]})) << "at " << x << ", " << y;
}

// --- Play and menu -----------------------------------------------------------------------

TEST(PlayNormalImage, WhiteTrianglePointingRightInsideColumns11To22AndRows7To25) {
  const RgbaImage play = DecodePng(app::PlayNormalImage());
  ASSERT_EQ(play.width, 32);
  ASSERT_EQ(play.height, 32);
  // edgePixels counts visible pixels lighter than the solid alpha 191, and rowWidths counts the
  // visible pixels in each row.
  int edgePixels = 0;
  std::vector<int> rowWidths(32, 0);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const Rgba p = play.At(x, y);
      if (p.a == 0) continue;
      ASSERT_TRUE(x >= 11 && x <= 22 && y >= 7 && y <= 25)
          << "ink outside the triangle's box at " << x << ", " << y;
      EXPECT_LE(p.a, 191) << "at " << x << ", " << y;
      EXPECT_EQ((Rgba{p.r, p.g, p.b, 0}), (Rgba{255, 255, 255, 0}))
          << "white at " << x << ", " << y;
      // The bool converts to 0 or 1, so this adds one for each anti-aliased pixel.
      edgePixels += p.a < 191;
      ++rowWidths[size_t(y)];
    }
  }
  // The left edge is upright and solid; the slanted edges are anti-aliased.
  for (int y = 8; y <= 24; ++y) EXPECT_EQ(play.At(11, y).a, 191) << "left edge, row " << y;
  EXPECT_GE(edgePixels, 20);
  // The box is reached on all sides: the tip in column 22, the corners in rows 7 and 25.
  EXPECT_GT(play.At(22, 16).a, 0) << "tip";
  EXPECT_GT(rowWidths[7], 0);
  EXPECT_GT(rowWidths[25], 0);
  // Widest in the middle, narrowing evenly towards the top and the bottom.
  EXPECT_GE(rowWidths[16], 11);
  // d runs to 9, so the checks reach rows 7 and 25, the triangle's first and last rows. No row may
  // be wider than its neighbour nearer the middle, and rows equally far above and below the middle
  // may differ by at most one pixel.
  for (int d = 1; d <= 9; ++d) {
    EXPECT_LE(rowWidths[size_t(16 - d)], rowWidths[size_t(16 - d + 1)]) << "row " << 16 - d;
    EXPECT_LE(rowWidths[size_t(16 + d)], rowWidths[size_t(16 + d - 1)]) << "row " << 16 + d;
    EXPECT_NEAR(rowWidths[size_t(16 - d)], rowWidths[size_t(16 + d)], 1)
        << d << " rows from the middle";
  }
}

TEST(MenuNormalImage, ThreeWhiteSquaresAtAlpha128) {
  const RgbaImage menu = DecodePng(app::MenuNormalImage());
  ASSERT_EQ(menu.width, 32);
  ASSERT_EQ(menu.height, 32);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      // Three 6-by-6 squares in columns 13 to 18, with two clear rows between them, rows 11 to 12
      // and 19 to 20.
      const bool inSquare = x >= 13 && x <= 18 &&
                            ((y >= 5 && y <= 10) || (y >= 13 && y <= 18) || (y >= 21 && y <= 26));
      if (inSquare) {
        EXPECT_EQ(menu.At(x, y), (Rgba{255, 255, 255, 128})) << "at " << x << ", " << y;
      } else {
        EXPECT_EQ(menu.At(x, y).a, 0) << "at " << x << ", " << y;
      }
    }
  }
}

// --- Magnifying glass --------------------------------------------------------------------

// Every pixel that shows is of one grey.
void ExpectOneGrey(const RgbaImage& image, int grey) {
  // Colour is checked only where alpha is above zero, so fully transparent pixels may carry any
  // colour.
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (const Rgba p = image.At(x, y); p.a > 0) {
        ASSERT_EQ((Rgba{p.r, p.g, p.b, 0}), (Rgba{grey, grey, grey, 0})) << "at " << x << ", " << y;
      }
}

TEST(SearchImages, LightGreyGlassAndTheSameGlassWithAFaintHalo) {
  const RgbaImage normal = DecodePng(app::SearchNormalImage());
  const RgbaImage hover = DecodePng(app::SearchHoverImage());
  ASSERT_EQ(normal.width, 32);
  ASSERT_EQ(hover.width, 32);
  ExpectOneGrey(normal, 236);
  ExpectOneGrey(hover, 232);

  // A ring of about 20 pixels outer diameter in the upper left, clear inside, and a handle
  // running down to the lower right corner; the opposite corners stay clear.
  int ringLeft = 32, ringRight = -1;
  // ringLeft starts right of the image and ringRight left of it. If no pixel in row 12 reaches
  // alpha 128, the measured width is -32 and the check below fails.
  for (int x = 0; x < 32; ++x)
    if (normal.At(x, 12).a >= 128)
      ringLeft = std::min(ringLeft, x), ringRight = std::max(ringRight, x);
  EXPECT_NEAR(ringRight - ringLeft + 1, 20, 1) << "outer diameter across the ring's middle row";
  EXPECT_EQ(normal.At(12, 12).a, 0) << "inside the lens";
  EXPECT_EQ(normal.At(26, 26).a, 255) << "the handle";
  EXPECT_GT(normal.At(29, 29).a, 0) << "the handle's end";
  EXPECT_EQ(normal.At(31, 0).a, 0);
  EXPECT_EQ(normal.At(0, 31).a, 0);

  // The hover glass covers the same pixels at least as much; where the plain glass leaves
  // nothing, a faint halo shows on every side: around the ring, inside the lens and along
  // the handle.
  int haloPeak = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const int plain = normal.At(x, y).a, withHalo = hover.At(x, y).a;
      ASSERT_GE(withHalo, plain) << "at " << x << ", " << y;
      // haloPeak is the strongest hover alpha among pixels the plain glass leaves empty. A
      // tolerance of 6 around 20 accepts alphas from 14 to 26.
      if (plain == 0) haloPeak = std::max(haloPeak, withHalo);
    }
  }
  EXPECT_NEAR(haloPeak, 20, 6);
  // One sample point for each place the comment above names: above and left of the ring, inside
  // the lens, and beside the handle.
  for (auto [x, y] : {std::pair{12, 1}, {1, 12}, {12, 6}, {17, 22}}) {
    EXPECT_EQ(normal.At(x, y).a, 0) << "at " << x << ", " << y;
    EXPECT_NEAR(hover.At(x, y).a, 20, 6) << "halo at " << x << ", " << y;
  }
  EXPECT_EQ(hover.At(12, 12).a, 0) << "the halo fades before the lens's middle";
  EXPECT_EQ(hover.At(31, 0).a, 0);
  EXPECT_EQ(hover.At(0, 31).a, 0);
}

// --- Page and exit faces -----------------------------------------------------------------

struct Box {
  // Holds counts both edges, so a box from column 10 to column 49 spans 40 columns.
  int left, top, right, bottom;  // inclusive
  bool Holds(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

struct FaceCase {
  const char* name;
  Asset normal;
  Asset hover;
  Box text;  // where the text may lie
};

const FaceCase kFaces[] = {
    {"PrevPage", app::PrevPageNormalImage, app::PrevPageHoverImage, {10, 7, 49, 19}},
    {"NextPage", app::NextPageNormalImage, app::NextPageHoverImage, {10, 8, 49, 19}},
    {"Exit", app::ExitNormalImage, app::ExitHoverImage, {18, 7, 43, 19}},
};

constexpr Rgba kFace = {86, 87, 89, 150};
constexpr Rgba kTextBody = {193, 193, 194, 203};

// The plain face at (x, y): softened corners in the top and bottom rows.
Rgba FaceAt(int x, int y) {
  // kLeft gives the alphas of columns 0 to 2 and kRight those of columns 61 to 63, so the last
  // column of the top and bottom rows is fully clear. Every other pixel is kFace.
  constexpr std::array<int, 3> kLeft = {60, 90, 120}, kRight = {120, 90, 0};
  Rgba p = kFace;
  if (y == 0 || y == 26) {
    if (x < 3) p.a = kLeft[size_t(x)];
    if (x > 60) p.a = kRight[size_t(x - 61)];
  }
  return p;
}

TEST(ButtonFaces, TranslucentGreyWithSoftenedCornersAndNoTextOutsideItsBox) {
  for (const FaceCase& c : kFaces) {
    SCOPED_TRACE(c.name);
    const RgbaImage face = DecodePng(c.normal());
    ASSERT_EQ(face.width, 64);
    ASSERT_EQ(face.height, 27);
    for (int y = 0; y < 27; ++y)
      for (int x = 0; x < 64; ++x)
        if (!c.text.Holds(x, y)) {
          EXPECT_EQ(face.At(x, y), FaceAt(x, y)) << "at " << x << ", " << y;
        }
  }
}

TEST(ButtonFaces, TextIsLightGreyAndAboutTwelvePixelsHigh) {
  for (const FaceCase& c : kFaces) {
    SCOPED_TRACE(c.name);
    const RgbaImage face = DecodePng(c.normal());
    ASSERT_EQ(face.width, 64);
    // The box starts inverted, so the first ink pixel sets all four edges through min and max. If
    // no ink is found, height and width come out negative and fail.
    Box ink = {64, 27, -1, -1};
    std::map<Rgba, int> colours;
    int textPixels = 0;
    for (int y = c.text.top; y <= c.text.bottom; ++y) {
      for (int x = c.text.left; x <= c.text.right; ++x) {
        const Rgba p = face.At(x, y);
        // Face-coloured pixels inside the box are background. Every other pixel counts as text,
        // either body or edge.
        if (p == kFace) continue;
        ++textPixels;
        ++colours[p];
        ink = {std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x),
               std::max(ink.bottom, y)};
        if (p == kTextBody) continue;
        // Anti-aliased pixels: the same light grey, lighter or darker, never faint.
        EXPECT_EQ(p.g, p.r) << "at " << x << ", " << y;
        // Anti-aliased text keeps green equal to red and blue one above it, the same relation as
        // in kTextBody's 193, 193, 194.
        EXPECT_EQ(p.b, p.r + 1) << "at " << x << ", " << y;
        EXPECT_TRUE(p.r >= 148 && p.r <= 228) << p << " at " << x << ", " << y;
        EXPECT_TRUE(p.a >= 157 && p.a <= 249) << p << " at " << x << ", " << y;
      }
    }
    const int height = ink.bottom - ink.top + 1, width = ink.right - ink.left + 1;
    EXPECT_GE(height, 11);
    EXPECT_LE(height, 13);
    // PrevPage's box is 40 columns wide, so its ink must span at least 36.
    EXPECT_GE(width, c.text.right - c.text.left + 1 - 4) << "the text fills its columns";
    // Centred across its box, to the pixel the odd widths allow.
    EXPECT_NEAR(ink.left - c.text.left, c.text.right - ink.right, 1);
    // operator[] inserts a zero count if the body colour never appears, so that case fails here
    // instead of throwing.
    EXPECT_GT(colours[kTextBody] * 2, textPixels) << "mostly the body colour";
  }
}

TEST(ButtonFaces, HoverFaceIsTheNormalFaceDarkened) {
  for (const FaceCase& c : kFaces) {
    SCOPED_TRACE(c.name);
    const RgbaImage normal = DecodePng(c.normal());
    const RgbaImage hover = DecodePng(c.hover());
    ASSERT_EQ(normal.width, 64);
    ASSERT_EQ(hover.width, 64);
    ASSERT_EQ(hover.height, normal.height);
    int bodyPixels = 0;
    for (int y = 0; y < 27; ++y) {
      for (int x = 0; x < 64; ++x) {
        const Rgba n = normal.At(x, y), h = hover.At(x, y);
        // Alpha must match exactly; only the colour channels are scaled.
        ASSERT_EQ(h.a, n.a) << "at " << x << ", " << y;
        // Each channel is compared with 0.91 times its plain value, within 1.5. The face's 86, 87,
        // 89 give 78.3, 79.2 and 81.0, and the exact check below pins them at 79, 79, 81.
        for (auto [darker, plain] : {std::pair{h.r, n.r}, {h.g, n.g}, {h.b, n.b}})
          ASSERT_NEAR(darker, plain * 0.91, 1.5) << "at " << x << ", " << y;
        if (n == kFace) {
          EXPECT_EQ(h, (Rgba{79, 79, 81, 150})) << "the face at " << x << ", " << y;
        }
        if (n == kTextBody) {
          // 193 and 194 times 0.91 are 175.6 and 176.5, pinned here as 176 and 177.
          EXPECT_EQ(h, (Rgba{176, 176, 177, 203})) << "the text at " << x << ", " << y;
          ++bodyPixels;
        }
      }
    }
    // Fails a face whose text has no body-coloured pixels, where the exact text check above would
    // never run.
    EXPECT_GT(bodyPixels, 0);
  }
}

}  // namespace
