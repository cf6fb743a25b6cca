// A soak run of the search flow in the program's main window (headless display), against
// the stand-in service's pages served on loopback with a random delay each:
//
//   1. overlapping searches: each starts before the one before it has its page, so many
//      workers fetch at once and all but the newest are ended by force
//   2. searches in a row: each waits for its listing
//
// It prints the resident and peak memory (VmRSS, VmHWM), the threads of the process and the
// entries of the window system's thread table after the warm-up, after phase 1 and every
// fifth of phase 2. Memory must level off: the run fails when the last row of phase 2 holds
// more than kLevelKb above its first. Not a test: scripts/soak.sh runs it.
//
//   soak_driver [OVERLAPPING [IN_A_ROW [MAX_DELAY_MS]]]   (defaults 1000, 10000, 100)

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "app/handlers.h"
#include "app/main_window.h"
#include "app/search_flow.h"
#include "app/search_state.h"
#include "app/service_addresses.h"
#include "core/encoding.h"
#include "platform/controls/controls.h"
#include "platform/form.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "service/catalogue.h"
#include "service/site.h"

namespace {

// 34 titles of the catalogue hold it, so every search lists a full first page.
constexpr const char* kKeyword = "合集";
constexpr int kListed = 20;
constexpr unsigned kDeadlineMs = 30000;
// Growth allowed over phase 2: allocator and cache noise, far below what a leak of a few
// hundred bytes a search would add over thousands of searches.
constexpr long kLevelKb = 1024;

// A field of /proc/self/status ("VmRSS", "VmHWM", "Threads"), as its number.
long Status(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.compare(0, field.size() + 1, field + ":") == 0)
      return std::atol(line.c_str() + field.size() + 1);
  }
  return -1;
}

void Report(const char* phase, long searches) {
  std::printf("%-28s %8ld %10ld %10ld %8ld %8zu\n", phase, searches, Status("VmRSS"),
              Status("VmHWM"), Status("Threads"), platform::ThreadEntryCount());
  std::fflush(stdout);
}

bool Listed() {
  return !platform::IsWindowVisible(app::MainControl("loadingLabel")) &&
         platform::Send(app::MainControl("resultList"), platform::LB_GETCOUNT) == kListed;
}

// Every worker has returned once the process is back to the threads it had before, apart
// from the spare threads that wait for the next routine (at most platform::kSpareThreads).
bool WorkersGone(long threadsBefore) {
  return platform::RunUntil(
      [&] { return Status("Threads") - long(platform::SpareThreadCount()) <= threadsBefore; },
      kDeadlineMs);
}

}  // namespace

int main(int argc, char** argv) {
  const long overlapping = argc > 1 ? std::atol(argv[1]) : 1000;
  const long inARow = argc > 2 ? std::atol(argv[2]) : 10000;
  const int maxDelayMs = argc > 3 ? std::atoi(argv[3]) : 100;
  setenv("no_proxy", "*", 1);

  service::Catalogue catalogue = service::LoadCatalogue(ZEZIZIV_CATALOGUE);
  if (!catalogue.error.empty()) {
    std::fprintf(stderr, "soak_driver: catalogue: %s\n", catalogue.error.c_str());
    return 1;
  }

  // The stand-in's pages, each after a random delay while the delay is on. Enough threads
  // that every overlapping request is taken at once and only its delay holds it.
  std::atomic<bool> delaying{true};
  httplib::Server server;
  server.new_task_queue = [] { return new httplib::ThreadPool(128); };
  const int port = server.bind_to_any_port("127.0.0.1");
  const service::Site site(std::move(catalogue.videos), "http://127.0.0.1:" + std::to_string(port));
  server.Get(".*", [&](const httplib::Request& request, httplib::Response& response) {
    thread_local std::minstd_rand random(std::random_device{}());
    if (delaying)
      std::this_thread::sleep_for(std::chrono::milliseconds(random() % (maxDelayMs + 1)));
    service::Reply reply = site.Get(request.target);
    response.status = reply.status;
    response.set_content(std::move(reply.body), reply.contentType);
  });
  std::thread listener([&] { server.listen_after_bind(); });
  for (int waited = 0; !server.is_running() && waited < 5000; ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  if (port <= 0 || platform::StartHeadless() == nullptr) {
    std::fprintf(stderr, "soak_driver: no server or no window system\n");
    return 1;
  }
  platform::RegisterStandardControls();
  app::ServiceAddresses addresses = app::BuiltInAddresses();
  addresses.searchBase = "http://127.0.0.1:" + std::to_string(port);
  app::UseAddresses(addresses);
  app::CreateSearchState();
  app::RegisterHandlers();
  if (platform::LoadForm(app::MainWindowLayout()) == 0) {
    std::fprintf(stderr, "soak_driver: the main window cannot be made\n");
    return 1;
  }
  platform::SetWindowText(app::MainControl("keywordEdit"), core::Utf8ToGbk(kKeyword));

  std::printf("%-28s %8s %10s %10s %8s %8s\n", "phase", "searches", "RSS kB", "peak kB", "threads",
              "entries");
  const long threadsBefore = Status("Threads");
  app::StartSearch();
  if (!platform::RunUntil(Listed, kDeadlineMs) || !WorkersGone(threadsBefore)) {
    std::fprintf(stderr, "soak_driver: the first search listed nothing\n");
    return 1;
  }
  Report("warm-up", 1);

  // Phase 1: a new search every millisecond or so, the loop served in between.
  for (long i = 0; i < overlapping; ++i) {
    app::StartSearch();
    platform::RunUntil([] { return false; }, 1);
  }
  if (!platform::RunUntil(Listed, kDeadlineMs) || !WorkersGone(threadsBefore)) {
    std::fprintf(stderr, "soak_driver: the overlapping searches did not settle\n");
    return 1;
  }
  Report("overlapping, random delays", overlapping);

  // Phase 2: one search after another, each listed before the next.
  delaying = false;
  long firstRss = -1, lastRss = -1;
  for (long i = 1; i <= inARow; ++i) {
    app::StartSearch();
    if (!platform::RunUntil(Listed, kDeadlineMs)) {
      std::fprintf(stderr, "soak_driver: search %ld listed nothing\n", i);
      return 1;
    }
    if (inARow >= 5 && i % (inARow / 5) == 0) {
      WorkersGone(threadsBefore);
      Report("in a row", i);
      lastRss = Status("VmRSS");
      if (firstRss < 0) firstRss = lastRss;
    }
  }

  platform::Stop();
  server.stop();
  listener.join();
  if (lastRss - firstRss > kLevelKb) {
    std::printf(
        "memory did not level off: %ld kB more after the last fifth of the searches in a row\n",
        lastRss - firstRss);
    return 1;
  }
  std::printf(
      "memory levelled off: %ld kB between the first and the last fifth of the searches in a row\n",
      lastRss - firstRss);
  return 0;
}
