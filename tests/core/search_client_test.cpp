#include "core/search_client.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <future>
#include <string>
#include <vector>

#include "core/encoding.h"
#include "core/http_get.h"
#include "core/scraper.h"
#include "core/text.h"
#include "tests/core/loopback_server.h"
#include "tests/core/result_page.h"

namespace {

using namespace std::chrono_literals;

// Loopback requests must not go to a proxy named in the developer's environment. Set
// before any thread starts.
const bool kNoProxy = [] {
  // The final argument 1 overwrites any value already set, and both spellings are set because
  // either case may be the one consulted.
  setenv("no_proxy", "*", 1);
  setenv("NO_PROXY", "*", 1);
  return true;
}();

// HttpGet must send this value byte for byte, because the first test compares whole request heads.
constexpr char kUserAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
// These are raw GBK bytes. Tests place them either in a page before its UTF-8 conversion or
// directly into the UTF-8 body.
const std::string kNotFoundGbk =
    "\xB1\xA7\xC7\xB8\xA3\xAC\xC3\xBB\xD3\xD0\xD5\xD2\xB5\xBD";  // 抱歉，没有找到

// Test pages are written in GBK and served in UTF-8. value() turns a failed strict conversion into
// an exception instead of a silently empty page.
std::string Utf8(const std::string& gbk) { return core::GbkToUtf8Strict(gbk).value(); }

// Builds a complete HTTP/1.0 response whose Content-Length matches the body: Reply("hello") ends
// in "Content-Length: 5\r\n\r\nhello".
std::string Reply(std::string_view body, std::string_view status = "200 OK") {
  return "HTTP/1.0 " + std::string(status) +
         "\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + std::string(body);
}

// When the head has no CRLF, find returns npos and substr returns the whole head.
std::string RequestLine(const std::string& head) { return head.substr(0, head.find("\r\n")); }

// A GBK page of results for a keyword; its first title names the keyword.
std::string PageFor(const std::string& keyword, const std::string& base) {
  // The first entry's link is percent-encoded, so tests can check that ListedRecord keeps it
  // encoded. The second entry only gives the page more than one result.
  return testpage::Page(
      {testpage::Entry("http://img.test/" + keyword + ".jpg", "http%3A%2F%2Fv.test%2F" + keyword,
                       "\xCA\xD3\xC6\xB5 " + keyword, base),  // 视频 <keyword>
       testpage::Entry("http://img.test/b.jpg", "b", "second", base)});
}

TEST(HttpGet, SendsExactlyTheRequestOfTheProgram) {
  // The handler ignores the request. The server still records each head for the comparison below.
  loopback::RawServer server(
      [](int fd, const std::string&) { loopback::SendAll(fd, Reply("hello")); });
  // The fragment is dropped, and the percent escapes are sent exactly as written.
  EXPECT_EQ(core::HttpGet(server.Base() + "/v?keyword=%61%62%63#fragment"), "hello");
  EXPECT_EQ(core::HttpGet(server.Base() + "/a/../b/./c?x=%2F"), "hello");
  // With no path, "/" is requested, and the Host header keeps the host name as it was given.
  EXPECT_EQ(core::HttpGet("http://localhost:" + std::to_string(server.Port())), "hello");
  const std::string host = "Host: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n";
  const std::string tail = std::string("User-Agent: ") + kUserAgent + "\r\nAccept: */*\r\n\r\n";
  const std::vector<std::string> expected = {
      "GET /v?keyword=%61%62%63 HTTP/1.0\r\n" + host + tail,
      "GET /a/../b/./c?x=%2F HTTP/1.0\r\n" + host + tail,  // the path goes out as written
      "GET / HTTP/1.0\r\nHost: localhost:" + std::to_string(server.Port()) + "\r\n" + tail,
  };
  // The calls are sequential, so the recorded heads arrive in call order.
  EXPECT_EQ(server.Requests(), expected);
}

TEST(SearchClient, BuildsTheSearchAndPageAddresses) {
  // The body is empty because only the request lines matter here.
  loopback::RawServer server([](int fd, const std::string&) { loopback::SendAll(fd, Reply("")); });
  const std::string base = server.Base();
  core::LastRawPage last;
  core::SearchFirstPage("abc", last, base);
  // The page number is copied into curpage unchanged, so 12 and even -1 go out as written.
  core::FetchResultPage("abc", 3, base);
  core::FetchResultPage("abc", 12, base);
  core::FetchResultPage("abc", -1, base);
  core::SearchFirstPage("", last, base);
  // The keyword is converted to UTF-8 and every byte is escaped, ASCII and space included, giving
  // "%E4%B8%AD%20%78".
  core::SearchFirstPage("\xD6\xD0 x", last, base);  // 中 x
  core::FetchResultPage("a\xD6", 1,
                        base);  // not GBK: the keyword goes empty, the request is still made
  std::vector<std::string> lines;
  // Only the first line of each head is compared, so the Host and other headers are left out.
  for (const std::string& head : server.Requests()) lines.push_back(RequestLine(head));
  const std::vector<std::string> expected = {
      "GET /v?keyword=%61%62%63 HTTP/1.0",
      "GET /v?keyword=%61%62%63&type=0&ext=2&noqc=&curpage=3 HTTP/1.0",
      "GET /v?keyword=%61%62%63&type=0&ext=2&noqc=&curpage=12 HTTP/1.0",
      "GET /v?keyword=%61%62%63&type=0&ext=2&noqc=&curpage=-1 HTTP/1.0",
      "GET /v?keyword= HTTP/1.0",
      "GET /v?keyword=%E4%B8%AD%20%78 HTTP/1.0",
      "GET /v?keyword=&type=0&ext=2&noqc=&curpage=1 HTTP/1.0",
  };
  EXPECT_EQ(lines, expected);
}

// The stand-in service: /v answers with the page that `pages_` holds for the keyword (or
// "keyword#page" when a page number is asked for), in UTF-8, with the status that
// `statuses_` names.
class SearchService : public ::testing::Test {
 protected:
  // Takes the lock because the server's handler reads both maps on its own thread.
  void Serve(const std::string& page, std::string body, int status = 200) {
    std::lock_guard lock(mutex_);
    pages_[page] = std::move(body);
    statuses_[page] = status;
  }
  std::string Base() const { return service_.Base(); }

