// Icon and cursor files: a directory of images, each a PNG or a headerless bitmap with an AND
// mask. We show the largest one.
#include <algorithm>
#include <vector>

#include "platform/decode/decode_internal.h"

namespace platform::decode {
namespace {

constexpr size_t kDirectoryHeaderSize = 6;
constexpr size_t kEntrySize = 16;
// A broken best image falls back to the next best few, not to every entry of a hostile file.
constexpr size_t kMaxAttempts = 4;

struct Candidate {
  std::string_view data;
  int64_t width = 0, height = 0;
  int bitsPerPixel = 0;
  bool png = false;
};

// Sizes are taken from each image's own header, not from the directory, whose byte-wide
// fields cannot say 256 or more and are often wrong.
std::optional<Candidate> Inspect(std::string_view data) {
  Candidate c;
  c.data = data;
  if (data.size() >= 24 && data.substr(0, 8) == "\x89PNG\r\n\x1A\n") {
    c.png = true;
    c.width =
        ReadU8(data, 16) << 24 | ReadU8(data, 17) << 16 | ReadU8(data, 18) << 8 | ReadU8(data, 19);
    c.height =
        ReadU8(data, 20) << 24 | ReadU8(data, 21) << 16 | ReadU8(data, 22) << 8 | ReadU8(data, 23);
    c.bitsPerPixel = 32;
    // An image that cannot be decoded anyway must not outrank the ones that can.
    if (!WithinPixelBudget(c.width, c.height)) return std::nullopt;
    return c;
  }
  auto info = PeekIconBitmap(data);
  if (!info) return std::nullopt;
  c.width = info->width;
  c.height = info->height;
  c.bitsPerPixel = info->bitsPerPixel;
  return c;
}

}  // namespace

std::optional<Pixels> DecodeIcon(std::string_view bytes) {
  if (!Fits(bytes.size(), 0, kDirectoryHeaderSize)) return std::nullopt;
  uint32_t type = ReadU16(bytes, 2);
  uint32_t count = ReadU16(bytes, 4);
  if (ReadU16(bytes, 0) != 0 || (type != 1 && type != 2) || count == 0) return std::nullopt;
  if (!Fits(bytes.size(), kDirectoryHeaderSize, uint64_t{count} * kEntrySize)) return std::nullopt;

  std::vector<Candidate> candidates;
  for (uint32_t i = 0; i < count; ++i) {
    size_t entry = kDirectoryHeaderSize + i * kEntrySize;
    uint32_t size = ReadU32(bytes, entry + 8);
    uint32_t offset = ReadU32(bytes, entry + 12);
    if (!Fits(bytes.size(), offset, size)) continue;
    if (auto c = Inspect(bytes.substr(offset, size))) candidates.push_back(*c);
  }
  // Largest area first, then the deepest colour; the directory's order breaks ties.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) {
                     if (a.width * a.height != b.width * b.height)
                       return a.width * a.height > b.width * b.height;
                     return a.bitsPerPixel > b.bitsPerPixel;
                   });
  for (size_t i = 0; i < candidates.size() && i < kMaxAttempts; ++i) {
    auto pixels =
        candidates[i].png ? DecodePng(candidates[i].data) : DecodeIconBitmap(candidates[i].data);
    if (pixels) return pixels;
  }
  return std::nullopt;
}

}  // namespace platform::decode
