#pragma once
// Byte scanning for the page pipeline: a result page is about a megabyte that the text
// rules and the decoder walk several times, so these loops use vector instructions
// where the processor has them.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

namespace core {

namespace byte_rank {
// How rare a byte is in HTML markup: 0 for the space, tag punctuation and the common
// lowercase letters, up to 3 for capitals and the bytes of Chinese characters.
struct Table {
  unsigned char of[256];
};
constexpr Table kTable = [] {
  Table table{};
  for (int b = 0; b < 256; ++b) table.of[b] = 2;
  for (int b = 'A'; b <= 'Z'; ++b) table.of[b] = 3;
  for (int b = 0x80; b < 256; ++b) table.of[b] = 3;
  for (char c : std::string_view("-._:;0123456789bfgkwxyzjq'%&#"))
    table.of[static_cast<unsigned char>(c)] = 1;
  for (char c : std::string_view(" \t\r\n<>\"=/etaoinsrldchpvum"))
    table.of[static_cast<unsigned char>(c)] = 0;
  return table;
}();
}  // namespace byte_rank

// A needle prepared for FindBytes. The search first compares two of its bytes at many
// positions at once; choosing two that are rare in HTML markup (not the space, tag
// punctuation or the common lowercase letters) keeps false candidates few.
class BytePattern {
 public:
  constexpr explicit BytePattern(std::string_view bytes) : bytes_(bytes) {
    if (bytes.size() < 2) return;
    // The constant patterns are judged whole by the compiler. Made at run time (a title
    // the user selected, say), a needle is judged on its first and last kJudged bytes
    // only, so that preparing a long one costs no more than preparing a short one.
    if (std::is_constant_evaluated()) {
      Choose(bytes.size());
    } else {
      Choose(kJudged);
    }
  }
  constexpr std::string_view bytes() const { return bytes_; }
  constexpr size_t first() const { return first_; }
  constexpr size_t second() const { return second_; }
  // Whether the first chosen byte is rare enough to be looked for alone.
  constexpr bool firstIsRare() const { return !bytes_.empty() && Rank(bytes_[first_]) >= 2; }

 private:
  static constexpr size_t kJudged = 8;
  static constexpr int Rank(char c) { return byte_rank::kTable.of[static_cast<unsigned char>(c)]; }
  constexpr size_t Distance(size_t i) const { return i > first_ ? i - first_ : first_ - i; }

  // The rarest byte, then the rarest other byte, the farther the better on a tie, among
  // the first and the last `judgedAtEachEnd` bytes.
  constexpr void Choose(size_t judgedAtEachEnd) {
    const size_t n = bytes_.size();
    const size_t skipFrom = judgedAtEachEnd;
    const size_t skipTo = n > 2 * judgedAtEachEnd ? n - judgedAtEachEnd : judgedAtEachEnd;
    auto next = [&](size_t i) { return i + 1 == skipFrom ? std::max(skipTo, skipFrom) : i + 1; };
    for (size_t i = 0; i < n; i = next(i))
      if (Rank(bytes_[i]) > Rank(bytes_[first_])) first_ = i;
    size_t best = first_ == 0 ? 1 : 0;
    for (size_t i = 0; i < n; i = next(i)) {
      if (i == first_) continue;
      int rank = Rank(bytes_[i]), bestRank = Rank(bytes_[best]);
      if (rank > bestRank || (rank == bestRank && Distance(i) > Distance(best))) best = i;
    }
    second_ = best;
  }

  std::string_view bytes_;
  size_t first_ = 0;
  size_t second_ = 0;
};

// Needles longer than this are not searched by candidates: a candidate is checked by
// comparing the whole needle, so on a hostile haystack the cost would grow with the
// needle's length at every position. They go through NeedleBorders instead.
inline constexpr size_t kLongNeedle = 128;

// A needle prepared for a search that reads each haystack byte a bounded number of times
// whatever the bytes (Knuth, Morris and Pratt): for each prefix of the needle, the length
// of its longest proper prefix that is also its suffix. Views `needle`.
class NeedleBorders {
 public:
  explicit NeedleBorders(std::string_view needle);
  std::string_view needle() const { return needle_; }

  // Offers every occurrence at or behind `from`, left to right, to `accept` until it takes
  // one; returns that one's index, or npos. Overlapping occurrences are all offered.
  template <typename Accept>
  size_t Find(std::string_view haystack, size_t from, Accept accept) const {
    const size_t k = needle_.size();
    if (k == 0) return from <= haystack.size() ? from : std::string_view::npos;
    const char* const s = haystack.data();
    const size_t n = haystack.size();
    size_t matched = 0;
    for (size_t i = from; i < n; ++i) {
      if (matched == 0) {  // nothing under way: skip to the next first byte
        const void* hit = std::memchr(s + i, needle_[0], n - i);
        if (hit == nullptr) break;
        i = static_cast<size_t>(static_cast<const char*>(hit) - s);
      }
      while (matched > 0 && s[i] != needle_[matched]) matched = border_[matched - 1];
      if (s[i] == needle_[matched]) ++matched;
      if (matched == k) {
        if (accept(i + 1 - k)) return i + 1 - k;
        matched = border_[k - 1];
      }
    }
    return std::string_view::npos;
  }

 private:
  std::string_view needle_;
  std::vector<uint32_t> border_;
};

// Which vector instructions the loops below use; the best the processor has unless a
// test asks for less. Returns the level now in use.
enum class ScanLevel { Scalar, Sse2, Avx2, Avx512 };
ScanLevel LimitScanLevel(ScanLevel level);

// The first occurrence of the pattern in haystack[0, size), or nullptr. Like memmem,
// without its set-up cost on short haystacks; linear in `size` whatever the bytes, with a
// needle longer than kLongNeedle searched through NeedleBorders.
const char* FindBytes(const char* haystack, size_t size, const BytePattern& pattern);

// The first byte of s[0, size) that equals a, b or c, or nullptr.
const char* FindAnyByte(const char* s, size_t size, char a, char b, char c);

// Copies the leading run of bytes from 0x01 to 0x7F (ASCII without NUL) from `source` to
// `target` and returns its length. `target` has room for `size` bytes.
size_t CopyAsciiRun(unsigned char* target, const unsigned char* source, size_t size);
// The same loop for a caller that calls it very often: chosen once, called directly.
using AsciiRunCopier = size_t (*)(unsigned char* target, const unsigned char* source, size_t size);
AsciiRunCopier ChooseAsciiRunCopier();

}  // namespace core
