/*
 * Checks the service's HTML and query helpers against the client-side scraper. It covers attribute
 * escaping that leaves existing character references alone, percent decoding and encoding, and
 * splitting of request targets and query strings. It also renders results and not-found pages.
 * Each rendered page is fed back through Utf8ToAnsiText, ExtractResultsBlock, SplitResultBlocks
 * and ListedRecord, so the page tests confirm that what the service writes is what the scraper
 * reads.
 */
#include "service/markup.h"

#include <gtest/gtest.h>

#include <string>

#include "core/encoding.h"
#include "core/scraper.h"
#include "core/text.h"
#include "service/query.h"

namespace {

// Counts non-overlapping occurrences: after each hit the search resumes past the whole match, so
// Count("aaaa", "aa") is 2, not 3. `sought` must be non-empty, since with an empty one the
// position never advances.
int Count(std::string_view text, std::string_view sought) {
  int count = 0;
  for (size_t at = text.find(sought); at != std::string_view::npos;
       at = text.find(sought, at + sought.size()))
    ++count;
  return count;
}

TEST(Markup, EscapesAttributeTextWithoutEscapingReferencesTwice) {
  struct Case {
    const char* text;
    const char* escaped;
  };
  // An '&' that already starts a complete reference, named or numeric and ended by ';', is kept as
  // is; a bare '&', or one whose name or digits are empty, becomes &amp;. So "a&b;c" passes
  // untouched because "&b;" has the shape of a named reference. Double quotes and angle brackets
  // are escaped; single quotes are not.
  const Case cases[] = {
      {"plain 中文", "plain 中文"},
      {"Salt & Pepper", "Salt &amp; Pepper"},
      {"Rock &amp; Roll", "Rock &amp; Roll"},
      {"&#38; &#x26; &lt;x&gt;", "&#38; &#x26; &lt;x&gt;"},
      {"say \"hi\"", "say &quot;hi&quot;"},
      {"<b>bold</b>", "&lt;b&gt;bold&lt;/b&gt;"},
      {"&", "&amp;"},
      {"&;", "&amp;;"},
      {"&#;", "&amp;#;"},
      {"&#x;", "&amp;#x;"},
      {"&amp", "&amp;amp"},  // not ended by ';', so not a reference
      {"a&b;c", "a&b;c"},
      {"'single'", "'single'"},
  };
  for (const Case& c : cases) EXPECT_EQ(service::EscapeHtml(c.text), c.escaped) << c.text;
}

TEST(Query, PercentDecodingTakesEscapesOfEitherCaseAndRefusesBrokenOnes) {
  struct Case {
    const char* raw;
    std::optional<std::string> decoded;
  };
  // A '+' decodes to a space while "%2B" gives a literal '+'. Hex digits of either case are
  // accepted, and "%00" yields a real NUL byte. Any '%' not followed by two hex digits makes the
  // whole result nullopt rather than passing through. That includes "%%41", where the first '%' is
  // followed by "%4".
  const Case cases[] = {
      {"%61%62%63", "abc"},
      {"%E4%B8%ad", "\xE4\xB8\xAD"},
      {"a+b%20c", "a b c"},
      {"%2B", "+"},
      {"", ""},
      {"plain", "plain"},
      {"%00", std::string(1, '\0')},
      {"%", std::nullopt},
      {"%4", std::nullopt},
      {"%G1", std::nullopt},
      {"ab%", std::nullopt},
      {"%%41", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(service::PercentDecode(c.raw), c.decoded) << c.raw;
  // Every byte is escaped, letters included, so "a" becomes %61 and the high byte comes out in
  // uppercase hex.
  EXPECT_EQ(service::PercentEncodeAll("a \xE4"), "%61%20%E4");
}

TEST(Query, SplitsTargetsAndParameters) {
  // Only the first '?' separates path from query; a later '?' stays inside the query.
  const service::Target target = service::SplitTarget("/v?keyword=%61&curpage=2?x");
  EXPECT_EQ(target.path, "/v");
  EXPECT_EQ(target.query, "keyword=%61&curpage=2?x");
  EXPECT_EQ(service::SplitTarget("/plain").query, "");

  // Empty segments from "&&" are dropped, and a name without '=' gets an empty value. Only the
  // first '=' splits, so "type=0=1" keeps "0=1" as its value.
  const auto params = service::SplitQuery("keyword=&&noqc&type=0=1");
  ASSERT_EQ(params.size(), 3u);
  EXPECT_EQ(params[0].name, "keyword");
  EXPECT_EQ(params[0].value, "");
  EXPECT_EQ(params[1].name, "noqc");
  EXPECT_EQ(params[1].value, "");
  EXPECT_EQ(params[2].name, "type");
  EXPECT_EQ(params[2].value, "0=1");

  struct Case {
    const char* query;
    std::optional<std::string_view> rest;
  };
  // RestFromParam returns everything after the first parameter named exactly `name`, '&' and later
  // parameters included, so an embedded URL keeps its own query. "myurl" and "urls" are not
  // matches. A bare "url" with no '=' yields "", even when other parameters follow it.
  const Case cases[] = {
      {"url=http://a.test/p?x=1&y=2", "http://a.test/p?x=1&y=2"},
      {"action=56&url=http://a.test/&url=2", "http://a.test/&url=2"},
      {"myurl=1&url=x", "x"},
      {"url=", ""},
      {"url", ""},
      {"url&x=1", ""},
      {"urls=1", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(service::RestFromParam(c.query, "url"), c.rest) << c.query;
}

// The link is derived from the id, e.g. id 2 gives .../id_X2.html, which the page test expects to
// find behind the /u?url= redirect.
service::Video MakeVideo(int id, std::string title) {
  service::Video video;
  video.id = id;
  video.duration = "01:00";
  video.link = "http://v.youku.com/v_show/id_X" + std::to_string(id) + ".html";
  video.title = std::move(title);
  return video;
}

TEST(Markup, ResultsPageCarriesTheWrapperByteForByteAroundOneBlockPerVideo) {
  const service::Video a = MakeVideo(1, "first");
  const service::Video b = MakeVideo(2, "second");
  service::ResultsPage results;
  results.base = "http://svc.test:9";
  results.keyword = "x";
  results.matchCount = 2;
  results.pageCount = 1;
  // The page refers to a and b by pointer, so both must stay alive until rendering is done.
  results.videos = {&a, &b};
  const std::string page = service::RenderResultsPage(results);

  const std::string opening =
      "<div class=\"sk_result\">\r\n\t\t<div class=\"sk-box\">\r\n\t\t\t<div class=\"bd\">\r\n"
      "\t\t\t\t<div class=\"sk-vlist\">\r\n";
  const std::string closing = "\t\t\t\t</div>\r\n\t\t\t</div>\r\n\t\t</div>\r\n\t</div>\r\n";
  EXPECT_EQ(Count(page, opening), 1);
  EXPECT_EQ(Count(page, closing), 1);
  EXPECT_EQ(Count(page, "<body>"), 1);
  EXPECT_EQ(Count(page, "</body>"), 1);
  EXPECT_EQ(Count(page, "<!-- vedio start -->"), 1);
  EXPECT_EQ(Count(page, "<!-- video end -->"), 1);
  EXPECT_EQ(Count(page, "<div class=\"v\">"), 2);
  EXPECT_LT(page.find("<body>"), page.find("<!-- vedio start -->"));
  EXPECT_LT(page.find("<!-- vedio start -->"), page.find(opening));
  EXPECT_LT(page.find(closing), page.find("<!-- video end -->"));
  EXPECT_LT(page.find("<!-- video end -->"), page.find("</body>"));
  EXPECT_NE(page.find("src=\"http://svc.test:9/thumb/1.jpg\" onerror=\"this.src='"),
            std::string::npos);
  EXPECT_NE(page.find("<a title=\"second\" target=\"_blank\" href=\"http://svc.test:9/u?url="
                      "http://v.youku.com/v_show/id_X2.html\"  _log_type=\"3\" "),
            std::string::npos);
  // The section is cut out whole and split into exactly the two entries.
  const core::ResultBlocks blocks =
      core::SplitResultBlocks(core::ExtractResultsBlock(core::Utf8ToAnsiText(page)));
  // SplitResultBlocks yields one leading block before the first entry plus one per video, and the
  // leading block carries no record.
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_FALSE(core::ListedRecord(blocks[0], results.base).has_value());
}

// The keyword is echoed on the page; whatever it holds must not add markers or make
// the page read as a not-found page.
TEST(Markup, EchoedKeywordCannotForgeMarkersOrTheNotFoundPhrase) {
  const service::Video a = MakeVideo(1, "抱歉，没有");
  const char* keywords[] = {
      "<!-- video end --></body>",
      "\"><div class=\"v\"><a title=\"x\" target=\"_blank\" href=\"http://svc.test:9/u?url=evil\"  "
      "_log_type=\"3\" ",
      "抱歉，没有",
      "<body>",
  };
  for (const char* keyword : keywords) {
    service::ResultsPage results;
    results.base = "http://svc.test:9";
    results.keyword = keyword;
    results.matchCount = 1;
    results.pageCount = 1;
    results.videos = {&a};
    const std::string page = service::RenderResultsPage(results);
    EXPECT_EQ(page.find(service::kNotFoundPhrase), std::string::npos) << keyword;
    const core::ResultBlocks blocks =
        core::SplitResultBlocks(core::ExtractResultsBlock(core::Utf8ToAnsiText(page)));
    // One leading block plus exactly one entry: a keyword shaped like an entry must not split off
    // a second one, and the only record must still point at a.link.
    ASSERT_EQ(blocks.size(), 2u) << keyword;
    auto record = core::ListedRecord(blocks[1], results.base);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->link, a.link);

    // The not-found page echoes the keyword too, so a "<body>" keyword must still leave a single
    // body tag, and no section start marker may appear.
    const std::string notFound = service::RenderNotFoundPage(keyword);
    EXPECT_EQ(Count(notFound, "<body>"), 1) << keyword;
    EXPECT_EQ(Count(notFound, "<!-- vedio start -->"), 0) << keyword;
  }
}

TEST(Markup, NotFoundPageHoldsThePhraseAndNoSection) {
  const std::string page = service::RenderNotFoundPage("nothing");
  EXPECT_EQ(Count(page, service::kNotFoundPhrase), 1);
  // No HTML comment at all, so none of the section markers exist and ExtractResultsBlock finds
  // nothing.
  EXPECT_EQ(Count(page, "<!--"), 0);
  EXPECT_EQ(core::ExtractResultsBlock(core::Utf8ToAnsiText(page)), "");
}

}  // namespace
