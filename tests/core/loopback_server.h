#pragma once
// Loopback HTTP servers for the client tests: the stand-in service on cpp-httplib, and a
// raw socket server for the faults httplib will not produce (exact request bytes,
// truncated bodies, stalls).

#include <httplib.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace loopback {

// A cpp-httplib server on a free loopback port, running until destroyed.
class Service {
 public:
  Service();
  ~Service();
  httplib::Server& server() { return server_; }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int Port() const { return port_; }

 private:
  httplib::Server server_;
  int port_ = -1;
  std::thread thread_;
};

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

void SendAll(int fd, std::string_view bytes);
// Waits until the peer closes the connection; false when `deadline` passes first.
bool WaitForPeerClose(int fd, std::chrono::milliseconds deadline);
// A loopback port that nothing listens on (it was free a moment ago).
int UnusedPort();

}  // namespace loopback
