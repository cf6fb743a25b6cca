#pragma once
// Byte scanning for the page pipeline: a result page is about a megabyte that the text
// rules and the decoder walk several times, so these loops use vector instructions
// where the processor has them.

#include <cstddef>
#include <string_view>
#include <type_traits>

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
  for (char c : std::string_view("-._:;0123456789bfgkwxyzjq'%&#")) table.of[static_cast<unsigned char>(c)] = 1;
  for (char c : std::string_view(" \t\r\n<>\"=/etaoinsrldchpvum")) table.of[static_cast<unsigned char>(c)] = 0;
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
    // The rarest byte, then the rarest other byte, the farther the better on a tie.
    // Made at run time, a long needle is judged on its first and last bytes only, to
    // bound the cost; the constant patterns are judged whole by the compiler.
    const bool whole = std::is_constant_evaluated();
    auto judged = [&](size_t i) { return whole || i < kJudged || i + kJudged >= bytes.size(); };
    for (size_t i = 0; i < bytes.size(); ++i)
      if (judged(i) && Rank(bytes[i]) > Rank(bytes[first_])) first_ = i;
    size_t best = first_ == 0 ? 1 : 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (i == first_ || !judged(i)) continue;
      int rank = Rank(bytes[i]), bestRank = Rank(bytes[best]);
      if (rank > bestRank || (rank == bestRank && Distance(i) > Distance(best))) best = i;
    }
    second_ = best;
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

  std::string_view bytes_;
  size_t first_ = 0;
  size_t second_ = 0;
};

// Which vector instructions the loops below use; the best the processor has unless a
// test asks for less. Returns the level now in use.
enum class ScanLevel { Scalar, Sse2, Avx2, Avx512 };
ScanLevel LimitScanLevel(ScanLevel level);

// The first occurrence of the pattern in haystack[0, size), or nullptr. Like memmem,
// without its set-up cost on short haystacks.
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
