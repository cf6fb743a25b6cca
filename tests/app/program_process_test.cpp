// Start-up and exit as whole processes: the configured keyword read from a system.ini beside
// the program (copied into a folder whose path holds spaces and Chinese characters), the
// start-up search counted at a loopback search service, the exit sequence after the main
// window closes, and the program without a screen.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "app/program_start.h"
#include "app/search_state.h"
#include "core/encoding.h"
#include "platform/form.h"
#include "platform/messages.h"
#include "platform/run_context.h"
#include "platform/window.h"
#include "tests/app/app_fixture.h"
#include "tests/app/child_process.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// Each byte becomes two upper-case hex digits, so "ab" gives "6162" and an empty input gives an
// empty string. This lets the keyword bytes printed by the probe be matched exactly, whatever
// their encoding.
std::string Hex(std::string_view bytes) {
  std::string out;
  char pair[3];
  for (unsigned char b : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", b);
    out += pair;
  }
  return out;
}

// A folder of its own for one run of the probe, removed afterwards.
class RunFolder {
 public:
  // The random number keeps runs from sharing a folder. The name also holds spaces and Chinese
  // characters, so the probe runs from such a path. The probe is copied in as "zeziziv", with
  // system.ini later written beside it. std::filesystem throws if the folder cannot be made or the
  // copy fails.
  RunFolder() {
    std::random_device random;
    path_ =
        fs::temp_directory_path() / ("zeziziv start " + std::to_string(random()) + " 运行 目录");
    fs::create_directories(path_);
    fs::copy_file(ZEZIZIV_START_PROBE, path_ / "zeziziv");
  }
  ~RunFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  void WriteIni(std::string_view bytes) const {
    // Binary mode writes the "\r\n" line ends and GBK bytes unchanged.
    std::ofstream(path_ / "system.ini", std::ios::binary) << bytes;
  }
  std::string Program() const { return (path_ / "zeziziv").string(); }

 private:
  fs::path path_;
};

// The value of one parameter of a request target, percent-decoded.
std::string QueryValue(std::string_view target, std::string_view name) {
  // Example: for "/v?keyword=a%20b+c&x=1" and name "keyword" the result is "a b c". A target
  // without '?' or without the name gives an empty string.
  const size_t query = target.find('?');
  if (query == std::string_view::npos) return {};
  std::string_view rest = target.substr(query + 1);
  while (!rest.empty()) {
    // A missing '&' gives npos, which is clamped to the rest, so the last pair is taken whole.
    const size_t end = std::min(rest.find('&'), rest.size());
    const std::string_view pair = rest.substr(0, end);
    // The clamp empties rest after the last pair instead of stepping past its end.
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (pair.substr(0, std::min(pair.find('='), pair.size())) != name) continue;
    const std::string_view value = pair.substr(std::min(pair.find('=') + 1, pair.size()));
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
      // A '%' needs two characters after it to be decoded; a trailing "%" or "%4" is kept as it
      // stands.
      if (value[i] == '%' && i + 2 < value.size()) {
        out.push_back(char(std::strtol(std::string(value.substr(i + 1, 2)).c_str(), nullptr, 16)));
        i += 2;
      } else {
        // '+' stands for a space in a query, as in form encoding.
        out.push_back(value[i] == '+' ? ' ' : value[i]);
      }
    }
    return out;
  }
  return {};
}

