/*
 * Tests the catalogue parser, which reads tab-separated lines of id, thumbnail kind, duration,
 * link and title and reports any problem as an error string that names the line. ParseCatalogue
 * works on text and LoadCatalogue on a file. A single bad line leaves the video list empty, so the
 * result is all or nothing. Title keyword matching and the UTF-8 check are tested separately. The
 * last test loads the shipped catalogue named by ZEZIZIV_CATALOGUE and checks that it holds every
 * kind of entry the tests count.
 */
#include "service/catalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/encoding.h"

namespace {

TEST(Catalogue, ParsesLinesSkippingCommentsAndBlankLinesAndAcceptingCrLf) {
  // The comment and blank lines are skipped, the CRLF ending is removed before the title is taken,
  // and the entries keep file order rather than id order (3 before 1).
  const service::Catalogue catalogue = service::ParseCatalogue(
      "# header\n"
      "\n"
      "3\tjpg\t01:02\thttp://v.youku.com/v_show/id_X1.html\tFirst | title\r\n"
      "1\tpng\t59:59\thttps://www.56.com/u1/v_a%20b.html\t中文 {braces} &amp;\n");
  ASSERT_EQ(catalogue.error, "");
  ASSERT_EQ(catalogue.videos.size(), 2u);
  EXPECT_EQ(catalogue.videos[0].id, 3);
  EXPECT_EQ(catalogue.videos[0].thumbnailKind, service::ThumbnailKind::Jpeg);
  EXPECT_EQ(catalogue.videos[0].duration, "01:02");
  EXPECT_EQ(catalogue.videos[0].link, "http://v.youku.com/v_show/id_X1.html");
  EXPECT_EQ(catalogue.videos[0].title, "First | title");
  EXPECT_EQ(catalogue.videos[1].thumbnailKind, service::ThumbnailKind::Png);
  // Titles are stored as written: pipes, braces and the literal "&amp;" are not decoded or
  // escaped.
  EXPECT_EQ(catalogue.videos[1].title, "中文 {braces} &amp;");
  // The file name is the id, a dot and the kind's extension.
  EXPECT_EQ(service::ThumbnailFileName(catalogue.videos[0]), "3.jpg");
  EXPECT_EQ(service::ThumbnailFileName(catalogue.videos[1]), "1.png");
}

TEST(Catalogue, RefusesABadLineNamingItsNumber) {
  const std::string good = "1\tjpg\t00:10\thttp://a.test/1\tok\n";
  struct Case {
    std::string line;
    std::string expected;
  };
  const Case cases[] = {
      {"2\tjpg\t00:10\thttp://a.test/2\n", "line 2: expected 5 tab-separated fields, found 4"},
      {"x\tjpg\t00:10\thttp://a.test/2\tt\n", "id must be"},
      {"0\tjpg\t00:10\thttp://a.test/2\tt\n", "id must be"},
      {"1\tjpg\t00:10\thttp://a.test/2\tt\n", "line 2: id 1 given twice"},
      {"2\tgif\t00:10\thttp://a.test/2\tt\n", "thumbnail kind"},
      {"2\tjpg\t0:10\thttp://a.test/2\tt\n", "duration"},
      {"2\tjpg\t00:60\thttp://a.test/2\tt\n", "duration"},
      {"2\tjpg\t00:10\tftp://a.test/2\tt\n", "link"},
      {"2\tjpg\t00:10\thttp:///path\tt\n", "link"},
      {"2\tjpg\t00:10\thttp://a.test/a b\tt\n", "link"},
      {"2\tjpg\t00:10\thttp://a.test/\"x\tt\n", "link"},
      {"2\tjpg\t00:10\thttp://a.test/?a=1&b=2\tt\n", "link"},
      {"2\tjpg\t00:10\thttp://a.test/a|b\tt\n", "link"},
      {"2\tjpg\t00:10\thttp://a.test/2\t\n", "empty title"},
      {"2\tjpg\t00:10\thttp://a.test/2\tbad \xFF utf-8\n", "not UTF-8"},
      {"2\tjpg\t00:10\thttp://a.test/2\tbell \x07\n", "control character"},
      {"2\tjpg\t00:10\thttp://a.test/2\t很抱歉，没有找到的视频\n", "not-found phrase"},
      {"2\tjpg\t00:10\thttp://a.test/2\t" + std::string(301, 'x') + "\n", "longer than 300"},
  };
  for (const Case& c : cases) {
    const service::Catalogue catalogue = service::ParseCatalogue(good + c.line);
    EXPECT_NE(catalogue.error.find(c.expected), std::string::npos)
        << c.line << " gave: " << catalogue.error;
    EXPECT_TRUE(catalogue.videos.empty()) << c.line;
  }
  // A missing file is reported through the error string, not by an exception.
  EXPECT_NE(service::LoadCatalogue("/nonexistent/catalogue.tsv").error.find("cannot open"),
            std::string::npos);
}

TEST(Catalogue, TitleMatchingFoldsAsciiCaseOnly) {
  struct Case {
    const char* title;
    const char* keyword;
    bool matches;
  };
  // Matching is a substring search that folds only ASCII letters, so "É" does not match "é", while
  // an ASCII "CAF" followed by the same "é" bytes does. An empty keyword matches any title, and a
  // keyword longer than the title never matches.
  const Case cases[] = {
      {"Funny Cat Compilation", "cat", true},
      {"Funny Cat Compilation", "FUNNY C", true},
      {"Funny Cat Compilation", "dog", false},
      {"萌宠日记：小猫睡懒觉", "小猫", true},
      {"萌宠日记：小猫睡懒觉", "大猫", false},
      {"Café", "CAFÉ", false},  // only ASCII letters fold
      {"Café", "CAFé", true},
      {"anything", "", true},
      {"", "a", false},
      {"abc", "abcd", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(service::TitleMatches(c.title, c.keyword), c.matches)
        << c.title << " / " << c.keyword;
}

TEST(Catalogue, Utf8Validation) {
  struct Case {
    std::string text;
    bool valid;
  };
  // Valid text may be empty or contain four-byte sequences. Invalid text includes truncated
  // sequences, overlong forms, surrogates, code points above U+10FFFF and a stray continuation
  // byte.
  const Case cases[] = {
      {"", true},
      {"plain", true},
      {"中文", true},
      {"\xF0\x9F\x98\x80", true},
      {"\xC3", false},
      {"\xC0\xAF", false},
      {"\xE0\x80\xAF", false},      // cut, overlong
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
      {"\x80", false},
      {"a\xE4\xB8", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(service::IsUtf8(c.text), c.valid) << testing::PrintToString(c.text);
}

// The shipped catalogue is what demos and the end-to-end tests run on; it must load and
// hold the kinds of entries they rely on.
TEST(Catalogue, ShippedCatalogueLoadsWithTheEntriesDemosNeed) {
  const service::Catalogue catalogue = service::LoadCatalogue(ZEZIZIV_CATALOGUE);
  ASSERT_EQ(catalogue.error, "");
  ASSERT_GE(catalogue.videos.size(), 200u);

  // gbkPipeTrail counts double-byte GBK codes whose second byte equals '|', so a byte-wise search
  // for '|' in that GBK text would land inside a character.
  int youku = 0, site56 = 0, other = 0, pipes = 0, braces = 0, entities = 0, gbkPipeTrail = 0,
      pngs = 0;
  int chinese = 0, english = 0, mixed = 0;
  std::set<std::string> titles;
  for (const service::Video& video : catalogue.videos) {
    titles.insert(video.title);
    // Links are counted by which of two host names they contain; any other host counts as other.
    if (video.link.find("youku.com") != std::string::npos) ++youku;
    else if (video.link.find("56.com") != std::string::npos) ++site56;
    else ++other;
    if (video.title.find('|') != std::string::npos) ++pipes;
    if (video.title.find('{') != std::string::npos) ++braces;
    if (video.title.find("&amp;") != std::string::npos) ++entities;
    if (video.thumbnailKind == service::ThumbnailKind::Png) ++pngs;
    const std::string gbk = core::Utf8ToGbk(video.title);
    bool ascii = true, wide = false;
    // Bytes below 0x80 stand alone, and any other byte is taken with the byte after it as one
    // code, so i skips the second byte.
    for (size_t i = 0; i < gbk.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(gbk[i]);
      if (c < 0x80) continue;
      ascii = false;
      if (i + 1 < gbk.size() && gbk[i + 1] == '|') ++gbkPipeTrail;
      wide = true;
      ++i;
    }
    bool letters = false;
    // Letters are looked for in the UTF-8 title; a title with double-byte characters and ASCII
    // letters counts as mixed, and one with no letters counts as Chinese.
    for (char c : video.title) letters = letters || std::isalpha(static_cast<unsigned char>(c));
    if (ascii) ++english;
    else if (wide && letters) ++mixed;
    else ++chinese;
  }
  // The set drops duplicates, so equal sizes mean that no two titles are identical.
  EXPECT_EQ(titles.size(), catalogue.videos.size()) << "titles repeat";
  EXPECT_GT(youku, 0);
  EXPECT_GT(site56, 0);
  EXPECT_GT(other, 0);
  EXPECT_GT(pipes, 0);
  EXPECT_GT(braces, 0);
  EXPECT_GT(entities, 0);
  EXPECT_GT(gbkPipeTrail, 0);
  EXPECT_GT(pngs, 0);
  // Counting PNGs strictly between zero and the total shows that both thumbnail kinds occur.
  EXPECT_LT(pngs, static_cast<int>(catalogue.videos.size()));
  EXPECT_GT(chinese, 0);
  EXPECT_GT(english, 0);
  EXPECT_GT(mixed, 0);
}

}  // namespace
