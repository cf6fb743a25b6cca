#pragma once
// The text rules every part of the program relies on. A text is a GBK byte string that
// never holds a zero byte; a byte from 0x81 to 0xFE starts a two-byte character together
// with the byte after it, every other byte is a character of its own (0x80 is the euro
// sign, 0xFF stands alone). Positions are 1-based byte offsets, -1 means "not found".
// Searching operations try a match only at the first byte of a character, so a marker
// such as "|" never matches the second byte of a Chinese character. Every operation is
// linear in its input, whatever the bytes.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_scan.h"
#include "core/encoding.h"

namespace core {

// Counted bytes that may hold zeros: response bodies, UTF-8 data, image data.
using Bytes = std::string;

// Position of the first occurrence of `sought`, or -1. An empty `sought` yields 1 in a
// non-empty text and -1 in an empty one.
int FindText(std::string_view text, std::string_view sought);

// The bytes from `start` through start + count - 1, cut at the end of the text; empty
// when start < 1, start > length or count <= 0. No character stepping.
std::string MidText(std::string_view text, int start, int count);

// Every occurrence of `sought`, left to right and never overlapping, replaced.
std::string ReplaceAll(std::string_view text, std::string_view sought,
                       std::string_view replacement);

// The pieces between delimiters. An empty text gives no pieces, an empty delimiter the
// whole text; the piece before the first delimiter is always kept (even when empty), the
// empty piece behind a final delimiter is not.
std::vector<std::string> SplitText(std::string_view text, std::string_view delimiter);

// Drops the leading and trailing runs of spaces: 0x20 and the full-width space A1 A1.
std::string TrimSpaces(std::string_view text);

Bytes TextToBytes(std::string_view text);
// The bytes up to the first zero byte.
std::string BytesToText(std::string_view bytes);

// The text strictly between the first occurrence of `startMarker` and the first
// occurrence of `endMarker` (both searched from the start); "" when either is missing or
// the end marker does not begin behind the start marker.
std::string TextBetween(std::string_view text, std::string_view startMarker,
                        std::string_view endMarker);

// GBK text as UTF-8 with every byte written %XX (uppercase); "" for invalid GBK.
std::string PercentEncodeUtf8(std::string_view text);

// UTF-8 bytes as GBK text: malformed sequences and characters GBK cannot hold become
// "?", and the text ends at the first NUL character.
std::string Utf8ToAnsiText(std::string_view utf8Bytes);

// View forms for the scraper's hot loops; same rules as above, no copies. The views
// point into `text`.
namespace textview {
constexpr size_t npos = std::string_view::npos;

// A sought text prepared once for searching many texts: a short one is looked for with
// vector candidates, a long one with a border table. Views `sought`.
class Sought {
 public:
  explicit Sought(std::string_view sought);
  explicit Sought(const BytePattern& prepared);
  std::string_view bytes() const { return pattern_.bytes(); }
  const BytePattern& pattern() const { return pattern_; }
  const NeedleBorders* borders() const { return borders_ ? &*borders_ : nullptr; }

 private:
  BytePattern pattern_;
  std::optional<NeedleBorders> borders_;
};

// 0-based index of the first occurrence at or behind `from`, or npos. `from` must be a
// character start, or `knownStart` one no later than `from`.
size_t Find(std::string_view text, std::string_view sought, size_t from = 0);
size_t Find(std::string_view text, const BytePattern& sought, size_t from = 0,
            size_t knownStart = npos);
size_t Find(std::string_view text, const Sought& sought, size_t from = 0, size_t knownStart = npos);
std::string_view Between(std::string_view text, std::string_view startMarker,
                         std::string_view endMarker);
std::string_view Trim(std::string_view text);
// Appends `text` with every occurrence of `sought` replaced to `out`; tells whether
// there was any occurrence.
bool AppendReplaced(std::string& out, std::string_view text, std::string_view sought,
                    std::string_view replacement);
}  // namespace textview

}  // namespace core
