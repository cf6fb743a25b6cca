/*
 * Runs the search service on a loopback port and drives it both through the client code in core
 * and through raw HTTP/1.0 sockets. The ServerTest fixture loads the catalogue once per suite and
 * binds port 0 for a free port. It then builds a Site whose links use that port, and serves it
 * until TearDownTestSuite stops the server. Log lines reach a mutex-guarded vector that LogHas
 * polls. ExpectedFor predicts, from the catalogue, the {thumbnail|link|title} strings that Listed
 * reads back. ServiceProcess spawns the built executable with stderr piped back, so tests can
 * await its startup line, log lines and exit code.
 */
#include "service/server.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/encoding.h"
#include "core/http_get.h"
#include "core/scraper.h"
#include "core/search_client.h"
#include "service/catalogue.h"
#include "service/markup.h"
#include "service/query.h"
#include "service/site.h"

// Passed to posix_spawn, so the child inherits the no_proxy settings made below.
extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Loopback requests must not go to a proxy named in the developer's environment. Set
// before any thread starts.
const bool kNoProxy = [] {
  // Both spellings are set because proxy-aware libraries read one or the other; "*" exempts every
  // host.
  setenv("no_proxy", "*", 1);
  setenv("NO_PROXY", "*", 1);
  return true;
}();

struct RawReply {
  int status = 0;
  std::string head;
  std::string body;
};

// One HTTP/1.0 GET with the target sent exactly as given, read to the end; status 0 when
// the exchange failed. Sockets time out, so a silent server fails the test, not hangs it.

// The Content-Length value of a response head, -1 when it has none. No std::regex here:
// clients call it from several threads, and libstdc++'s locale caches behind std::regex
// are not visible to ThreadSanitizer.
long ContentLength(const std::string& head) {
  // The leading CRLF anchors the name at a line start, so X-Content-Length does not match. Offsets
  // found in the lowered copy are reused on the original head, which works because tolower keeps
  // the length.
  static constexpr std::string_view kName = "\r\ncontent-length:";
  std::string lower(head);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const size_t at = lower.find(kName);
  if (at == std::string::npos) return -1;
  size_t i = at + kName.size();
  while (i < head.size() && head[i] == ' ') ++i;
  if (i >= head.size() || !std::isdigit(static_cast<unsigned char>(head[i]))) return -1;
  // strtol stops at the first non-digit, such as the CR ending the line.
  return std::strtol(head.c_str() + i, nullptr, 10);
}