  std::mutex mutex_;
  std::map<std::string, std::string> pages_;
  std::map<std::string, int> statuses_;
  // Declared after the mutex and the maps, so it is built after them and destroyed before them.
  // The handler captures this and uses all three.
  loopback::PageServer service_{[this](const std::string& target) {
    std::lock_guard lock(mutex_);
    // Any request carrying curpage, even with an empty value, is looked up under "keyword#page"
    // rather than the bare keyword.
    std::string page = loopback::QueryValue(target, "keyword");
    if (loopback::HasQueryKey(target, "curpage"))
      page += "#" + loopback::QueryValue(target, "curpage");
    auto found = pages_.find(page);
    // rfind with position 0 tests for the "/v?" prefix. Other paths and unserved keys get a 404.
    if (target.rfind("/v?", 0) != 0 || found == pages_.end())
      return loopback::Reply{404, "<html><body>no</body></html>", {}};
    // Serve always sets both maps together, so statuses_[page] never adds a new entry here.
    return loopback::Reply{statuses_[page], found->second, {}};
  }};
};

TEST_F(SearchService, FirstPageGivesTheSectionAndKeepsTheRawPage) {
  const std::string gbkPage = PageFor("abc", Base());
  Serve("abc", Utf8(gbkPage));
  core::LastRawPage last;
  core::SearchOutcome outcome = core::SearchFirstPage("abc", last, Base());
  EXPECT_FALSE(outcome.notFound);
  EXPECT_EQ(outcome.section, core::ExtractResultsBlock(gbkPage));
  ASSERT_NE(last.Current(), nullptr);
  // The stored page is the UTF-8 body as served, not the GBK text that the section is cut from.
  EXPECT_EQ(*last.Current(), Utf8(gbkPage));  // the raw page is the text before decoding

  const core::ResultBlocks blocks = core::SplitResultBlocks(outcome.section);
  // Two entries split into three blocks, and index 1 holds the first entry.
  ASSERT_EQ(blocks.size(), 3u);
  auto record = core::ListedRecord(blocks[1], Base());
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->thumbnail, "http://img.test/abc.jpg");
  EXPECT_EQ(record->link, "http%3A%2F%2Fv.test%2Fabc");
  // The title comes back in GBK even though the page was served in UTF-8.
  EXPECT_EQ(record->title, "\xCA\xD3\xC6\xB5 abc");
}

