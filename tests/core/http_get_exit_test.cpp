// A fetch still running when the process exits: the exit stops it and waits until it has
// left libcurl, which the TLS library's own exit handler then tears down safely. Without
// that, the exit ends the process under the fetch (or frees what it still uses).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "core/http_get.h"
#include "loopback_server.h"

namespace {

using namespace std::chrono_literals;

// Runs in the death test's own process.
[[noreturn]] void ExitDuringAStalledFetch() {
  // The exit waits for the fetch to return, not for the line the thread writes after it. This
  // handler runs after the exit's own (registered later, when libcurl is set up) and gives
  // the thread time to write it; a fetch that never returns never writes it.
  static std::atomic<bool> told{false};
  std::atexit([] {
    for (int i = 0; i < 5000 && !told.load(); ++i) std::this_thread::sleep_for(1ms);
  });
  // Reads the request and then sends nothing.
  auto* stalls =
      new loopback::RawServer([](int, const std::string&) { std::this_thread::sleep_for(60s); });
  std::thread([base = stalls->Base()] {
    core::HttpGet(base + "/");
    std::fputs("the fetch ended\n", stderr);
    told.store(true);
  }).detach();
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (stalls->Requests().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  if (stalls->Requests().empty()) {
    std::fputs("the request never arrived\n", stderr);
    std::_Exit(2);
  }
  std::exit(0);
}

TEST(HttpGetAtExit, ARunningFetchEndsBeforeTheProcessDoes) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ExitDuringAStalledFetch(), testing::ExitedWithCode(0), "the fetch ended");
}

// Runs in the death test's own process: a fetch asked for by an exit handler that runs
// after the gate closed.
[[noreturn]] void FetchFromAnExitHandler() {
  static auto* pages = new loopback::PageServer([](const std::string&) {
    loopback::Reply reply;
    reply.body = "page";
    return reply;
  });
  std::atexit([] {
    std::fputs(core::HttpGet(pages->Base() + "/").empty() ? "refused\n" : "fetched\n", stderr);
  });
  // Sets libcurl up, after which the gate closes ahead of every handler registered before.
  if (core::HttpGet(pages->Base() + "/") != "page") {
    std::fputs("the first fetch failed\n", stderr);
    std::_Exit(2);
  }
  std::exit(0);
}

TEST(HttpGetAtExit, NothingIsFetchedOnceTheExitBegan) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(FetchFromAnExitHandler(), testing::ExitedWithCode(0), "refused");
}

}  // namespace
