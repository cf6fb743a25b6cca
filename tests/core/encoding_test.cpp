#include "core/encoding.h"

#include <gtest/gtest.h>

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
