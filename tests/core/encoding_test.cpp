#include "core/encoding.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <string>

namespace {

TEST(Encoding, GbkAndUtf8RoundTrip) {
  const std::string gbk = "\xD6\xD0 abc \xA1\xA1";  // 中 abc full-width space
  auto utf8 = core::GbkToUtf8Strict(gbk);
  ASSERT_TRUE(utf8.has_value());
  EXPECT_EQ(*utf8, "\xE4\xB8\xAD abc \xE3\x80\x80");
  EXPECT_EQ(core::Utf8ToGbk(*utf8), gbk);
}

TEST(Encoding, InvalidGbkFailsStrictlyAndReplacesLossily) {
  EXPECT_FALSE(core::GbkToUtf8Strict("a\xD6").has_value());
  EXPECT_EQ(core::GbkToUtf8Lossy("a\xD6"), "a\xEF\xBF\xBD");
}

TEST(Encoding, Utf8ToGbkReplacesWhatGbkCannotHoldAndStopsAtNul) {
  EXPECT_EQ(core::Utf8ToGbk("\xF0\x9F\x98\x80x"), "?x");      // emoji
  EXPECT_EQ(core::Utf8ToGbk("a\xFF" "b"), "a?b");             // malformed byte
  EXPECT_EQ(core::Utf8ToGbk(std::string_view("ab\0cd", 5)), "ab");
}

}  // namespace

namespace {

// The UTF-8 bytes of one code point.
std::string Utf8Of(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

// What glibc's iconv makes of the UTF-8 input, with "?" for a character GBK cannot hold.
std::string IconvToGbk(const std::string& utf8) {
  iconv_t cd = iconv_open("GBK", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return "<no converter>";
  std::string out(utf8.size() * 2 + 8, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  std::string result;
  if (iconv(cd, &in, &inLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) result = "?";
  else result.assign(out.data(), dst - out.data());
  iconv_close(cd);
  return result;
}

TEST(Encoding, Utf8ToGbkMatchesIconvForEveryCharacter) {
  int mismatches = 0;
  for (char32_t cp = 1; cp < 0x10000; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const std::string utf8 = Utf8Of(cp);
    const std::string ours = core::Utf8ToGbk(utf8);
    const std::string theirs = IconvToGbk(utf8);
    if (ours != theirs && ++mismatches <= 10) ADD_FAILURE() << "U+" << std::hex << static_cast<uint32_t>(cp);
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(Encoding, Utf8ToGbkAsciiFastPathKeepsEveryByte) {
  // Runs of ASCII around other characters, at every alignment, and a NUL in a long run.
  std::string utf8;
  std::string gbk;
  for (int i = 0; i < 40; ++i) {
    utf8 += std::string(i, static_cast<char>('a' + i % 26)) + "\xE4\xB8\xAD";
    gbk += std::string(i, static_cast<char>('a' + i % 26)) + "\xD6\xD0";
  }
  EXPECT_EQ(core::Utf8ToGbk(utf8), gbk);
  EXPECT_EQ(core::Utf8ToGbk(utf8 + std::string("0123456789\0abcdefgh", 19)), gbk + "0123456789");
  EXPECT_EQ(core::Utf8ToGbk(std::string("\0abcdefghijklmnop", 17)), "");
  EXPECT_EQ(core::Utf8ToGbk("abcdefghijklmnop\x80q"), "abcdefghijklmnop?q");
}

TEST(Encoding, Utf8ToGbkOfSupplementaryCharactersMatchesIconvFallback) {
  EXPECT_EQ(core::Utf8ToGbk(Utf8Of(0x20000)), IconvToGbk(Utf8Of(0x20000)));
}

}  // namespace
