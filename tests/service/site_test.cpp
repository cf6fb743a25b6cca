#include "service/site.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/encoding.h"
#include "core/scraper.h"
#include "core/text.h"
#include "service/markup.h"
#include "service/query.h"
#include "service/thumbnail.h"

namespace {

constexpr std::string_view kBase = "http://svc.test:8080";

// What the program lists for a video: the page escapes the title, the record's braces
// all vanish and a "|" in the title ends it. UTF-8 never hides '|' or a brace inside a
// character, so working on the UTF-8 title and converting at the end matches the
// program's character-stepped work on GBK.
std::string ListedTitle(const std::string& title) {
  // Example: "a & {b}|c" escapes to "a &amp; {b}|c", loses its braces to become "a &amp; b|c", and
  // is cut before the '|' to "a &amp; b"; with no '|', find gives npos and substr keeps the whole
  // text.
  std::string text;
  for (char c : service::EscapeHtml(title))
    if (c != '{' && c != '}') text += c;
  return core::Utf8ToGbk(text.substr(0, text.find('|')));
}

std::string Describe(const core::VideoRecord& record) {
  return "{" + record.thumbnail + "|" + record.link + "|" + record.title + "}";
}

std::string Expected(const service::Video& video) {
  // Built in the same shape as Describe, so a listed record and a catalogue entry compare as plain
  // strings; the thumbnail address is the one the thumbnail test fetches.
  return "{" + std::string(kBase) + "/thumb/" + service::ThumbnailFileName(video) + "|" +
         video.link + "|" + ListedTitle(video.title) + "}";
}

struct Listing {
  bool notFound = false;
  size_t blockMarkers = 0;
  std::vector<std::string> records;
};

// Reads a page the way the program does: decode, not-found test, cut, split, list.
Listing Read(const service::Reply& reply) {
  Listing listing;
  const std::string page = core::Utf8ToAnsiText(reply.body);
  // A match counts only at a position above zero; the phrase is converted to GBK because the page
  // text is.
  listing.notFound =
      core::FindText(page, core::Utf8ToGbk(std::string(service::kNotFoundPhrase))) > 0;
  const std::string section = core::ExtractResultsBlock(page);
  const core::ResultBlocks blocks = core::SplitResultBlocks(section);
  // Splitting yields one more piece than there are block markers, so the marker count is the piece
  // count less one, and an empty split means no markers.
  listing.blockMarkers = blocks.empty() ? 0 : blocks.size() - 1;
  for (const std::string& block : blocks)
    if (auto record = core::ListedRecord(block, kBase))
      listing.records.push_back(Describe(*record));
  return listing;
}

std::string PageTarget(std::string_view keyword, int page) {
  // The values of type, ext and noqc do not change the result, as the form test shows; only
  // curpage picks the page.
  return "/v?keyword=" + service::PercentEncodeAll(keyword) +
         "&type=0&ext=2&noqc=&curpage=" + std::to_string(page);
}

class SiteTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    service::Catalogue catalogue = service::LoadCatalogue(ZEZIZIV_CATALOGUE);
    ASSERT_EQ(catalogue.error, "");
    // One Site serves every test in the suite and is reached only through a const reference, so
    // Get works on a const object; it is deleted in TearDownTestSuite.
    site_ = new service::Site(std::move(catalogue.videos), std::string(kBase));
  }
  static void TearDownTestSuite() {
    delete site_;
    site_ = nullptr;
  }
  static const service::Site& Site() { return *site_; }

  static std::vector<std::string> ExpectedFor(std::string_view keyword) {
    std::vector<std::string> expected;
    // The expected list keeps catalogue order, so the comparisons also check that pages list
    // entries in that order.
    for (const service::Video& video : Site().Videos())
      if (service::TitleMatches(video.title, keyword)) expected.push_back(Expected(video));
    return expected;
  }

 private:
  static inline service::Site* site_ = nullptr;
};

