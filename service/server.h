#pragma once
// Serves a Site over HTTP on loopback, on threads of its own.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace httplib {
class Server;
}

namespace service {

class Site;

// What one client may cost the service. The defaults serve the program and hold off a
// broken or hostile client; tests shorten the deadline.
struct ServingLimits {
  // Connections served at once, a thread each; more wait for a free thread. Enough that a
  // few slow clients never hold up the rest.
  size_t threads = 64;
  // A request's line and headers together, and how many headers. A body is refused.
  size_t maxHeadBytes = 16 * 1024;
  size_t maxHeaders = 100;
  // A request must arrive whole within this time of its first byte; a client that trickles
  // it gets 408 and its connection closed.
  std::chrono::milliseconds requestDeadline{5000};
};

class SearchServer {
 public:
  // Receives one line per request: method, target, status, bytes, milliseconds.
  using LogSink = std::function<void(std::string_view line)>;

  // A null `log` writes the lines to stderr.
  explicit SearchServer(LogSink log = nullptr, ServingLimits limits = {});
  ~SearchServer();
  SearchServer(const SearchServer&) = delete;
  SearchServer& operator=(const SearchServer&) = delete;

  // Binds 127.0.0.1:`port` (0 picks a free one). Returns the bound port, or 0 when the
  // port cannot be bound. Binding comes first so that a site may name the port it got.
  int Bind(int port);
  // Starts serving `site` on the bound port; `site` must outlive the serving.
  void Serve(const Site& site);
  // Stops accepting, finishes the requests in flight, joins the serving thread and
  // releases the port. Safe to call more than once, and after a Bind without Serve.
  void Stop();

 private:
  LogSink log_;
  ServingLimits limits_;
  std::unique_ptr<httplib::Server> http_;
  int listeningSocket_ = -1;
  std::thread listener_;
};

// "GET /v?keyword=%61 200 5120 3ms": the target is cut to a sane length and any byte
// outside visible ASCII shown as \xNN, so a hostile target cannot forge log lines.
std::string FormatLogLine(std::string_view method, std::string_view target, int status,
                          size_t bytes, long long milliseconds);

}  // namespace service