// A search service on a free loopback port that records the keyword of each request and
// answers with an empty page. Plain sockets: a keyword of ten thousand bytes makes a request
// line of thirty thousand, longer than ready-made servers take.
class CountingService {
 public:
  CountingService() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The zeroed address has port 0, so bind picks a free port and getsockname reads it back. On
    // any failure the test is failed, no thread starts and the port stays 0.
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(listener_, 8) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      ADD_FAILURE() << "no loopback port for the search service";
      return;
    }
    port_ = ntohs(address.sin_port);
    // The serving thread starts only once the listener is ready.
    thread_ = std::thread([this] { Serve(); });
  }
  ~CountingService() {
    const uint64_t one = 1;
    // Writing to the eventfd wakes the poll in Serve, which then returns. Without it the join
    // below would wait forever. The listener is closed only after the join, since Serve still
    // polls it.
    if (write(stop_, &one, sizeof one) != sizeof one) ADD_FAILURE() << "cannot stop the service";
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) close(listener_);
    close(stop_);
  }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> Keywords() {
    // The copy is taken under the lock because Serve appends from its own thread.
    std::lock_guard lock(mutex_);
    return keywords_;
  }

 private:
  // One connection is served at a time until the stop event is seen.
  void Serve() {
    for (;;) {
      pollfd wait[2] = {{listener_, POLLIN, 0}, {stop_, POLLIN, 0}};
      // A failed poll, for example one interrupted by a signal, is simply retried.
      if (poll(wait, 2, -1) < 0) continue;
      // The stop event is checked before accepting, so a connection still waiting once it is set
      // is not served.
      if (wait[1].revents) return;
      const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      std::string request;
      char buffer[65536];
      // Reading stops at the blank line ending the headers, at 1 MiB, at ten silent seconds, or
      // when the peer closes. An incomplete request is still answered.
      while (request.find("\r\n\r\n") == std::string::npos && request.size() < (1u << 20)) {
        pollfd in{connection, POLLIN, 0};
        if (poll(&in, 1, 10000) <= 0) break;
        const ssize_t got = read(connection, buffer, sizeof buffer);
        if (got <= 0) break;
        request.append(buffer, size_t(got));
      }
      // In a request line such as "GET /v?keyword=x HTTP/1.1", the target lies between the first
      // two spaces.
      const size_t space = request.find(' '), secondSpace = request.find(' ', space + 1);
      if (space != std::string::npos && secondSpace != std::string::npos) {
        const std::string target = request.substr(space + 1, secondSpace - space - 1);
        std::lock_guard lock(mutex_);
        // A request without a keyword parameter still counts, as an empty keyword.
        keywords_.push_back(QueryValue(target, "keyword"));
      }
      const std::string_view answer =
          "HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
          "Content-Length: 0\r\nConnection: close\r\n\r\n";
      if (write(connection, answer.data(), answer.size()) < 0) ADD_FAILURE() << "write failed";
      close(connection);
    }
  }

  int listener_ = -1;
  // The eventfd is made in the member initializer, so it exists for the destructor even when the
  // socket setup failed.
  int stop_ = eventfd(0, EFD_CLOEXEC);
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> keywords_;
};

