#include "core/byte_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using core::ScanLevel;

// Runs a check at every scan level the processor has, so the vector loops and their
// tails are all compared with plain string searches.
template <typename Check>
void AtEveryLevel(Check check) {
  for (ScanLevel level : {ScanLevel::Scalar, ScanLevel::Sse2, ScanLevel::Avx2, ScanLevel::Avx512}) {
    if (core::LimitScanLevel(level) != level) continue;
    SCOPED_TRACE("scan level " + std::to_string(static_cast<int>(level)));
    check();
  }
  core::LimitScanLevel(ScanLevel::Avx512);
}

// Haystacks of HTML-like bytes with the needle planted at chosen places, short and long.
std::string Haystack(size_t size, unsigned seed) {
  const std::string_view alphabet = "<div class=\"v\">\r\n\t </a>_-|{}\xB1\xA7\xD6\xD0xyzABC";
  std::string s(size, ' ');
  for (size_t i = 0; i < size; ++i) {
    seed = seed * 1103515245u + 12345u;
    s[i] = alphabet[(seed >> 16) % alphabet.size()];
  }
  return s;
}

TEST(ByteScan, FindBytesAgreesWithPlainSearch) {
  const std::vector<std::string> needles = {
      "<!", "</body>", "<!-- video end -->",
      "\xB1\xA7\xC7\xB8\xA3\xAC\xC3\xBB\xD3\xD0\xD5\xD2\xB5\xBD",
      "\t\t\t\t</div>\r\n\t\t\t</div>\r\n\t\t</div>\r\n\t</div>\r", "<div class=\"v\">", "vv",
      std::string(100, 'Q'),
      // Past the vector search's length: the border table's path.
      std::string(200, 'Q'), std::string(150, 'v') + "<div class=\"v\">" + std::string(150, 'v')};
  AtEveryLevel([&] {
    int mismatches = 0;
    for (const std::string& needle : needles) {
      const core::BytePattern pattern(needle);
      for (size_t size : {0, 1, 2, 17, 63, 64, 65, 127, 128, 129, 200, 300, 1000}) {
        std::string hay = Haystack(size, static_cast<unsigned>(size * 7 + needle.size()));
        // Not present, then planted at the start, near each vector edge and at the end.
        std::vector<size_t> places = {std::string::npos, 0, 1, 31, 32, 62, 63, 64, 65, 127, 128};
        if (size >= needle.size()) places.push_back(size - needle.size());
        for (size_t place : places) {
          std::string h = hay;
          if (place != std::string::npos) {
            if (place + needle.size() > h.size()) continue;
            h.replace(place, needle.size(), needle);
          }
          const char* hit = core::FindBytes(h.data(), h.size(), pattern);
          size_t got = hit == nullptr ? std::string::npos : static_cast<size_t>(hit - h.data());
          if (got != std::string_view(h).find(needle) && ++mismatches <= 5)
            ADD_FAILURE() << "needle of " << needle.size() << " bytes, haystack of " << size
                          << ", planted at " << place;
        }
      }
    }
    EXPECT_EQ(mismatches, 0);
  });
}

TEST(ByteScan, FindAnyByteAndCopyAsciiRunAtEveryLength) {
  AtEveryLevel([] {
    for (size_t size = 0; size <= 200; ++size) {
      for (size_t stopAt : {size_t{0}, size / 2, size > 0 ? size - 1 : 0, size}) {
        std::string text(size, 'a');
        if (stopAt < size) text[stopAt] = '|';
        const char* hit = core::FindAnyByte(text.data(), text.size(), '{', '}', '|');
        EXPECT_EQ(hit == nullptr ? size : static_cast<size_t>(hit - text.data()), stopAt) << size;

        for (char stop : {'\0', '\x80', '\xFF'}) {
          std::string source(size, 'b');
          if (stopAt < size) source[stopAt] = stop;
          std::string target(size + 1, '#');
          size_t run =
              core::CopyAsciiRun(reinterpret_cast<unsigned char*>(target.data()),
                                 reinterpret_cast<const unsigned char*>(source.data()), size);
          EXPECT_EQ(run, stopAt) << size;
          EXPECT_EQ(target.substr(0, run), source.substr(0, run));
          EXPECT_EQ(target.substr(run), std::string(size + 1 - run, '#')) << "wrote past the run";
        }
      }
    }
  });
}

TEST(ByteScan, PatternPrefersRareBytes) {
  constexpr core::BytePattern body("</body>");
  static_assert(body.first() != body.second());
  EXPECT_EQ(std::string(1, body.bytes()[body.first()]) + body.bytes()[body.second()], "by");
  constexpr core::BytePattern comment("<!-- video end -->");
  EXPECT_EQ(comment.bytes()[comment.first()], '!');
}

// The compiler judges a constant pattern whole; at run time only the first and last bytes
// of a long needle are judged, so preparing a title of any length costs the same.
TEST(ByteScan, PatternMadeAtRunTimeJudgesOnlyTheEnds) {
  static constexpr std::string_view kNeedle =
      "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaZaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
  constexpr core::BytePattern byCompiler(kNeedle);
  static_assert(byCompiler.first() == 30);
  const std::string_view atRunTime = kNeedle;  // not a constant expression any more
  const core::BytePattern byProgram(atRunTime);
  EXPECT_NE(byProgram.first(), 30u) << "the middle of a long needle was judged at run time";
  EXPECT_TRUE(byProgram.first() < 8 || byProgram.first() >= kNeedle.size() - 8)
      << byProgram.first();
  EXPECT_TRUE(byProgram.second() < 8 || byProgram.second() >= kNeedle.size() - 8)
      << byProgram.second();
  // A short needle is judged whole either way.
  const core::BytePattern shortOne(std::string_view("aaaaZaa"));
  EXPECT_EQ(shortOne.first(), 4u);
}

}  // namespace
