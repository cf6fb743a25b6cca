#pragma once
// Serves a Site over HTTP on loopback, on threads of its own.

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

class SearchServer {
 public:
  // Receives one line per request: method, target, status, bytes, milliseconds.
  using LogSink = std::function<void(std::string_view line)>;

  // A null `log` writes the lines to stderr.
  explicit SearchServer(LogSink log = nullptr);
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
  std::unique_ptr<httplib::Server> http_;
  int listeningSocket_ = -1;
  std::thread listener_;
};

// "GET /v?keyword=%61 200 5120 3ms": the target is cut to a sane length and any byte
// outside visible ASCII shown as \xNN, so a hostile target cannot forge log lines.
std::string FormatLogLine(std::string_view method, std::string_view target, int status, size_t bytes,
                          long long milliseconds);

}  // namespace service