TEST_F(SearchService, NotFoundIsToldOnTheDecodedPageOnly) {
  // The phrase in UTF-8 inside the section: not found, even though a section is there.
  const std::string gbkPage = PageFor("abc", Base());
  std::string withPhrase = gbkPage;
  // The phrase goes in before the results div as GBK, and the whole page is then converted to
  // UTF-8.
  withPhrase.insert(withPhrase.find("<div class=\"v\">"), "<p>" + kNotFoundGbk + "</p>");
  Serve("abc", Utf8(withPhrase));
  ASSERT_EQ(core::FindText(Utf8(withPhrase), kNotFoundGbk), -1);  // only decoding reveals it
  core::LastRawPage last;
  core::SearchOutcome outcome = core::SearchFirstPage("abc", last, Base());
  EXPECT_TRUE(outcome.notFound);
  EXPECT_EQ(outcome.section, "");
  // Later pages make no such test.
  Serve("abc#2", Utf8(withPhrase));
  // FetchResultPage returns the section even though the phrase is present.
  EXPECT_EQ(core::FetchResultPage("abc", 2, Base()), core::ExtractResultsBlock(withPhrase));

  // The phrase's GBK bytes in the raw page are not UTF-8: decoded, they are question marks.
  std::string rawGbk = Utf8(gbkPage);
  // Raw GBK bytes are spliced into a UTF-8 body, so decoding turns them into question marks and
  // the phrase is never seen.
  rawGbk.insert(rawGbk.find("</body>"), kNotFoundGbk);
  Serve("gbk", rawGbk);
  outcome = core::SearchFirstPage("gbk", last, Base());
  EXPECT_FALSE(outcome.notFound);
  EXPECT_EQ(outcome.section, core::ExtractResultsBlock(gbkPage));
}

TEST_F(SearchService, ZeroByteEndsThePage) {
  std::string body = Utf8(PageFor("abc", Base()));
  // The zero sits before the results marker, so the decoded text ends before any section begins.
  body.insert(body.find("<!-- vedio start -->"), std::string(1, '\0'));
  Serve("abc", body);
  core::LastRawPage last;
  core::SearchOutcome outcome = core::SearchFirstPage("abc", last, Base());
  EXPECT_FALSE(outcome.notFound);
  EXPECT_EQ(outcome.section, "");
  // The raw page keeps only the bytes before the zero.
  EXPECT_EQ(*last.Current(), body.substr(0, body.find('\0')));
  Serve("abc#2", body);
  EXPECT_EQ(core::FetchResultPage("abc", 2, Base()), "");
  EXPECT_EQ(core::HttpGet(Base() + "/v?keyword=abc"), body);  // the bytes themselves keep the zero
}

TEST_F(SearchService, ErrorStatusPageIsScrapedLikeAnyPage) {
  const std::string gbkPage = PageFor("abc", Base());
  // Both pages carry error statuses, and both are still scraped for their body.
  Serve("abc", Utf8(gbkPage), 500);
  Serve("abc#4", Utf8(gbkPage), 404);
  core::LastRawPage last;
  EXPECT_EQ(core::SearchFirstPage("abc", last, Base()).section, core::ExtractResultsBlock(gbkPage));
  EXPECT_EQ(core::FetchResultPage("abc", 4, Base()), core::ExtractResultsBlock(gbkPage));
}

