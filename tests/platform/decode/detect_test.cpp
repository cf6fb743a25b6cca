/*
 * Runs a table of leading-byte cases through DetectImageKind, including near misses that must give
 * ImageKind::None, and checks that DecodeImage returns no picture for empty, cut, text and
 * all-zero input.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/decode/decode.h"

namespace {

using platform::ImageKind;

struct KindCase {
  const char* name;
  std::string bytes;
  ImageKind kind;
};

// Turns each int into one byte of the string, keeping only its low eight bits, so zero bytes and
// values above 0x7F can be listed inline.
std::string B(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

TEST(DetectImageKind, ByLeadingBytes) {
  // The icon rows read bytes 2-3 as the little-endian type (1 and 2 pass, 3 and 256 do not) and
  // bytes 4-5 as the count, so {0, 1} is 256 images while a zero count gives None; the seven-byte
  // rows show that a whole signature still needs an eighth byte.
  const KindCase cases[] = {
      {"bitmap", "BM" + std::string(6, '\0'), ImageKind::Bmp},
      {"jpeg", B({0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F'}), ImageKind::Jpeg},
      {"png", B({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}), ImageKind::Png},
      {"gif87a", "GIF87a\x01\x02", ImageKind::Gif},
      {"gif89a", "GIF89a\x01\x02", ImageKind::Gif},
      {"other gif version", "GIF88a\x01\x02", ImageKind::None},
      {"icon", B({0, 0, 1, 0, 1, 0, 16, 16}), ImageKind::Icon},
      {"cursor", B({0, 0, 2, 0, 3, 0, 32, 32}), ImageKind::Icon},
      {"icon count in high byte", B({0, 0, 1, 0, 0, 1, 0, 0}), ImageKind::Icon},
      {"icon without images", B({0, 0, 1, 0, 0, 0, 16, 16}), ImageKind::None},
      {"resource type 3", B({0, 0, 3, 0, 1, 0, 16, 16}), ImageKind::None},
      {"icon type in high byte", B({0, 0, 0, 1, 1, 0, 16, 16}), ImageKind::None},
      {"pcx", B({0x0A, 5, 1, 8, 0, 0, 0, 0}), ImageKind::Pcx},
      {"seven bytes of bitmap", B({'B', 'M', 0, 0, 0, 0, 0}), ImageKind::None},
      {"seven bytes of png", B({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A}), ImageKind::None},
      {"empty", "", ImageKind::None},
      {"text", "<html><body>", ImageKind::None},
      {"lower-case bm", "bm" + std::string(6, '\0'), ImageKind::None},
  };
  for (const KindCase& c : cases) {
    // The case name is streamed into the failure message, so a failing row can be found in the
    // table.
    EXPECT_EQ(platform::DetectImageKind(c.bytes), c.kind) << c.name;
  }
}

TEST(DecodeImage, UnknownOrShortBytesGiveNoPicture) {
  EXPECT_FALSE(platform::DecodeImage(""));
  EXPECT_FALSE(platform::DecodeImage("BM"));
  EXPECT_FALSE(platform::DecodeImage("<html><body>not a picture</body></html>"));
  // Sixty-four zeros have a zero type in bytes 2-3, which the icon cases above reject, so no
  // format matches.
  EXPECT_FALSE(platform::DecodeImage(std::string(64, '\0')));
}

}  // namespace