RawReply RawGet(int port, std::string_view target) {
  RawReply reply;
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return reply;
  timeval timeout{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string response;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    // Connection: close on HTTP/1.0, so the server is not expected to keep the connection for a
    // further request.
    const std::string request =
        "GET " + std::string(target) + " HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    size_t sent = 0;
    while (sent < request.size()) {
      const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    // Read to the end of the body its Content-Length announces, or else to the close:
    // after an over-long request line the server answers but leaves the socket open.
    char buffer[16384];
    for (;;) {
      const size_t headEnd = response.find("\r\n\r\n");
      if (headEnd != std::string::npos) {
        const long length = ContentLength(response.substr(0, headEnd + 2));
        // Stops once the head plus the announced body has arrived: headEnd 100 and Content-Length
        // 50 need 154 bytes. Without a Content-Length, reading goes on until recv returns 0 or
        // times out.
        if (length >= 0 && response.size() >= headEnd + 4 + static_cast<size_t>(length)) break;
      }
      const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      response.append(buffer, static_cast<size_t>(n));
    }
  }
  close(fd);
  const size_t headEnd = response.find("\r\n\r\n");
  // The request is HTTP/1.0, yet the reply must carry an HTTP/1.1 status line; anything else, or a
  // reply with no complete head, leaves status 0.
  if (headEnd == std::string::npos || response.compare(0, 9, "HTTP/1.1 ") != 0) return reply;
  // atoi reads the three-digit code after "HTTP/1.1 " and stops at the following space.
  reply.status = std::atoi(response.c_str() + 9);
  reply.head = response.substr(0, headEnd + 2);
  reply.body = response.substr(headEnd + 4);
  return reply;
}

std::string Header(const RawReply& reply, const std::string& name) {
  // `name` is spliced into the pattern unescaped, so it must be a plain header name. The match
  // ignores case, must begin a line, and takes the value up to the CR.
  const std::regex line("(^|\r\n)" + name + ": ([^\r]*)\r\n", std::regex::icase);
  std::smatch match;
  return std::regex_search(reply.head, match, line) ? match[2].str() : "";
}

// Braces and '|' delimit the fields, which is why ListedTitle drops braces and cuts at '|'.
std::string Describe(const core::VideoRecord& record) {
  return "{" + record.thumbnail + "|" + record.link + "|" + record.title + "}";
}

std::vector<std::string> Listed(const std::string& section, std::string_view base) {
  std::vector<std::string> records;
  for (const std::string& block : core::SplitResultBlocks(section))
    if (auto record = core::ListedRecord(block, base)) records.push_back(Describe(*record));
  return records;
}

// Predicts the title as it appears in a Listed string. It escapes the title, drops braces, cuts
// before the first '|' (keeping the whole text when there is none) and converts to GBK. This lets
// ExpectedFor's strings compare equal to Listed's.
std::string ListedTitle(const std::string& title) {
  std::string text;
  for (char c : service::EscapeHtml(title))
    if (c != '{' && c != '}') text += c;
  return core::Utf8ToGbk(text.substr(0, text.find('|')));
}

class ServerTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    service::Catalogue catalogue = service::LoadCatalogue(ZEZIZIV_CATALOGUE);
    // An empty error string means the catalogue loaded.
    ASSERT_EQ(catalogue.error, "");
    // The callback runs on server threads, hence the lock; LogHas reads log_ under the same mutex.
    server_ = new service::SearchServer([](std::string_view line) {
      std::lock_guard<std::mutex> lock(logMutex_);
      log_.emplace_back(line);
    });
    // Port 0 lets the system choose a free port; Bind returns the port it got, or 0 on failure.
    port_ = server_->Bind(0);
    ASSERT_NE(port_, 0);
    base_ = "http://127.0.0.1:" + std::to_string(port_);
    // The Site needs base_, which needs the bound port, so Bind must precede building the Site and
    // Serve must follow it.
    site_ = new service::Site(std::move(catalogue.videos), base_);
    server_->Serve(*site_);
  }
  static void TearDownTestSuite() {
    // Stop runs first, while both the server and the site it serves are still alive.
    server_->Stop();
    delete server_;
    delete site_;
  }

  // Keeps catalogue order and formats each match like Describe, with the thumbnail under
  // base_/thumb/.
  static std::vector<std::string> ExpectedFor(std::string_view keyword) {
    std::vector<std::string> expected;
    for (const service::Video& video : site_->Videos())
      if (service::TitleMatches(video.title, keyword))
        expected.push_back("{" + base_ + "/thumb/" + service::ThumbnailFileName(video) + "|" +
                           video.link + "|" + ListedTitle(video.title) + "}");
    return expected;
  }

  // Waits for a log line matching `pattern`: the server logs after it has answered.
  static bool LogHas(const std::regex& pattern) {
    // Checks every 5 ms for up to 10 seconds, releasing the lock during the sleep so server
    // threads can append.
    const auto deadline = Clock::now() + 10s;
    while (Clock::now() < deadline) {
      {
        std::lock_guard<std::mutex> lock(logMutex_);
        for (const std::string& line : log_)
          if (std::regex_match(line, pattern)) return true;
      }
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

  static inline service::Site* site_ = nullptr;
  static inline service::SearchServer* server_ = nullptr;
  static inline int port_ = 0;
  static inline std::string base_;
  static inline std::mutex logMutex_;
  static inline std::vector<std::string> log_;
};

TEST_F(ServerTest, TheClientReadsExactlyTheCatalogueEntriesPageByPage) {
  // Covers an empty keyword, an ASCII one, a non-ASCII one and "|", the field separator of the
  // Describe strings.
  for (const char* keyword : {"", "cat", "旅行", "|"}) {
    SCOPED_TRACE(std::string("keyword ") + keyword);
    // The client sends GBK keywords, while ExpectedFor matches against the UTF-8 form.
    const std::string gbkKeyword = core::Utf8ToGbk(keyword);
    const std::vector<std::string> expected = ExpectedFor(keyword);
    ASSERT_FALSE(expected.empty());
    // Ceiling division: 45 matches at 20 per page give (45 + 19) / 20 = 3 pages.
    const size_t pages =
        (expected.size() + service::kResultsPerPage - 1) / service::kResultsPerPage;

    core::LastRawPage lastRawPage;
    const core::SearchOutcome first = core::SearchFirstPage(gbkKeyword, lastRawPage, base_);
    ASSERT_FALSE(first.notFound);
    const std::vector<std::string> firstListed = Listed(first.section, base_);
    EXPECT_EQ(firstListed,
              std::vector<std::string>(expected.begin(),
                                       expected.begin() + std::min<size_t>(expected.size(), 20)));
    // SearchFirstPage leaves the raw page it fetched in lastRawPage, and that page must contain
    // the section start marker.
    ASSERT_TRUE(lastRawPage.Current());
    EXPECT_NE(lastRawPage.Current()->find("<!-- vedio start -->"), std::string::npos);

    std::vector<std::string> listed;
    for (size_t page = 1; page <= pages; ++page) {
      const std::vector<std::string> records =
          Listed(core::FetchResultPage(gbkKeyword, static_cast<int>(page), base_), base_);
      // Every page but the last is full, and the last holds the remainder.
      EXPECT_EQ(records.size(), page < pages ? 20u : expected.size() - listed.size())
          << "page " << page;
      listed.insert(listed.end(), records.begin(), records.end());
    }
    EXPECT_EQ(listed, expected);
    // A page past the end still has a section, but it splits into only its leading block and lists
    // nothing.
    const std::string beyond =
        core::FetchResultPage(gbkKeyword, static_cast<int>(pages) + 1, base_);
    EXPECT_EQ(core::SplitResultBlocks(beyond).size(), 1u) << "a section with no entries";
    EXPECT_TRUE(Listed(beyond, base_).empty());
  }
}

TEST_F(ServerTest, AKeywordWithoutMatchIsNotFound) {
  core::LastRawPage lastRawPage;
  const core::SearchOutcome outcome =
      core::SearchFirstPage(core::Utf8ToGbk("没有这种视频"), lastRawPage, base_);
  EXPECT_TRUE(outcome.notFound);
  // For a keyword with no match, fetching a result page yields an empty section.
  EXPECT_EQ(core::FetchResultPage(core::Utf8ToGbk("没有这种视频"), 2, base_), "");
}

TEST_F(ServerTest, RedirectAndThumbnailsAnswerOverHttp) {
  const service::Video& video = site_->Videos().front();
  // The link is sent unencoded after url=, just as the results page writes it.
  const RawReply redirect = RawGet(port_, "/u?url=" + video.link);
  EXPECT_EQ(redirect.status, 302);
  EXPECT_EQ(Header(redirect, "Location"), video.link);

  // At most the first six videos, or fewer when the catalogue is shorter.
  for (size_t i = 0; i < 6 && i < site_->Videos().size(); ++i) {
    const service::Video& v = site_->Videos()[i];
    const std::string path = "/thumb/" + service::ThumbnailFileName(v);
    const RawReply thumbnail = RawGet(port_, path);
    EXPECT_EQ(thumbnail.status, 200) << path;
    EXPECT_EQ(Header(thumbnail, "Content-Type"),
              v.thumbnailKind == service::ThumbnailKind::Png ? "image/png" : "image/jpeg");
    // The body over HTTP must equal what Site::Get returns for the same path, byte for byte.
    EXPECT_EQ(thumbnail.body, site_->Get(path).body);
    // The program downloads the address the page names.
    EXPECT_EQ(core::HttpGet(base_ + path), thumbnail.body);
  }
}

TEST_F(ServerTest, MalformedRequestsGetAClearErrorAndServingGoesOn) {
  struct Case {
    std::string target;
    int status;
    const char* says;
  };
  // Each bad request must name its fault in the body, and a normal search right after must still
  // get 200. At %78 per byte, the 2000-byte keyword takes 6000 bytes on the request line, so it
  // passes the HTTP layer and meets the service's 1024-byte check. 10 000 raw bytes cross the
  // request-line limit and get 414 instead.
  const Case cases[] = {
      {"/v?keyword=%ZZ", 400, "broken percent escape"},
      {"/v", 400, "missing the keyword"},
      {"/v?keyword=" + service::PercentEncodeAll(std::string(2000, 'x')), 400,
       "longer than 1024 bytes"},
      {"/v?keyword=a&curpage=last", 400, "whole number"},
      {"/u?url=file:///etc/passwd", 400, "http or https"},
      // Beyond the request-line limit of the HTTP layer itself.
      {"/v?keyword=" + std::string(10000, 'a'), 414, "414 URI Too Long"},
  };
  for (const Case& c : cases) {
    const RawReply reply = RawGet(port_, c.target);
    EXPECT_EQ(reply.status, c.status) << c.target.substr(0, 60);
    EXPECT_NE(reply.body.find(c.says), std::string::npos)
        << c.target.substr(0, 60) << " said " << reply.body;
    const RawReply after = RawGet(port_, "/v?keyword=%61");
    EXPECT_EQ(after.status, 200) << "after " << c.target.substr(0, 60);
  }
}

TEST_F(ServerTest, ABusyPortCannotBeBoundTwice) {
  service::SearchServer second([](std::string_view) {});
  // Bind returns 0 while the port is held, and the first server must keep answering.
  EXPECT_EQ(second.Bind(port_), 0) << "a second service must not share the port";
  EXPECT_EQ(RawGet(port_, "/v?keyword=%61").status, 200);
}

// A bound but never-served socket must still be closed by Stop, so the same port can be bound
// again at once.
TEST(SearchServer, StopReleasesThePortEvenWhenNeverServed) {
  service::SearchServer first([](std::string_view) {});
  const int port = first.Bind(0);
  ASSERT_NE(port, 0);
  first.Stop();
  service::SearchServer second([](std::string_view) {});
  EXPECT_EQ(second.Bind(port), port);
}

TEST_F(ServerTest, LogsOneLinePerRequest) {
  const RawReply reply = RawGet(port_, "/v?keyword=%6C%6F%67");
  ASSERT_EQ(reply.status, 200);
  // A log line holds method, target, status, body size and elapsed milliseconds, and the size must
  // equal the bytes received.
  const std::regex line("GET /v\\?keyword=%6C%6F%67 200 " + std::to_string(reply.body.size()) +
                        " [0-9]+ms");
  EXPECT_TRUE(LogHas(line)) << "no log line for the request";
  // A raw control byte is logged as the four characters \x01, and the unrouted path gets 404.
  RawGet(port_, std::string("/nothing\x01here"));
  EXPECT_TRUE(LogHas(std::regex("GET /nothing\\\\x01here 404 [0-9]+ [0-9]+ms")))
      << "control bytes must be escaped";
}

TEST_F(ServerTest, ServesManyClientsAtOnce) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 15;
  const std::vector<std::string> expected = ExpectedFor("");
  std::vector<std::thread> threads;
  // Each thread writes only its own slot, and the slots are read after join, so no lock is needed.
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        // Pages cycle through 1 to 16 across threads and rounds: thread 2, round 5 asks for page 1
        // + 35 % 16 = 4.
        const int page = 1 + (t * kRounds + round) % 16;
        const std::vector<std::string> records =
            Listed(core::FetchResultPage("", page, base_), base_);
        const std::vector<std::string> want(
            expected.begin() + (page - 1) * 20,
            expected.begin() + std::min<size_t>(expected.size(), page * 20));
        if (records != want) ++failures[t];
        // A thumbnail fetch is interleaved, so page and image requests run concurrently.
        if (RawGet(port_, "/thumb/nopic.png").status != 200) ++failures[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

// The executable, run as the run command runs it.
class ServiceProcess {
 public:
  // Spawns the executable with the child's stderr on a pipe; the file actions close the child's
  // copy of the read end. If pipe or spawn fails, pid_ stays -1, which tests check through Pid().
  explicit ServiceProcess(std::vector<std::string> args) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    args.insert(args.begin(), ZEZIZIV_SERVICE_EXE);
    std::vector<char*> argv;
    // argv points into the strings of `args`, which live until posix_spawn returns.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, ZEZIZIV_SERVICE_EXE, &actions, nullptr, argv.data(), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end, so reads see end-of-file once the child exits.
    close(pipeFds[1]);
    stderr_ = pipeFds[0];
  }
  // A process still running is killed and reaped, so a failed assertion leaves no stray service
  // behind.
  ~ServiceProcess() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (stderr_ >= 0) close(stderr_);
  }

  // Reads stderr until `pattern` matches a complete line; the first group, or "" at the deadline.
  std::string AwaitLine(const std::regex& pattern) {
    const auto deadline = Clock::now() + 20s;
    for (;;) {
      size_t newline;
      // Every complete line moves from pending_ to output_, so Output() shows lines that did not
      // match as well.
      while ((newline = pending_.find('\n')) != std::string::npos) {
        const std::string line = pending_.substr(0, newline);
        pending_.erase(0, newline + 1);
        output_ += line + "\n";
        std::smatch match;
        if (std::regex_search(line, match, pattern))
          return match.size() > 1 ? match[1].str() : line;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      // Each wait lasts at most the time left, and a timeout or end-of-file ends the search with
      // "".
      if (left <= 0 || !ReadSome(static_cast<int>(left))) return "";
    }
  }

  // Waits for the process to end; its exit code, or -1 at the deadline or on a signal.
  int AwaitExit() {
    const auto deadline = Clock::now() + 20s;
    while (Clock::now() < deadline) {
      int status = 0;
      // Polled with WNOHANG every 10 ms. After exit the pipe is drained in 100 ms reads, and any
      // unterminated last line joins output_.
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        while (ReadSome(100)) {}
        output_ += pending_;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(10ms);
    }
    return -1;
  }

  pid_t Pid() const { return pid_; }
  const std::string& Output() const { return output_; }

 private:
  // One poll and at most one read of up to 4096 bytes; returns false on timeout, error or
  // end-of-file.
  bool ReadSome(int timeoutMs) {
    pollfd fd{stderr_, POLLIN, 0};
    if (poll(&fd, 1, timeoutMs) <= 0) return false;
    char buffer[4096];
    const ssize_t n = read(stderr_, buffer, sizeof buffer);
    if (n <= 0) return false;
    pending_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int stderr_ = -1;
  bool exited_ = false;
  std::string pending_, output_;
};

TEST(ServiceExecutable, ServesUntilAStopSignalAndEndsCleanly) {
  for (int stopSignal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(stopSignal == SIGTERM ? "SIGTERM" : "SIGINT");
    // With port 0 the executable picks its own port, which the test learns from the startup line
    // on stderr. --base must show in the page's links in place of the listening address.
    ServiceProcess process(
        {"--port", "0", "--base", "http://links.test:8", "--catalogue", ZEZIZIV_CATALOGUE});
    ASSERT_GT(process.Pid(), 0);
    const std::string port =
        process.AwaitLine(std::regex("listening on http://127\\.0\\.0\\.1:([0-9]+)"));
    ASSERT_NE(port, "") << "the service did not start: " << process.Output();

    const RawReply page = RawGet(std::stoi(port), "/v?keyword=%61");
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("href=\"http://links.test:8/u?url="), std::string::npos)
        << "links use --base";
    EXPECT_NE(process.AwaitLine(std::regex("^GET /v\\?keyword=%61 200 [0-9]+ [0-9]+ms$")), "")
        << "no log line: " << process.Output();

    kill(process.Pid(), stopSignal);
    // Both SIGTERM and SIGINT must end the process with exit code 0 after it reports "stopping".
    EXPECT_EQ(process.AwaitExit(), 0) << process.Output();
    EXPECT_NE(process.Output().find("stopping"), std::string::npos) << process.Output();
  }
}

TEST(ServiceExecutable, RefusesBadArgumentsAndABadCatalogue) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* says;
  };
  // Argument errors must exit with 2 and an unopenable catalogue with 1, each with a message on
  // stderr; 70000 lies above the largest TCP port.
  const Case cases[] = {
      {{"--port", "70000"}, 2, "--port takes"},
      {{"--port"}, 2, "missing the value"},
      {{"--base", "http://a.test/"}, 2, "--base takes"},
      {{"--colour", "red"}, 2, "unknown option"},
      {{"--port", "0", "--catalogue", "/nonexistent/videos.tsv"}, 1, "cannot open"},
  };
  for (const Case& c : cases) {
    ServiceProcess process(c.args);
    ASSERT_GT(process.Pid(), 0);
    EXPECT_EQ(process.AwaitExit(), c.exitCode) << c.args[0];
    EXPECT_NE(process.Output().find(c.says), std::string::npos) << process.Output();
  }
}

}  // namespace