TEST(SearchClient, UnreachableServiceGivesAnEmptySection) {
  // Nothing listens on this port, so every connection is refused.
  const std::string base = "http://127.0.0.1:" + std::to_string(loopback::UnusedPort());
  core::LastRawPage last;
  // A previous page is present to show that a failed search replaces it.
  last.Replace(std::string("previous"));
  core::SearchOutcome outcome = core::SearchFirstPage("abc", last, base);
  EXPECT_FALSE(outcome.notFound);
  EXPECT_EQ(outcome.section, "");
  ASSERT_NE(last.Current(), nullptr);
  // The failed search leaves an empty page, not the previous one and not null.
  EXPECT_EQ(*last.Current(), "");
  EXPECT_EQ(core::FetchResultPage("abc", 2, base), "");
  EXPECT_EQ(core::HttpGet(base + "/"), "");
}

TEST(HttpGet, RefusesWhatIsNotHttp) {
  const std::string path = ::testing::TempDir() + "zeziziv_secret.txt";
  std::ofstream(path) << "secret";
  std::atomic<int> loops{0};
  loopback::PageServer service([&](const std::string& target) {
    if (target == "/to-file") return loopback::Reply{302, "moved", "file://" + path};
    if (target == "/to-page") return loopback::Reply{302, "moved", "/page"};
    if (target == "/loop") {
      ++loops;
      return loopback::Reply{302, "moved", "/loop"};
    }
    return loopback::Reply{200, "the page", {}};
  });
  EXPECT_EQ(core::HttpGet(service.Base() + "/to-page"), "the page");
  // A redirect to a non-HTTP scheme gives an empty result, not the body "moved".
  EXPECT_EQ(core::HttpGet(service.Base() + "/to-file"),
            "");  // neither the file nor the redirect body
  EXPECT_EQ(core::HttpGet("file://" + path), "");
  EXPECT_EQ(core::HttpGet(""), "");
  EXPECT_EQ(core::HttpGet("ftp://127.0.0.1:" + std::to_string(service.Port()) + "/"), "");
  // The result is ignored. Only the count of requests the server received is checked.
  core::HttpGet(service.Base() + "/loop");
  EXPECT_EQ(loops.load(), 11);  // the first request and ten redirects
  std::remove(path.c_str());
}

TEST(HttpGet, TruncatedBodyGivesTheBytesRead) {
  loopback::RawServer server([](int fd, const std::string&) {
    // The response promises 1000 bytes, but the connection ends after 10 of them.
    loopback::SendAll(fd, "HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\nfirst part");
  });
  EXPECT_EQ(core::HttpGet(server.Base() + "/"), "first part");
}

TEST(HttpGet, StalledServerIsGivenUpOn) {
  std::mutex mutex;
  std::vector<bool> clientGaveUp;
  core::HttpGetLimits limits;
  limits.stallTimeout = 300ms;
  {
    loopback::RawServer server([&](int fd, const std::string& request) {
      if (request.find("GET /silent ") == std::string::npos)
        loopback::SendAll(fd, "HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\nfirst part");
      // A deadline far beyond the stall time-out: only a client that does not give up
      // lets it pass.
      bool closed = loopback::WaitForPeerClose(fd, 60s);
      std::lock_guard lock(mutex);
      clientGaveUp.push_back(closed);
    });
    // Stalling after part of the body keeps the bytes already read.
    EXPECT_EQ(core::HttpGet(server.Base() + "/partial", limits), "first part");
    // Stalling before any header gives an empty result.
    EXPECT_EQ(core::HttpGet(server.Base() + "/silent", limits), "");
  }  // the server has answered both connections once it is gone
  EXPECT_EQ(clientGaveUp, (std::vector<bool>{true, true}))
      << "the client waited for a stalled server";
}

TEST(HttpGet, TrickleBelowOneBytePerSecondIsGivenUpOn) {
  // One byte every 1.5 s never leaves a gap as long as the 3 s stall time-out, but is
  // less than 1 byte/s.
  std::atomic<bool> clientGaveUp{false};
  core::HttpGetLimits limits;
  limits.stallTimeout = 3s;
  {
    loopback::RawServer server([&](int fd, const std::string&) {
      loopback::SendAll(fd, "HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n");
      for (int i = 0; i < 40; ++i) {
        if (loopback::WaitForPeerClose(fd, 1500ms)) {
          clientGaveUp = true;
          return;
        }
        loopback::SendAll(fd, "x");
      }
    });
    // Some bytes may arrive before the client gives up, but they must all be "x".
    EXPECT_EQ(core::HttpGet(server.Base() + "/", limits).find_first_not_of('x'), std::string::npos);
  }
  EXPECT_TRUE(clientGaveUp) << "the client kept reading a trickle";
}

