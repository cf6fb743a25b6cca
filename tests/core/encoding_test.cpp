#include "core/encoding.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <random>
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
  EXPECT_EQ(core::Utf8ToGbk("\xF0\x9F\x98\x80x"), "?x");  // emoji
  // clang-format off
  EXPECT_EQ(core::Utf8ToGbk("a\xFF" "b"), "a?b");             // malformed byte
  // clang-format on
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
    if (ours != theirs && ++mismatches <= 10)
      ADD_FAILURE() << "U+" << std::hex << static_cast<uint32_t>(cp);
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

// What glibc's iconv makes of GBK bytes. With `lossy`, an invalid or incomplete sequence
// gives U+FFFD and iconv goes on one byte further; without it, there is no value.
std::optional<std::string> IconvFromGbk(std::string_view gbk, bool lossy) {
  iconv_t cd = iconv_open("UTF-8", "GBK");
  if (cd == reinterpret_cast<iconv_t>(-1)) return "<no converter>";
  std::string result;
  char* in = const_cast<char*>(gbk.data());
  size_t inLeft = gbk.size();
  bool failed = false;
  while (inLeft > 0) {
    char out[64];
    char* dst = out;
    size_t dstLeft = sizeof out;
    const size_t done = iconv(cd, &in, &inLeft, &dst, &dstLeft);
    result.append(out, size_t(dst - out));
    if (done != static_cast<size_t>(-1) || errno == E2BIG) continue;
    if (!lossy) {
      failed = true;
      break;
    }
    result += "\xEF\xBF\xBD";
    ++in;
    --inLeft;
  }
  iconv_close(cd);
  if (failed) return std::nullopt;
  return result;
}

// The conversion tables are made from iconv when the program is built; every character they
// hold, and every sequence they refuse, must stay what iconv says.
TEST(Encoding, GbkToUtf8MatchesIconvForEveryByteAndPair) {
  int mismatches = 0;
  auto check = [&](const std::string& gbk) {
    if (core::GbkToUtf8Strict(gbk) == IconvFromGbk(gbk, false)) return;
    if (++mismatches > 10) return;
    std::string hex;
    for (unsigned char b : gbk) hex += " " + std::to_string(b);
    ADD_FAILURE() << "bytes" << hex;
  };
  for (int first = 0; first < 0x100; ++first) {
    check(std::string(1, char(first)));
    if (first < 0x81 || first > 0xFE) continue;
    for (int second = 0; second < 0x100; ++second) check({char(first), char(second)});
  }
  EXPECT_EQ(mismatches, 0);
}

// Broken text as drawing and typing meet it: lead bytes without their second byte, second
// bytes on their own, the euro sign and 0xFF, anywhere in a text.
TEST(Encoding, GbkToUtf8LossyMatchesIconvOverMixedBytes) {
  const char pool[] = {'a',    '&',    '|',    '\0',   '\x80', '\x81', '\xA1',
                       '\xD6', '\xD0', '\xFE', '\xFF', '\x40', '\x7F'};
  std::mt19937 random(14);
  for (int round = 0; round < 3000; ++round) {
    std::string gbk(random() % 12, ' ');
    for (char& c : gbk) c = pool[random() % sizeof pool];
    ASSERT_EQ(core::GbkToUtf8Lossy(gbk), *IconvFromGbk(gbk, true)) << "round " << round;
    ASSERT_EQ(core::GbkToUtf8Strict(gbk), IconvFromGbk(gbk, false)) << "round " << round;
  }
}

}  // namespace
