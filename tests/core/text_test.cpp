#include "core/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using core::FindText;
using core::MidText;
using core::ReplaceAll;
using core::SplitText;
using core::TextBetween;
using core::TrimSpaces;

// GBK characters whose second byte is an ASCII marker: 0x7C "|", 0x7B "{", 0x7D "}".
const std::string kBar = "\xC0\x7C";    // 纜
const std::string kOpen = "\xC0\x7B";   // 纚
const std::string kClose = "\xC0\x7D";  // 纝
const std::string kZhong = "\xD6\xD0";  // 中
const std::string kWide = "\xA1\xA1";   // full-width space
const std::string kEuro = "\x80";       // the euro sign: one byte that stands alone

// A long sought text (past the vector search's length) that matches at every second byte
// of a run of two-byte characters "\x81A": only an occurrence at a character start counts.
const std::string kPairs = [] {
  std::string pairs;
  // clang-format off
  for (int i = 0; i < 400; ++i) pairs += "\x81" "A";
  // clang-format on
  return pairs;
}();
const std::string kLongSought = "A" + kPairs.substr(0, 300);

struct FindCase {
  std::string text, sought;
  int position;
};

TEST(FindText, FindsAtCharacterStartsOnly) {
  // clang-format off
  const std::vector<FindCase> cases = {
      {"abcabc", "bc", 2},
      {"abc", "abcd", -1},
      {"abc", "C", -1},                       // case-sensitive
      {"abc", "", 1},
      {"", "", -1},
      {"", "a", -1},
      {kBar, "|", -1},                        // second byte of a character
      {kBar + "|", "|", 3},
      {"a" + kBar + "|", "|", 4},
      {kOpen + kClose + "}", "}", 5},
      {kZhong + kBar, "\xD0\xC0", -1},        // spans two characters, starts at a second byte
      {"\xB0\xC0\x7C|", "|", 3},              // C0 is the second byte of B0 C0, so this 7C stands alone
      {"x\xC0" "\xC0\xC0\x7C", "\x7C", -1},   // high run C0 C0 C0: 7C pairs with the third C0
      {"x\xC0\xC0\x7C", "\x7C", 4},           // high run C0 C0 is one character: 7C stands alone
      {kZhong + "abc" + kZhong, kZhong, 1},
      {"ab" + kZhong, kZhong, 3},
      {"\xD6", "\xD6", 1},                    // a lone lead byte at the end is a character
      {"5" + kEuro + "\"", "\"", 3},           // the euro sign does not swallow the quote behind it
      {"\xFF|", "|", 2},                       // nor does 0xFF
      {kEuro + kEuro + kBar + "|", "|", 5},
      {"\x81\x80|", "|", 3},                    // 0x80 as a second byte
      {"\xFE|", "|", -1},                      // 0xFE still begins a pair
      {"x" + kEuro + "\xB0\xB0|", "|", 5},
      {"x" + kEuro + "\xB0|", "|", -1},
      {kPairs, kLongSought, -1},               // only ever at a second byte
      {kPairs + kLongSought, kLongSought, int(kPairs.size()) + 1},
      {"\x81" + kLongSought, kLongSought, -1},
      {kEuro + kLongSought, kLongSought, 2},
  };
  // clang-format on
  for (const auto& c : cases)
    EXPECT_EQ(FindText(c.text, c.sought), c.position)
        << "text=" << c.text << " sought=" << c.sought;
}

// Sought texts past the vector search's length take another path: it must agree with a
// plain walk from character to character, on texts made of few symbols so that near and
// overlapping occurrences abound.
TEST(FindText, LongSoughtTextsAgreeWithAPlainWalk) {
  auto plainFind = [](const std::string& text, const std::string& sought) {
    for (size_t i = 0; i + sought.size() <= text.size(); i += core::IsLeadByte(text[i]) ? 2 : 1)
      if (text.compare(i, sought.size(), sought) == 0) return int(i) + 1;
    return -1;
  };
  // clang-format off
  const std::string symbols = "\x81\x81" "A\x80|";
  // clang-format on
  unsigned seed = 11;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int round = 0; round < 300; ++round) {
    std::string text;
    for (size_t n = 300 + next() % 1500; text.size() < n;) text += symbols[next() % symbols.size()];
    const size_t length = 129 + next() % 200;
    const size_t at = next() % (text.size() - length);
    const std::string sought = text.substr(at, length);
    ASSERT_EQ(FindText(text, sought), plainFind(text, sought)) << "round " << round;
    const std::string other = sought.substr(1) + "A";
    ASSERT_EQ(FindText(text, other), plainFind(text, other)) << "round " << round;
  }
}