// The rule holds over any stretch of the stall time-out, not over fixed windows that a
// burst of header bytes keeps open: one byte every 0.45 of the time-out is given up on
// once the headers are a time-out old, before the third byte.
TEST(HttpGet, StallRuleHoldsOverAnyStretch) {
  std::atomic<int> sentBeforeClose{-1};
  core::HttpGetLimits limits;
  limits.stallTimeout = 8s;
  {
    loopback::RawServer server([&](int fd, const std::string&) {
      loopback::SendAll(fd, "HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n");
      for (int sent = 0; sent < 20; ++sent) {
        // Each byte comes 3.6 s after the last, 0.45 of 8 s. The 8 s after the headers hold only
        // two bytes, at 3.6 s and 7.2 s, so the client closes before the third at 10.8 s.
        if (loopback::WaitForPeerClose(fd, 3600ms)) {
          sentBeforeClose = sent;
          return;
        }
        loopback::SendAll(fd, "x");
      }
    });
    core::HttpGet(server.Base() + "/", limits);
  }
  // A value of -1 means the client never closed during the 20 sends.
  EXPECT_GE(sentBeforeClose.load(), 0) << "the client kept reading a trickle";
  EXPECT_LE(sentBeforeClose.load(), 2) << "the client waited for a second window";
}