TEST(ProgramStartProcess, TheConfiguredKeywordStartsExactlyOneSearch) {
  const std::string cat = "猫和老鼠 第1集";
  // This is 12000 bytes, and the expected keyword further down is the first 10239 of them.
  const std::string longValue(12000, 'k');
  struct Case {
    const char* what;
    bool writeIni;
    std::string ini;
    std::string keywordShown;  // GBK in the box
    bool searches;
  } cases[] = {
      {"no system.ini", false, "", "", false},
      {"no section app", true, "[other]\r\nkeyword=cat\r\n", "", false},
      {"no key keyword", true, "[app]\r\nword=cat\r\n", "", false},
      {"an empty value", true, "[app]\r\nkeyword=\r\n", "", false},
      {"a GBK keyword", true, "[app]\r\nkeyword=" + core::Utf8ToGbk(cat) + "\r\n",
       core::Utf8ToGbk(cat), true},
      {"blanks around the value are the file's", true, "[app]\r\nkeyword=   \r\n", "", false},
      {"quoted blanks are a keyword, searched untrimmed", true, "[app]\r\nkeyword=\"  \"\r\n", "  ",
       true},
      {"a value longer than the buffer is cut", true, "[app]\r\nkeyword=" + longValue + "\r\n",
       std::string(10239, 'k'), true},
  };
  // Each case gets its own service and folder, so requests from one case are never counted in
  // another.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CountingService service;
    RunFolder folder;
    if (c.writeIni) folder.WriteIni(c.ini);
    const testing::ChildResult run =
        testing::RunChild(folder.Program(), {}, {{"ZEZIZIV_PROBE_SEARCH_BASE", service.Base()}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("cwd run directory\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("keyword " + Hex(c.keywordShown) + "\n"), std::string::npos)
        << run.out.substr(0, 400);
    const std::vector<std::string> keywords = service.Keywords();
    if (c.searches) {
      EXPECT_NE(run.out.find("page 当前页面：1\npageNumber 1\ndelivered yes\n"), std::string::npos)
          << run.out.substr(0, 400);
      ASSERT_EQ(keywords.size(), 1u) << "exactly one search, without any click";
      // The service percent-decodes the keyword it receives, so this checks that the GBK text
      // shown in the box was sent as UTF-8.
      EXPECT_EQ(keywords[0], core::GbkToUtf8Lossy(c.keywordShown));
    } else {
      // Without a search the page label keeps its bare prefix, and pageNumber stays 0.
      EXPECT_NE(run.out.find("page 当前页面：\npageNumber 0\n"), std::string::npos) << run.out;
      EXPECT_TRUE(keywords.empty());
    }
  }
}

// The exit sequence after the loop: the registered clean-up releases the search state once,
// and the process ends with 0 without waiting for anything.
class ExitSequenceTest : public testing::AppTest {};

void EscThenLeave(platform::display::HeadlessDisplay* screen) {
  // Exit codes 10 and 11 tell the two early failures apart from success. std::_Exit ends the
  // process without running the exit sequence being tested.
  if (LoadProgram() == 0) std::_Exit(10);
  // Filled state lets the later output show whether the clean-up released it.
  State().blocks = {"a", "b"};
  State().lastRawPage.Replace("raw page");
  platform::SetFocus(MainControl("keywordEdit"));
  screen->PressKey(platform::VK_ESCAPE);
  // Whatever happens, the loop is asked to return after a while, so a key that does not
  // close the window fails here instead of hanging.
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    // The watchdog wakes as soon as done is set. After 20 seconds it posts a quit with code 1
    // instead.
    if (!ended.wait_for(lock, std::chrono::seconds(20), [&] { return done; })) {
      platform::PostQuit(1);
    }
  });
  RunProgramLoop();
  {
    // done is set under the mutex before notifying, so the watchdog cannot miss the wake-up and
    // the join returns promptly.
    std::lock_guard lock(mutex);
    done = true;
  }
  ended.notify_one();
  watchdog.join();
  if (platform::FormWindow(MainWindowLayout()) != 0) {
    std::fprintf(stderr, "the main window is still open\n");
    std::_Exit(11);
  }
  std::fprintf(stderr, "before: %zu blocks\n", State().blocks.size());
  platform::RunExitCleanup();  // an earlier entry into the exit sequence
  std::fprintf(stderr, "after: %zu blocks, raw page %s\n", State().blocks.size(),
               State().lastRawPage.Current() && !State().lastRawPage.Current()->empty()
                   ? "kept"
                   : "released");
  State().blocks = {"c"};  // a second entry must not release again
  platform::ExitWithCode(0);
}

TEST_F(ExitSequenceTest, EscEndsTheLoopAndTheCleanUpRunsOnce) {
  // The "threadsafe" style runs the death test in a freshly started test binary. This suits a
  // process that already has other threads running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The trailing "$" requires the "after" line to be the last stderr output before the exit.
  EXPECT_EXIT(EscThenLeave(screen), ::testing::ExitedWithCode(0),
              "before: 2 blocks\nafter: 0 blocks, raw page released\n$");
}

TEST(ProgramWithoutScreen, SaysSoAndShowsHowToRunItOnAVirtualScreen) {
  // With every display variable empty and SDL limited to x11, no screen can be opened. The program
  // must then exit with 1 and print a hint naming xvfb-run.
  const testing::ChildResult run = testing::RunChild(ZEZIZIV_PROGRAM, {},
                                                     {{"DISPLAY", ""},
                                                      {"WAYLAND_DISPLAY", ""},
                                                      {"ZEZIZIV_DISPLAY", ""},
                                                      {"SDL_VIDEODRIVER", "x11"}});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("needs a graphical screen"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("xvfb-run -a "), std::string::npos) << run.err;
}

}  // namespace
}  // namespace app
