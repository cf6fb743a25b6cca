#pragma once
// Loopback HTTP servers for the client tests, on plain sockets: the faults they make
// (exact request bytes, truncated bodies, stalls) are beyond an HTTP library, and the
// Debian build of cpp-httplib is a library without ThreadSanitizer instrumentation, whose
// own threads draw false reports.

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace loopback {

// Answers each connection with `respond`, one connection at a time, on its own thread,
// after reading the request head. The request heads are kept in arrival order.
class RawServer {
 public:
  using Respond = std::function<void(int fd, const std::string& request)>;
  explicit RawServer(Respond respond);
  ~RawServer();
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int Port() const { return port_; }
  std::vector<std::string> Requests() const;

 private:
  void Run();

  Respond respond_;
  int listenFd_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = -1;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// A listening socket whose accept queue is full: the kernel drops further connection
// attempts, so a new connect neither succeeds nor fails until the client gives up.
class FullBacklog {
 public:
  FullBacklog();
  ~FullBacklog();
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  int listenFd_ = -1;
  int port_ = -1;
  std::vector<int> clients_;
};

// A page server on RawServer: `route` maps the request target (path and query) to a
// reply, sent as an HTTP/1.0 response with a Content-Length, and the connection closed.
struct Reply {
  int status = 200;
  std::string body;
  std::string location;  // sent as a Location header when not empty
};
class PageServer {
 public:
  using Route = std::function<Reply(const std::string& target)>;
  explicit PageServer(Route route);
  std::string Base() const { return raw_.Base(); }
  int Port() const { return raw_.Port(); }

 private:
  RawServer raw_;
};

// The percent-decoded value of `key` in the query of `target`; "" when absent.
std::string QueryValue(const std::string& target, const std::string& key);
bool HasQueryKey(const std::string& target, const std::string& key);

void SendAll(int fd, std::string_view bytes);
// Waits until the peer closes the connection; false when `deadline` passes first.
bool WaitForPeerClose(int fd, std::chrono::milliseconds deadline);
// A loopback port that nothing listens on (it was free a moment ago).
int UnusedPort();

}  // namespace loopback