// Whatever arrives, a GET ends by its deadline: a trickle fast enough for the stall rule,
// or redirects each answered just inside it.
TEST(HttpGet, EveryGetEndsByItsDeadline) {
  // By default, a GET's total deadline is kFetchDeadline, which is 60 s.
  EXPECT_EQ(core::HttpGetLimits{}.totalDeadline, core::kFetchDeadline);
  EXPECT_EQ(core::kFetchDeadline, 60s);
  core::HttpGetLimits limits;
  limits.stallTimeout = 2s;
  // Two bytes a second meets the stall rule, and each redirect takes 1.2 s, inside the 2 s stall
  // time-out. Three redirects take 3.6 s, so only the 2.5 s deadline can end either case.
  limits.totalDeadline = 2500ms;
  struct Case {
    const char* name;
    loopback::RawServer::Respond respond;
  };
  std::atomic<bool> clientGaveUp{false};
  const Case cases[] = {
      {"two bytes a second",
       [&](int fd, const std::string&) {
         loopback::SendAll(fd, "HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n");
         for (int i = 0; i < 30; ++i) {
           if (loopback::WaitForPeerClose(fd, 500ms)) {
             clientGaveUp = true;
             return;
           }
           loopback::SendAll(fd, "x");
         }
       }},
      {"three slow redirects",
       [&](int fd, const std::string& request) {
         if (loopback::WaitForPeerClose(fd, 1200ms)) {
           clientGaveUp = true;
           return;
         }
         const std::string line = RequestLine(request);
         if (line.find("GET /3 ") == 0) loopback::SendAll(fd, Reply("final"));
         else
           loopback::SendAll(fd, "HTTP/1.0 302 Found\r\nLocation: /" +
                                     std::string(line.find("GET /2 ") == 0 ? "3" : "2") +
                                     "\r\nContent-Length: 0\r\n\r\n");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset so that one case's result cannot carry into the next.
    clientGaveUp = false;
    std::string body = "not fetched";
    {
      loopback::RawServer server(c.respond);
      body = core::HttpGet(server.Base() + "/1", limits);
    }
    // The server has been destroyed, so its handler has finished and clientGaveUp is final.
    EXPECT_TRUE(clientGaveUp) << "the client outlived its deadline";
    // The redirect case never reaches "final", so its result is empty, and the trickle case gives
    // only "x" bytes.
    EXPECT_EQ(body.find_first_not_of('x'), std::string::npos) << body;
  }
}

TEST(HttpGet, ServerThatNeverAcceptsIsGivenUpOn) {
  loopback::FullBacklog server;
  core::HttpGetLimits limits;
  limits.connectTimeout = 300ms;
  // Running the GET on another thread lets a hang show up as a failed wait instead of a blocked
  // test.
  auto get =
      std::async(std::launch::async, [&] { return core::HttpGet(server.Base() + "/", limits); });
  ASSERT_EQ(get.wait_for(60s), std::future_status::ready)
      << "the connect time-out did not end the request";
  EXPECT_EQ(get.get(), "");
}

TEST(HttpGet, BodyIsCutAtTheCap) {
  const size_t cap = core::HttpGetLimits{}.maxBodyBytes;
  // The cap is 32 MiB, which is 33554432 bytes.
  ASSERT_EQ(cap, size_t{32} << 20);
  std::string body(cap + 100000, '\0');
  // A cycle of 23 letters shows any shifted or misplaced byte in the prefix comparison.
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 23);
  loopback::PageServer service([&](const std::string&) { return loopback::Reply{200, body, {}}; });
  const core::Bytes got = core::HttpGet(service.Base() + "/big");
  ASSERT_EQ(got.size(), cap);
  EXPECT_TRUE(got == std::string_view(body).substr(0, cap));
}

TEST_F(SearchService, ConcurrentSearchesEachDecodeTheirOwnPage) {
  const std::vector<std::string> keywords = {"one", "two", "three", "four"};
  for (const std::string& keyword : keywords) Serve(keyword, Utf8(PageFor(keyword, Base())));
  // One LastRawPage is shared by both searching threads.
  core::LastRawPage last;
  auto search = [&](int first) {
    std::vector<std::string> wrong;
    for (int round = 0; round < 10; ++round) {
      // The threads start one keyword apart, so at any moment they usually fetch different pages.
      const std::string& keyword = keywords[(first + round) % keywords.size()];
      core::SearchOutcome outcome = core::SearchFirstPage(keyword, last, Base());
      if (outcome.section != core::ExtractResultsBlock(PageFor(keyword, Base())))
        wrong.push_back(keyword);
      // The page here may be the other thread's, so only its wholeness is checked, not its
      // keyword.
      std::shared_ptr<const std::string> current = last.Current();
      if (current == nullptr || current->find("<body>") == std::string::npos)
        wrong.push_back("raw page of " + keyword);
    }
    return wrong;
  };
  auto a = std::async(std::launch::async, search, 0);
  auto b = std::async(std::launch::async, search, 1);
  auto c = std::async(std::launch::async, [&] {
    int failures = 0;
    for (int i = 0; i < 10; ++i)
      failures += core::HttpGet(Base() + "/v?keyword=two").empty();  // a thumbnail fetch meanwhile
    return failures;
  });
  EXPECT_EQ(a.get(), std::vector<std::string>{});
  EXPECT_EQ(b.get(), std::vector<std::string>{});
  EXPECT_EQ(c.get(), 0);
}

TEST(LastRawPage, ReaderKeepsThePageItGot) {
  core::LastRawPage last;
  // Current is null until the first Replace.
  EXPECT_EQ(last.Current(), nullptr);
  last.Replace(std::string("first"));
  // This pointer keeps "first" alive across the thousand replacements that follow.
  std::shared_ptr<const std::string> held = last.Current();
  std::thread writer([&] {
    for (int i = 0; i < 1000; ++i) last.Replace("page " + std::to_string(i));
  });
  std::thread reader([&] {
    for (int i = 0; i < 1000; ++i) {
      auto page = last.Current();
      // Fatal assertions inside the lambda end only the lambda, and gtest still records the
      // failure.
      ASSERT_NE(page, nullptr);
      ASSERT_FALSE(page->empty());
    }
  });
  writer.join();
  reader.join();
  EXPECT_EQ(*held, "first");
  EXPECT_EQ(*last.Current(), "page 999");
}

}  // namespace