TEST(MidText, CutsBytesWithoutStepping) {
  struct Case {
    std::string text;
    int start, count;
    std::string result;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"abcdef", 2, 3, "bcd"},
      {"abcdef", 5, 10, "ef"},
      {"abcdef", 6, 1, "f"},
      {"abcdef", 7, 1, ""},
      {"abcdef", 0, 3, ""},
      {"abcdef", -1, 3, ""},
      {"abcdef", 1, 0, ""},
      {"abcdef", 1, -2, ""},
      {"", 1, 1, ""},
      {kZhong + "a", 2, 2, "\xD0" "a"},  // may cut a character in two
      {"abc", 2, 2147483647, "bc"},
  };
  // clang-format on
  for (const auto& c : cases)
    EXPECT_EQ(MidText(c.text, c.start, c.count), c.result)
        << c.text << " " << c.start << " " << c.count;
}

TEST(ReplaceAll, ReplacesLeftToRightWithoutOverlap) {
  struct Case {
    std::string text, sought, replacement, result;
  };
  const std::vector<Case> cases = {
      {"{a{b}c}", "{", "", "ab}c}"},
      {"aaa", "aa", "", "a"},
      {"aaaa", "aa", "b", "bb"},
      {"abab", "ab", "ab", "abab"},  // the replacement is never searched again
      {"xaabby", "ab", "", "xaby"},  // a new occurrence formed by removal stays
      {"abc", "", "x", "abc"},
      {"", "a", "x", ""},
      {kOpen + "{" + kClose + "}", "{", "", kOpen + kClose + "}"},
      {kOpen + "{" + kClose + "}", "}", "", kOpen + "{" + kClose},
      {"{" + kZhong + "|x}", "{", "", kZhong + "|x}"},
      {"a" + kEuro + "{b" + kEuro + "}", "{", "", "a" + kEuro + "b" + kEuro + "}"},
      {kPairs + kLongSought + "|" + kLongSought, kLongSought, "", kPairs + "|"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReplaceAll(c.text, c.sought, c.replacement), c.result) << c.text << " / " << c.sought;
}

TEST(SplitText, KeepsLeadingAndInnerEmptyPiecesButNoTrailingOne) {
  using Pieces = std::vector<std::string>;
  struct Case {
    std::string text, delimiter;
    Pieces pieces;
  };
  const std::vector<Case> cases = {
      {"a|b|", "|", {"a", "b"}},
      {"|a", "|", {"", "a"}},
      {"a||b", "|", {"a", "", "b"}},
      {"abc", "|", {"abc"}},
      {"", "|", {}},
      {"abc", "", {"abc"}},
      {"|", "|", {""}},
      {"||", "|", {"", ""}},
      {"a<>b<>c", "<>", {"a", "b", "c"}},
      {"a<", "<>", {"a<"}},                    // fewer bytes left than the delimiter has
      {kBar + "|" + kBar, "|", {kBar, kBar}},  // 0x7C inside a character does not split
      {"t" + kBar + "x|y", "|", {"t" + kBar + "x", "y"}},
      {"5" + kEuro + "|" + kEuro + "|\xFF|", "|", {"5" + kEuro, kEuro, "\xFF"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SplitText(c.text, c.delimiter), c.pieces) << c.text << " / " << c.delimiter;
}

TEST(TrimSpaces, RemovesHalfAndFullWidthSpacesOnly) {
  struct Case {
    std::string text, result;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"  a b  ", "a b"},
      {kWide + " " + kWide + "a" + kWide + " ", "a"},
      {"\t\na\r\n", "\t\na\r\n"},      // tab, CR and LF are not spaces
      {" \ta ", "\ta"},
      {"", ""},
      {"   ", ""},
      {kWide + kWide, ""},
      {"a" + kZhong, "a" + kZhong},
      {"\xB0\xA1\xA1", "\xB0\xA1\xA1"},           // B0 A1 + lone A1: no full-width space
      {"\xB0\xA1\xA1\xA1", "\xB0\xA1"},           // B0 A1 + A1 A1
      {"a\xB0\xA1 ", "a\xB0\xA1"},
      {"\xA1", "\xA1"},                           // a lone A1 is no space
      {" \xA1\xA1" "a" "\xA1\xA1\xA1", "a\xA1\xA1\xA1"},  // a A1A1 A1: the lone A1 ends the text
      {kEuro + kWide + " ", kEuro},                // the euro sign does not pair with A1
      {kWide + kEuro + "\xA1\xA1", kEuro},
      {"\xFF\xA1\xA1", "\xFF"},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(TrimSpaces(c.text), c.result) << "[" << c.text << "]";
}

TEST(BytesAndText, TextEndsAtFirstZeroByte) {
  EXPECT_EQ(core::BytesToText(std::string("ab\0cd", 5)), "ab");
  EXPECT_EQ(core::BytesToText(std::string("\0ab", 3)), "");
  EXPECT_EQ(core::BytesToText(""), "");
  EXPECT_EQ(core::BytesToText("abc"), "abc");
  EXPECT_EQ(core::TextToBytes(""), "");
  EXPECT_EQ(core::TextToBytes(kZhong), kZhong);
}

TEST(TextBetween, UsesFirstOccurrencesSearchedFromTheStart) {
  struct Case {
    std::string text, start, end, result;
  };
  const std::vector<Case> cases = {
      {"x[abc]y", "[", "]", "abc"},
      {"]x[abc]", "[", "]", ""},  // end marker before the start marker, and again after it
      {"x[]y", "[", "]", ""},     // end marker right behind the start marker
      {"x[", "[", "]", ""},       // start marker ends the text
      {"abc]", "[", "]", ""},
      {"[abc", "[", "]", ""},
      {"[a[b]", "[", "]", "a[b"},  // second start marker stays inside
      {"<<a>>", "<<", ">>", "a"},
      {"aXbXc", "X", "X", ""},  // the same marker: end overlaps the start
      {"", "[", "]", ""},
      {"ab]", "", "]", "ab"},        // an empty start marker is found at 1
      {kBar + "|x|", "|", "|", ""},  // "|" at position 3 both times
      {"|x" + kBar + "|", "|", kBar, "x"},
      {"[x" + kBar + "y|", "[", "|", "x" + kBar + "y"},
      {"<a title=\"5" + kEuro + "\" href=", "<a title=\"", "\" href=", "5" + kEuro},
  };
  for (const auto& c : cases) EXPECT_EQ(TextBetween(c.text, c.start, c.end), c.result) << c.text;
}

TEST(PercentEncodeUtf8, EncodesEveryUtf8Byte) {
  struct Case {
    std::string text, result;
  };
  const std::vector<Case> cases = {
      {"abc", "%61%62%63"},
      {kZhong, "%E4%B8%AD"},
      {"a b", "%61%20%62"},
      {"\t", "%09"},
      {"", ""},
      {kWide, "%E3%80%80"},
      {"a\xD6", ""},     // incomplete GBK sequence
      {"\xFF\xFF", ""},  // invalid GBK sequence
      {"5" + kEuro, "%35%E2%82%AC"},
  };
  for (const auto& c : cases) EXPECT_EQ(core::PercentEncodeUtf8(c.text), c.result) << c.text;
}

TEST(Utf8ToAnsiText, DecodesWholeInputUpToNul) {
  struct Case {
    std::string bytes, text;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"abc\xE4\xB8\xAD", "abc" + kZhong},  // ends in a multi-byte character
      {"\xE3\x80\x80x", kWide + "x"},
      {std::string("ab\0\xE4\xB8\xAD", 6), "ab"},
      {"a\xE4\xB8", "a??"},          // breaks off inside a character
      {"\xEF\xBB\xBFx", "?x"},       // BOM: GBK cannot hold it
      {"\xF0\x9F\x98\x80", "?"},     // outside GBK
      {"\xC0\xAF", "??"},            // overlong
      {"\xED\xA0\x80", "???"},       // encoded surrogate
      {"\xEF\xBC\x8C", "\xA3\xAC"},  // full-width comma
  };
  for (const auto& c : cases) EXPECT_EQ(core::Utf8ToAnsiText(c.bytes), c.text);
}

}  // namespace
