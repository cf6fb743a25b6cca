#include "core/scraper.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/text.h"
#include "tests/core/result_page.h"

namespace {

const std::string kBase = "http://search.test:8080";

// Titles and links with the characters that trouble a marker search. The GBK characters
// 纜, 纚 and 纝 end in the bytes of "|", "{" and "}".
const std::string kTitleZh =
    "\xD6\xD0\xCE\xC4 &amp; &quot;\xB1\xEA\xCC\xE2&quot;";  // 中文 &amp; &quot;标题&quot;
// clang-format off
const std::string kTitleBar = "\xC0\x7C" "A|B";                                    // 纜A|B
// clang-format on
const std::string kTitleBraces = "{Best} \xC0\x7B\xC0\x7D";  // {Best} 纚纝
const std::string kLinkEscaped = "http%3A%2F%2Fv.youku.com%2Fv_show%2Fid_X1.html";

struct Expected {
  std::string thumbnail, link, title;
};

TEST(Scraper, RealisticPageFieldByField) {
  std::vector<std::string> entries = {
      testpage::Entry("http://img.test/1.jpg", kLinkEscaped, kTitleZh, kBase),
      testpage::Entry("http://img.test/2.jpg", "http://v.56.com/v_2.html", kTitleBar, kBase),
      testpage::Entry("http://img.test/3.jpg?a=1&amp;b=2", "http%3A%2F%2Fx.test%2F3", kTitleBraces,
                      kBase),
      // Only a title: no image, and the link is not closed by its _log_type attribute.
      "<p>" + testpage::Anchor("Only title", kBase) + "x\">Only title</a></p>",
      // An anchor without a title attribute.
      "<img src=\"http://img.test/5.jpg\" onerror=\"this.src='n.jpg'\" /><a href=\"#\" "
      "target=\"_blank\" href=\"" +
          kBase + "/u?url=http%3A%2F%2Fv.test%2F5\"  _log_type=\"3\" >five</a>",
      // A thumbnail address holding "|" shifts the fields behind it.
      testpage::Entry("http://img.test/6|x.jpg", "link6", "title6", kBase),
      // Nothing of a record.
      "<span>advertisement</span>\r\n",
  };
  const std::string page = testpage::Page(entries);

  const std::string section = core::ExtractResultsBlock(page);
  ASSERT_FALSE(section.empty());
  EXPECT_EQ(section.find(testpage::kWrapperOpening), std::string::npos);
  EXPECT_EQ(section.find(testpage::kWrapperClosing), std::string::npos);
  EXPECT_EQ(section.substr(0, 6),
            "\n\t\t\t\t\t");  // the line feed behind the wrapper opening stays

  const core::ResultBlocks blocks = core::SplitResultBlocks(section);
  ASSERT_EQ(blocks.size(), entries.size() + 1);
  EXPECT_EQ(blocks[0], "\n\t\t\t\t\t");
  EXPECT_EQ(core::ExtractRecordText(blocks[0], kBase), "{||}");
  EXPECT_EQ(core::ExtractRecordText(blocks[4], kBase), "{||Only title}");
  // clang-format off
  EXPECT_EQ(core::ExtractRecordText(blocks[2], kBase),
            "{http://img.test/2.jpg|http://v.56.com/v_2.html|" + kTitleBar + "}");

  const std::vector<std::optional<Expected>> expected = {
      std::nullopt,
      Expected{"http://img.test/1.jpg", kLinkEscaped, kTitleZh},
      Expected{"http://img.test/2.jpg", "http://v.56.com/v_2.html", "\xC0\x7C" "A"},  // cut at the real "|"
      Expected{"http://img.test/3.jpg?a=1&amp;b=2", "http%3A%2F%2Fx.test%2F3", "Best \xC0\x7B\xC0\x7D"},
      Expected{"", "", "Only title"},
      Expected{"http://img.test/5.jpg", "http%3A%2F%2Fv.test%2F5", ""},
      Expected{"http://img.test/6", "x.jpg", "link6"},
      std::nullopt,
  };
  // clang-format on
  for (size_t i = 0; i < blocks.size(); ++i) {
    SCOPED_TRACE("block " + std::to_string(i + 1));
    std::optional<core::VideoRecord> record = core::ListedRecord(blocks[i], kBase);
    ASSERT_EQ(record.has_value(), expected[i].has_value());
    if (!record) continue;
    EXPECT_FALSE(record->isEmpty);
    EXPECT_EQ(record->thumbnail, expected[i]->thumbnail);
    EXPECT_EQ(record->link, expected[i]->link);
    EXPECT_EQ(record->title, expected[i]->title);
  }
}

TEST(Scraper, RedirectPrefixFollowsTheServiceBase) {
  const std::string block = testpage::Entry("t.jpg", "L", "T", "http://other.test");
  EXPECT_EQ(core::ExtractRecordText(block, "http://other.test"), "{t.jpg|L|T}");
  EXPECT_EQ(core::ExtractRecordText(block, kBase), "{t.jpg||}");
}

TEST(Scraper, PagesOfAnotherShapeGiveNoSection) {
  const std::string good = testpage::Page({testpage::Entry("t", "l", "x", kBase)});
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string page = good;
    page.replace(page.find(from), from.size(), to);
    return page;
  };
  struct Case {
    std::string name, page;
  };
  const std::vector<Case> cases = {
      {"body tag with attributes", replaced("<body>", "<body class=\"s\">")},
      {"no body end", replaced("</body>", "</bdy>")},
      {"no section start", replaced("<!-- vedio start -->", "<!-- video start -->")},
      {"section end before start",
       "<body><!-- video end --><!-- vedio start -->x<!-- video end --></body>"},
      {"section outside the body", "<!-- vedio start -->x<!-- video end --><body></body>"},
      {"empty page", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(core::ExtractResultsBlock(c.page), "") << c.name;
  EXPECT_NE(core::ExtractResultsBlock(good), "");
}

TEST(Scraper, WrapperOpeningIsRemovedTwiceOverAndClosingOnce) {
  const std::string& open = testpage::kWrapperOpening;
  const std::string& close = testpage::kWrapperClosing;
  // Removing the inner opening joins its halves into a second one; the second pass takes it.
  const std::string nested = open.substr(0, 40) + open + open.substr(40);
  const std::string page = "<body><!-- vedio start -->A" + nested + "B" + close + "C" +
                           close.substr(0, 20) + "<!-- video end --></body>";
  EXPECT_EQ(core::ExtractResultsBlock(page), "ABC" + close.substr(0, 20));
  // Three nested levels need a third pass, which the rule does not make.
  const std::string deeper = open.substr(0, 30) + nested + open.substr(30);
  EXPECT_EQ(core::ExtractResultsBlock("<body><!-- vedio start -->" + deeper +
                                      "<!-- video end --></body>"),
            open);
}

TEST(Scraper, ExtractResultsBlockFollowsTheReplaceRules) {
  // Sections stitched from pieces of the wrapper texts, a lone first byte of a GBK
  // character (which takes the next byte with it) and plain markup: the result must be
  // what the text rules give step by step.
  const std::string& open = testpage::kWrapperOpening;
  const std::string& close = testpage::kWrapperClosing;
  const std::vector<std::string> pieces = {open,
                                           open.substr(0, 40),
                                           open.substr(40),
                                           open.substr(0, 1),
                                           open.substr(1),
                                           open.substr(0, open.size() - 1),
                                           open.substr(open.size() - 1),
                                           close,
                                           close.substr(0, 20),
                                           close.substr(20),
                                           "\xC0<",
                                           "\xC0",
                                           "\n",
                                           "<div class=\"v\">",
                                           "x",
                                           "\x80",
                                           "\xFF",
                                           open + open};
  unsigned seed = 7;
  for (int round = 0; round < 20000; ++round) {
    std::string section;
    for (int n = static_cast<int>(seed % 12); n >= 0; --n) {
      seed = seed * 1103515245u + 12345u;
      section += pieces[(seed >> 16) % pieces.size()];
    }
    seed = seed * 1103515245u + 12345u;
    const std::string page = "<body><!-- vedio start -->" + section + "<!-- video end --></body>";
    const std::string between = core::TextBetween(core::TextBetween(page, "<body>", "</body>"),
                                                  "<!-- vedio start -->", "<!-- video end -->");
    const std::string expected = core::ReplaceAll(
        core::ReplaceAll(core::ReplaceAll(between, open, ""), open, ""), close, "");
    ASSERT_EQ(core::ExtractResultsBlock(page), expected) << "round " << round;
  }
}

// "€" is the single byte 0x80 in GBK and begins no pair: a title ending in it keeps the
// quote behind it, so the entry keeps its title and link and is found again by its title.
TEST(Scraper, EuroSignAndFFStandAlone) {
  const std::string euroTitle = "Price 5\x80";
  const std::string euroLink = "http%3A%2F%2Fv.test%2F5\x80";
  // clang-format off
  const std::string page = testpage::Page({
      testpage::Entry("http://img.test/a.jpg", "a", "first", kBase),
      testpage::Entry("http://img.test/\xFF.jpg", euroLink, euroTitle, kBase),
      testpage::Entry("http://img.test/c.jpg", "c", "\x80\xFF" "after", kBase),
  });
  // clang-format on
  const core::ResultBlocks blocks = core::SplitResultBlocks(core::ExtractResultsBlock(page));
  ASSERT_EQ(blocks.size(), 4u);
  const std::optional<core::VideoRecord> euro = core::ListedRecord(blocks[2], kBase);
  ASSERT_TRUE(euro.has_value());
  EXPECT_EQ(euro->thumbnail, "http://img.test/\xFF.jpg");
  EXPECT_EQ(euro->link, euroLink);
  EXPECT_EQ(euro->title, euroTitle);
  const std::optional<core::VideoRecord> after = core::ListedRecord(blocks[3], kBase);
  ASSERT_TRUE(after.has_value());
  // clang-format off
  EXPECT_EQ(after->title, "\x80\xFF" "after");
  // clang-format on
  EXPECT_EQ(core::FirstRecordContaining(blocks, euroTitle, kBase),
            "{http://img.test/\xFF.jpg|" + euroLink + "|" + euroTitle + "}");
}

TEST(Scraper, FirstRecordContainingTheTitle) {
  const std::string longTitle(300, 'L');  // past the vector search's length
  // clang-format off
  const core::ResultBlocks blocks = core::SplitResultBlocks(
      "\n" + std::string("<div class=\"v\">") + testpage::Entry("t1", "http://v.test/Twin-sub", "Twin early", kBase) +
      "<div class=\"v\">" + testpage::Entry("t2", "l2", "Twin", kBase) +
      "<div class=\"v\">" + testpage::Entry("t3", "l3", "Twin", kBase) +
      "<div class=\"v\">" + testpage::Entry("t4", "l4", "{Brace}", kBase) +
      "<div class=\"v\">" + testpage::Entry("t5", "l5", "\xC0" "|x", kBase) +
      "<div class=\"v\">" + testpage::Entry("t6", "l6", longTitle, kBase));
  // clang-format on
  ASSERT_EQ(blocks.size(), 7u);
  struct Case {
    std::string title, record;
  };
  const std::vector<Case> cases = {
      {"", "{||}"},  // no selection: the first block
      {"Twin early", "{t1|http://v.test/Twin-sub|Twin early}"},
      {"Twin-sub", "{t1|http://v.test/Twin-sub|Twin early}"},  // inside an earlier link
      {"Twin", "{t1|http://v.test/Twin-sub|Twin early}"},
      {"l3|Twin", "{t3|l3|Twin}"},
      {"Brace", "{t4|l4|{Brace}}"},
      {"|x", ""},  // only at a second byte
      {longTitle, "{t6|l6|" + longTitle + "}"},
      {longTitle + "L", ""},
      {"nowhere", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(core::FirstRecordContaining(blocks, c.title, kBase), c.record) << c.title;
  EXPECT_EQ(core::FirstRecordContaining({}, "", kBase), "");
}

TEST(Scraper, SplitResultBlocksEdges) {
  using Blocks = core::ResultBlocks;
  EXPECT_EQ(core::SplitResultBlocks(""), Blocks{});
  EXPECT_EQ(core::SplitResultBlocks("no marker"), Blocks{"no marker"});
  EXPECT_EQ(core::SplitResultBlocks("<div class=\"v\">a<div class=\"v\">"), (Blocks{"", "a"}));
  EXPECT_EQ(core::SplitResultBlocks("x<div class=\"v\">a<div class=\"v\">b"),
            (Blocks{"x", "a", "b"}));
}

TEST(Scraper, EachRecordPartIsFoundIndependently) {
  // The redirect prefix first occurs before "<a title=": no title, but the link is found.
  const std::string block = "src=\"t\" onerror=\"this.src='x'\" target=\"_blank\" href=\"" + kBase +
                            "/u?url=L\"  _log_type=\"3\" <a title=\"T\">";
  EXPECT_EQ(core::ExtractRecordText(block, kBase), "{t|L|}");
  const auto record = core::ListedRecord(block, kBase);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->title, "");
  EXPECT_EQ(record->link, "L");
}

TEST(Scraper, ListingTrimsTheBlockFirst) {
  // clang-format off
  // The link end marker ends with a space; trimming the block takes it away.
  const std::string block = "\xA1\xA1 src=\"t\" onerror=\"this.src='x'\" target=\"_blank\" href=\"" + kBase +
                            "/u?url=L\"  _log_type=\"3\" ";
  // clang-format on
  EXPECT_EQ(core::ExtractRecordText(block, kBase), "{t|L|}");
  const auto record = core::ListedRecord(block, kBase);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->thumbnail, "t");
  EXPECT_EQ(record->link, "");
  EXPECT_FALSE(core::ListedRecord(" \xA1\xA1 ", kBase).has_value());
  EXPECT_FALSE(core::ListedRecord("", kBase).has_value());
}

TEST(ParseRecordText, FieldRules) {
  struct Case {
    std::string text;
    bool isEmpty;
    Expected fields;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"", true, {"", "", ""}},
      {"{||}", false, {"", "", ""}},
      {"{}", true, {"", "", ""}},
      {"{a|b|c}", false, {"a", "b", "c"}},
      {"{a|b|}", false, {"a", "b", ""}},
      {"{a|b|c|d}", false, {"a", "b", "c"}},
      {"{|b|c}", false, {"", "b", "c"}},
      {"{a|b|{x}y}", false, {"a", "b", "xy"}},
      {"{a|b|\xC0\x7C\xC0\x7B\xC0\x7D}", false, {"a", "b", "\xC0\x7C\xC0\x7B\xC0\x7D"}},
      {"{||" "\xD6\xD0" "}", false, {"", "", "\xD6\xD0"}},
      {"{\xB0}|a}", false, {"\xB0}", "a", ""}},  // "}" as a second byte stays
      {"{|}", false, {"", "", ""}},
      {"{a\xB0", false, {"a\xB0", "", ""}},      // a lone first byte at the end
      {"{a\x80|b\xFF|c\x80}", false, {"a\x80", "b\xFF", "c\x80"}},  // 0x80 and 0xFF begin no pair
      {"{\x81\x80|a}", false, {"\x81\x80", "a", ""}},
  };
  // clang-format on
  for (const auto& c : cases) {
    core::VideoRecord record = core::ParseRecordText(c.text);
    EXPECT_EQ(record.isEmpty, c.isEmpty) << c.text;
    EXPECT_EQ(record.thumbnail, c.fields.thumbnail) << c.text;
    EXPECT_EQ(record.link, c.fields.link) << c.text;
    EXPECT_EQ(record.title, c.fields.title) << c.text;
  }
}

}  // namespace
