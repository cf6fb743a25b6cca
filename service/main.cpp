// zeziziv-service: the stand-in video-search service on loopback.
//   zeziziv-service [--port N] [--base http://host:port] [--catalogue FILE]

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <string>

#include <pthread.h>
#include <unistd.h>

#include "service/catalogue.h"
#include "service/server.h"
#include "service/site.h"

namespace {

// The port used when --port is absent. When 0 is asked for, the port actually bound comes back
// from Bind below.
constexpr int kDefaultPort = 38765;

int Usage(const char* problem) {
  if (problem) std::fprintf(stderr, "zeziziv-service: %s\n", problem);
  std::fprintf(stderr,
               "usage: zeziziv-service [--port N] [--base http://HOST:PORT] [--catalogue FILE]\n"
               "  --port       port on 127.0.0.1 (default %d; 0 picks a free one)\n"
               "  --base       scheme and host written into thumbnail and redirect links\n"
               "               (default: the service's own address)\n"
               "  --catalogue  the video list (default %s)\n",
               kDefaultPort, ZEZIZIV_DEFAULT_CATALOGUE);
  // Exit status is 2 for a usage error and 0 when help was asked for.
  return problem ? 2 : 0;
}

bool ParsePort(const char* text, int& port) {
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  // An empty string, trailing characters such as "80x", negatives and values past 65535 are all
  // refused.
  if (!*text || *end || value < 0 || value > 65535) return false;
  port = static_cast<int>(value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int port = kDefaultPort;
  std::string base;
  std::string cataloguePath = ZEZIZIV_DEFAULT_CATALOGUE;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    // Help is tested before the value check, so a lone "--help" as the last argument still prints
    // usage.
    if (flag == "--help" || flag == "-h") return Usage(nullptr);
    // Every other flag takes the next argument as its value, and a flag given twice keeps the
    // later value.
    if (i + 1 >= argc) return Usage(("missing the value of " + flag).c_str());
    const char* value = argv[++i];
    if (flag == "--port") {
      if (!ParsePort(value, port)) return Usage("--port takes a number from 0 to 65535");
    } else if (flag == "--base") {
      base = value;
      if (!service::IsServiceBase(base))
        return Usage("--base takes http:// and a host, with no path or trailing slash");
    } else if (flag == "--catalogue") {
      cataloguePath = value;
    } else {
      return Usage(("unknown option " + flag).c_str());
    }
  }

  // The catalogue is loaded and checked before anything listens, so a bad file ends the program
  // without opening a port.
  service::Catalogue catalogue = service::LoadCatalogue(cataloguePath);
  if (!catalogue.error.empty()) {
    std::fprintf(stderr, "zeziziv-service: %s\n", catalogue.error.c_str());
    return 1;
  }

  // Signals are taken by sigwait below, so every thread must have them blocked before
  // the server starts its own.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // Ignored so that a write to a client that has gone away returns an error instead of ending the
  // process.
  std::signal(SIGPIPE, SIG_IGN);

  service::SearchServer server;
  const int bound = server.Bind(port);
  // Bind returns 0 on failure and otherwise the port it bound. That port differs from `port` when
  // 0 was asked for, and it feeds the default base below.
  if (bound == 0) {
    std::fprintf(stderr, "zeziziv-service: cannot listen on 127.0.0.1:%d (%s)\n", port,
                 std::strerror(errno));
    return 1;
  }
  if (base.empty()) base = "http://127.0.0.1:" + std::to_string(bound);
  // Taken before the move into Site, after which catalogue.videos no longer holds the list.
  const size_t videoCount = catalogue.videos.size();
  const service::Site site(std::move(catalogue.videos), base);
  server.Serve(site);
  std::fprintf(stderr,
               "zeziziv-service: %zu videos, listening on http://127.0.0.1:%d, links to %s\n",
               videoCount, bound, base.c_str());

  int signal = 0;
  // Serve has returned by now, so the main thread only waits here for SIGINT or SIGTERM. The site
  // stays alive on this stack until Stop has run.
  sigwait(&stopSignals, &signal);
  std::fprintf(stderr, "zeziziv-service: %s, stopping\n", signal == SIGINT ? "SIGINT" : "SIGTERM");
  server.Stop();
  return 0;
}