TEST_F(SiteTest, PagesListExactlyTheMatchingEntriesInOrderTwentyAPage) {
  const char* keywords[] = {"", "cat", "CAT", "旅行", "&", "|", "{", "東", "Funny", "小猫"};
  for (const char* keyword : keywords) {
    SCOPED_TRACE(std::string("keyword ") + keyword);
    const std::vector<std::string> expected = ExpectedFor(keyword);
    ASSERT_FALSE(expected.empty());

    // A request without curpage must list the same records as page 1.
    const Listing first = Read(Site().Get("/v?keyword=" + service::PercentEncodeAll(keyword)));
    EXPECT_FALSE(first.notFound);
    EXPECT_EQ(first.records.size(), std::min<size_t>(expected.size(), service::kResultsPerPage));

    std::vector<std::string> listed;
    // Ceiling division: at twenty a page, 45 matches give (45 + 19) / 20 = 3 pages holding 20, 20
    // and 5 entries.
    const int pages = static_cast<int>((expected.size() + service::kResultsPerPage - 1) /
                                       service::kResultsPerPage);
    for (int page = 1; page <= pages; ++page) {
      const Listing listing = Read(Site().Get(PageTarget(keyword, page)));
      // Every block marker on the page must yield a parsed record.
      EXPECT_EQ(listing.blockMarkers, listing.records.size()) << "page " << page;
      EXPECT_EQ(listing.records.size(),
                page < pages ? service::kResultsPerPage : expected.size() - listed.size());
      if (page == 1) {
        EXPECT_EQ(listing.records, first.records);
      }
      listed.insert(listed.end(), listing.records.begin(), listing.records.end());
    }
    EXPECT_EQ(listed, expected);

    // Past the last page, and before the first, a section without entries, also where the
    // first entry's position would not fit in an int.
    for (int page : {pages + 1, pages + 100, 0, -1, INT32_MIN, 107374184, INT32_MAX}) {
      const Listing beyond = Read(Site().Get(PageTarget(keyword, page)));
      EXPECT_FALSE(beyond.notFound) << page;
      EXPECT_EQ(beyond.blockMarkers, 0u) << page;
      EXPECT_TRUE(beyond.records.empty()) << page;
    }
  }
}

// The titles that show the program's documented quirks, spelled out.
TEST_F(SiteTest, OddTitlesComeThroughAsTheProgramDocuments) {
  struct Case {
    const char* title;
    const char* listed;
  };
  // These cases show that an entity already in a title, such as &amp; or &#38;, is listed
  // unchanged, while a bare & or a quote is escaped, braces are dropped and text from the first
  // '|' on is cut off.
  const Case cases[] = {
      {"旅行日记 | 第一站：大理", "旅行日记 "},
      {"猫咪 | Cat | 合集", "猫咪 "},
      {"{直播回放} 周末音乐会", "直播回放 周末音乐会"},
      {"Code {snippets} for beginners", "Code snippets for beginners"},
      {"Rock &amp; Roll 吉他教学", "Rock &amp; Roll 吉他教学"},
      {"Q&amp;A 问答特辑 &#38; 幕后花絮", "Q&amp;A 问答特辑 &#38; 幕后花絮"},
      {"&lt;Top 10&gt; 旅行目的地", "&lt;Top 10&gt; 旅行目的地"},
      {"Salt & Pepper 料理教室", "Salt &amp; Pepper 料理教室"},
      {"\"Hello World\" 编程第一课", "&quot;Hello World&quot; 编程第一课"},
      // GBK puts '|' or a brace as the second byte of these characters; they stay whole.
      {"東京街頭散步 Vlog", "東京街頭散步 Vlog"},
      {"質量檢測實驗室", "質量檢測實驗室"},
      {"獅子舞表演 新春特輯", "獅子舞表演 新春特輯"},
  };
  for (const Case& c : cases) {
    const service::Video* video = nullptr;
    for (const service::Video& candidate : Site().Videos())
      if (candidate.title == c.title) video = &candidate;
    ASSERT_NE(video, nullptr) << "the catalogue lacks " << c.title;
    // Search for the whole title; the first entry listed is this video.
    const Listing listing = Read(Site().Get("/v?keyword=" + service::PercentEncodeAll(c.title)));
    ASSERT_FALSE(listing.records.empty()) << c.title;
    // The expected title is written in UTF-8 and converted, because Read leaves the page text in
    // GBK.
    const std::string gbkTitle = core::Utf8ToGbk(c.listed);
    EXPECT_EQ(listing.records[0], "{" + std::string(kBase) + "/thumb/" +
                                      service::ThumbnailFileName(*video) + "|" + video->link + "|" +
                                      gbkTitle + "}")
        << c.title;
  }
}

TEST_F(SiteTest, KeywordWithoutMatchGivesTheNotFoundPageOnEveryPage) {
  for (const std::string& target :
       {std::string("/v?keyword=") + service::PercentEncodeAll("没有这个视频"),
        PageTarget("zzzz-no-such", 1), PageTarget("zzzz-no-such", 3)}) {
    const service::Reply reply = Site().Get(target);
    // A search with no match still answers 200 with HTML, on page 1 and on later pages alike.
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.contentType, "text/html; charset=utf-8");
    const Listing listing = Read(reply);
    EXPECT_TRUE(listing.notFound) << target;
    // Here there is no results section at all, unlike the empty section given past the last page.
    EXPECT_EQ(core::ExtractResultsBlock(core::Utf8ToAnsiText(reply.body)), "") << target;
  }
}

TEST_F(SiteTest, MalformedQueriesGetAClearBadRequest) {
  struct Case {
    std::string target;
    const char* says;
  };
  // Each case names a fragment the refusal must contain; curpage must be a whole number that also
  // fits, as the twenty-digit value shows, and any parameter given twice is refused.
  const Case cases[] = {
      {"/v", "missing the keyword"},
      {"/v?type=0&curpage=1", "missing the keyword"},
      {"/v?keyword=%E4%B8%G1", "broken percent escape"},
      {"/v?keyword=abc%", "broken percent escape"},
      {"/v?keyword=a&keyword=b", "more than once"},
      {"/v?keyword=" + std::string(service::kMaxKeywordBytes + 1, 'a'), "longer than 1024 bytes"},
      {"/v?keyword=" + service::PercentEncodeAll(std::string(service::kMaxKeywordBytes + 1, 'a')),
       "longer than"},
      {"/v?keyword=%FF%FE", "not UTF-8"},
      {"/v?keyword=a%00b", "control character"},
      {"/v?keyword=a&curpage=", "whole number"},
      {"/v?keyword=a&curpage=two", "whole number"},
      {"/v?keyword=a&curpage=1.5", "whole number"},
      {"/v?keyword=a&curpage=99999999999999999999", "whole number"},
      {"/v?keyword=a&curpage=1&curpage=2", "more than once"},
      {"/u", "missing the url"},
      {"/u?url=javascript:alert(1)", "http or https"},
      {"/u?url=http://", "http or https"},
      {"/u?url=http%3A%2F%2Fa.test%2", "broken percent escape"},
      {"/u?url=http%3A%2F%2Fa.test%0D%0ASet-Cookie:x", "visible ASCII"},
      {"/vcurl.php?url=http://a.test/", "action"},
      {"/parse.php?format=", "kw"},
      {"/parse.php?kw=%zz", "broken percent escape"},
  };
  for (const Case& c : cases) {
    const service::Reply reply = Site().Get(c.target);
    EXPECT_EQ(reply.status, 400) << c.target;
    EXPECT_EQ(reply.contentType, "text/plain; charset=utf-8") << c.target;
    // rfind from position 0 can only match at the start, so this checks that the body begins with
    // the prefix.
    EXPECT_EQ(reply.body.rfind("400 Bad Request: ", 0), 0u) << c.target;
    EXPECT_NE(reply.body.find(c.says), std::string::npos) << c.target << " said " << reply.body;
    EXPECT_EQ(reply.location, "") << c.target;
  }
  // A keyword of exactly the longest size is still searched.
  EXPECT_EQ(Site().Get("/v?keyword=" + std::string(service::kMaxKeywordBytes, 'a')).status, 200);
}

TEST_F(SiteTest, KeywordsArriveEncodedOrAsABrowserFormSendsThem) {
  // Unknown parameters and the paging parameters' values are ignored; '+' is a space.
  const auto plain = Read(Site().Get("/v?keyword=Funny+Cat&type=9&ext=&noqc=1&x=y")).records;
  const auto encoded =
      Read(Site().Get("/v?keyword=" + service::PercentEncodeAll("funny cat"))).records;
  EXPECT_FALSE(plain.empty());
  EXPECT_EQ(plain, encoded);
}

TEST_F(SiteTest, RedirectsToTheLinkAsWritten) {
  struct Case {
    const char* target;
    const char* location;
  };
  // The third case keeps &y=2 in the location, so the url value runs on past the '&'; the second
  // keeps its %E8%A7%86 escapes as written, the fully encoded last case comes back decoded, and
  // the scheme's letter case is kept.
  const Case cases[] = {
      {"/u?url=http://v.youku.com/v_show/id_XAB.html", "http://v.youku.com/v_show/id_XAB.html"},
      {"/u?url=https://video.example.org/search/%E8%A7%86/1.html",
       "https://video.example.org/search/%E8%A7%86/1.html"},
      {"/u?url=http://a.test/p?x=1&y=2", "http://a.test/p?x=1&y=2"},
      {"/u?url=HTTP://A.TEST/", "HTTP://A.TEST/"},
      {"/u?url=http%3A%2F%2Fa.test%2Fp%3Fx%3D1", "http://a.test/p?x=1"},
  };
  for (const Case& c : cases) {
    const service::Reply reply = Site().Get(c.target);
    EXPECT_EQ(reply.status, 302) << c.target;
    EXPECT_EQ(reply.location, c.location) << c.target;
  }
  // Every link a page offers redirects to the video's own link.
  for (const service::Video& video : Site().Videos())
    ASSERT_EQ(Site().Get("/u?url=" + video.link).location, video.link);
}

// The JPEG frame size, from its first start-of-frame segment; {0, 0} if there is none.
std::pair<int, int> JpegSize(const std::string& bytes) {
  // Scanning starts after the two-byte start-of-image marker; the bound at + 9 < size keeps
  // byte(8) of a frame header inside the string.
  size_t at = 2;
  while (at + 9 < bytes.size() && static_cast<unsigned char>(bytes[at]) == 0xFF) {
    const unsigned char marker = static_cast<unsigned char>(bytes[at + 1]);
    // The big-endian segment length counts its own two bytes but not the marker, so the next
    // marker lies 2 + length further on; an APP0 at offset 2 with length 16 puts the next one at
    // 20.
    const size_t length =
        static_cast<unsigned char>(bytes[at + 2]) * 256 + static_cast<unsigned char>(bytes[at + 3]);
    // 0xC0 to 0xC3 are start-of-frame markers, while 0xC4 is a Huffman table and is skipped; in
    // the frame header, bytes 5-6 hold the height and bytes 7-8 the width, returned as {width,
    // height}.
    if (marker >= 0xC0 && marker <= 0xC3) {
      auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
      return {byte(7) * 256 + byte(8), byte(5) * 256 + byte(6)};
    }
    at += 2 + length;
  }
  return {0, 0};
}

bool PngDecodes(const std::string& bytes, int& width, int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
  // Asking for RGB fixes the buffer at width × height × 3 bytes, which PNG_IMAGE_SIZE then gives.
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
  const bool ok = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  png_image_free(&image);
  return ok;
}

TEST_F(SiteTest, ServesEachVideosThumbnailAsTheKindItsAddressNames) {
  std::string previous;
  for (const service::Video& video : Site().Videos()) {
    const service::Reply reply = Site().Get("/thumb/" + service::ThumbnailFileName(video));
    ASSERT_EQ(reply.status, 200) << video.id;
    ASSERT_GT(reply.body.size(), 8u);
    if (video.thumbnailKind == service::ThumbnailKind::Png) {
      EXPECT_EQ(reply.contentType, "image/png");
      int width = 0, height = 0;
      ASSERT_TRUE(PngDecodes(reply.body, width, height)) << video.id;
      EXPECT_EQ(width, service::kThumbnailWidth);
      EXPECT_EQ(height, service::kThumbnailHeight);
    } else {
      EXPECT_EQ(reply.contentType, "image/jpeg");
      // A JPEG must begin with the start-of-image marker followed by another marker's 0xFF and end
      // with the end-of-image marker.
      EXPECT_EQ(reply.body.substr(0, 3), "\xFF\xD8\xFF");
      EXPECT_EQ(reply.body.substr(reply.body.size() - 2), "\xFF\xD9");
      EXPECT_EQ(JpegSize(reply.body),
                std::make_pair(service::kThumbnailWidth, service::kThumbnailHeight));
    }
    // Only neighbours in catalogue order are compared: each thumbnail against the one before it.
    EXPECT_NE(reply.body, previous) << "thumbnails must differ from video to video";
    previous = reply.body;
  }
  const service::Reply placeholder = Site().Get("/thumb/nopic.png");
  EXPECT_EQ(placeholder.contentType, "image/png");
  int width = 0, height = 0;
  EXPECT_TRUE(PngDecodes(placeholder.body, width, height));

  // The address names one kind only, and unknown names are not found.
  const service::Video& first = Site().Videos().front();
  // The same id with the other kind's extension must be refused, as must an unknown id, an empty
  // name and a path that climbs out of the thumbnail folder.
  const std::string otherKind =
      std::to_string(first.id) +
      (first.thumbnailKind == service::ThumbnailKind::Png ? ".jpg" : ".png");
  for (const std::string& name :
       {otherKind, std::string("999999.jpg"), std::string(""), std::string("../catalogue.tsv")})
    EXPECT_EQ(Site().Get("/thumb/" + name).status, 404) << name;
}

TEST_F(SiteTest, StandInPagesShowWhatTheyWereAsked) {
  EXPECT_EQ(Site().Get("/").status, 200);
  EXPECT_EQ(Site().Get("/forum-42-1.html").status, 200);
  EXPECT_EQ(Site().Get("/nowhere").status, 404);

  struct Case {
    std::string target;
    std::vector<std::string> shows;
  };
  const Case cases[] = {
      {"/vcurl.php?action=56&url=http://www.56.com/u1/v_a.html",
       {"56", "56.com", "http://www.56.com/u1/v_a.html"}},
      {"/vcurl.php?action=youku&url=http://v.youku.com/a.html?x=1&y=2",
       {"youku.com", "http://v.youku.com/a.html?x=1&amp;y=2"}},
      {"/vcurl.php?action=unknown&url=", {"未知视频站"}},
      {"/parse.php?format=&kw=" + service::PercentEncodeAll("http://a.test/<x>"),
       {"http://a.test/&lt;x&gt;", "（默认）"}},
  };
  for (const Case& c : cases) {
    const service::Reply reply = Site().Get(c.target);
    EXPECT_EQ(reply.status, 200) << c.target;
    EXPECT_EQ(reply.contentType, "text/html; charset=utf-8");
    for (const std::string& shown : c.shows)
      EXPECT_NE(reply.body.find(shown), std::string::npos) << c.target << ": " << shown;
  }
}

TEST(ServiceBase, AcceptsOnlySchemeAndHost) {
  struct Case {
    const char* base;
    bool accepted;
  };
  // Accepted bases are http with a host, which may be bracketed IPv6, and an optional port with
  // nothing after it; a trailing slash, https, an empty host, quotes and a missing scheme are
  // refused.
  const Case cases[] = {
      {"http://127.0.0.1:38765", true}, {"http://svc.test", true}, {"http://[::1]:80", true},
      {"http://a.test/", false},        {"https://a.test", false}, {"http://", false},
      {"http://a.test'x", false},       {"http://a\"b", false},    {"a.test", false},
  };
  for (const Case& c : cases) EXPECT_EQ(service::IsServiceBase(c.base), c.accepted) << c.base;
}

}  // namespace
