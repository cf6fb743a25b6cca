// The service against broken and hostile clients: oversized heads, bodies, long Range
// headers, and slow clients that hold connections open.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "service/catalogue.h"
#include "service/server.h"
#include "service/site.h"

namespace {

using namespace std::chrono_literals;

// A loopback connection whose reads and writes give up after `timeout`, so a silent server
// fails the test instead of hanging it.
int Connect(int port, std::chrono::seconds timeout = 10s) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  timeval limit{static_cast<time_t>(timeout.count()), 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Everything the server sends until it closes the connection (or the read times out).
std::string ReadToClose(int fd) {
  std::string received;
  char buffer[16384];
  for (;;) {
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return received;
    received.append(buffer, static_cast<size_t>(n));
  }
}

struct Reply {
  int status = 0;
  std::string head, body;
};
Reply Parse(const std::string& response) {
  Reply reply;
  const size_t headEnd = response.find("\r\n\r\n");
  if (headEnd == std::string::npos || response.compare(0, 9, "HTTP/1.1 ") != 0) return reply;
  reply.status = std::atoi(response.c_str() + 9);
  reply.head = response.substr(0, headEnd + 2);
  reply.body = response.substr(headEnd + 4);
  return reply;
}

// Sends the request bytes on a fresh connection and reads the reply to the close.
Reply Exchange(int port, std::string_view request) {
  const int fd = Connect(port);
  if (fd < 0) return {};
  SendAll(fd, request);
  std::string response = ReadToClose(fd);
  close(fd);
  return Parse(response);
}

Reply Get(int port, std::string_view target, std::string_view extraHeaders = "") {
  return Exchange(port, "GET " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                            std::string(extraHeaders) + "Connection: close\r\n\r\n");
}

// A service of its own with the limits a test sets.
class LimitedService {
 public:
  explicit LimitedService(service::ServingLimits limits)
      : server_(
            [this](std::string_view line) {
              std::lock_guard lock(mutex_);
              log_.emplace_back(line);
            },
            limits) {
    service::Catalogue catalogue = service::LoadCatalogue(ZEZIZIV_CATALOGUE);
    port_ = server_.Bind(0);
    site_ = std::make_unique<service::Site>(std::move(catalogue.videos),
                                            "http://127.0.0.1:" + std::to_string(port_));
    server_.Serve(*site_);
  }
  ~LimitedService() { server_.Stop(); }

  int Port() const { return port_; }
  const service::Site& Site() const { return *site_; }
  bool Logged(std::string_view fragment) {
    std::lock_guard lock(mutex_);
    for (const std::string& line : log_)
      if (line.find(fragment) != std::string::npos) return true;
    return false;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> log_;
  service::SearchServer server_;
  std::unique_ptr<service::Site> site_;
  int port_ = 0;
};

TEST(ServingLimits, OversizedHeadsAndBodiesGetAClearStatusAndTheConnectionCloses) {
  LimitedService service({});
  ASSERT_NE(service.Port(), 0);
  const std::string line = "GET /v?keyword=a HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  std::string manyHeaders;
  for (int i = 0; i < 150; ++i) manyHeaders += "X-Header-" + std::to_string(i) + ": 1\r\n";
  struct Case {
    const char* name;
    std::string request;
    int status;
  } cases[] = {
      {"a header line of 64 KiB", line + "X-Long: " + std::string(64 * 1024, 'a') + "\r\n\r\n",
       431},
      {"150 headers", line + manyHeaders + "\r\n", 431},
      {"a request line of 20 000 bytes",
       "GET /v?keyword=" + std::string(20000, 'a') + " HTTP/1.1\r\n\r\n", 414},
      {"a body on a GET", line + "Content-Length: 100000\r\n\r\n" + std::string(100000, 'b'), 413},
      {"a chunked body",
       line + "Transfer-Encoding: chunked\r\n\r\n10\r\n0123456789abcdef\r\n0\r\n\r\n", 413},
      {"a body on a POST", "POST /v?keyword=a HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", 413},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reply ends with the connection: Exchange reads to the close.
    const Reply reply = Exchange(service.Port(), c.request);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_NE(reply.head.find("Connection: close"), std::string::npos) << reply.head;
    EXPECT_EQ(reply.body.substr(0, 3), std::to_string(c.status)) << reply.body;
    EXPECT_EQ(Get(service.Port(), "/v?keyword=%61").status, 200) << "serving goes on";
  }
  // Right up to the limits, a request is served.
  std::string hundredHeaders;
  for (int i = 0; i < 98; ++i) hundredHeaders += "X-" + std::to_string(i) + ": 1\r\n";
  EXPECT_EQ(Get(service.Port(), "/v?keyword=%61", hundredHeaders).status, 200);
  EXPECT_TRUE(service.Logged("- - 414 ")) << "a reply the server made up is logged too";
}

TEST(ServingLimits, RangesAreIgnoredSoALongRangeHeaderCannotMultiplyTheReply) {
  LimitedService service({});
  ASSERT_NE(service.Port(), 0);
  const std::string path = "/thumb/" + service::ThumbnailFileName(service.Site().Videos().front());
  const std::string whole = service.Site().Get(path).body;
  ASSERT_GT(whole.size(), 10u);

  std::string ranges = "Range: bytes=0-" + std::to_string(whole.size() - 1);
  while (ranges.size() < 8000) ranges += ",0-" + std::to_string(whole.size() - 1);
  const Reply many = Get(service.Port(), path, ranges + "\r\n");
  EXPECT_EQ(many.status, 200) << "the whole picture, once";
  EXPECT_EQ(many.body, whole);

  const Reply one = Get(service.Port(), path, "Range: bytes=2-9\r\n");
  EXPECT_EQ(one.status, 200) << "ranges are not served";
  EXPECT_EQ(one.body, whole);
}

// Clients that hold a connection: half send nothing, half trickle one header line at a
// time without ever finishing their request.
class SlowClients {
 public:
  SlowClients(int port, int count) {
    for (int i = 0; i < count; ++i) {
      const int fd = Connect(port);
      if (fd >= 0 && i % 2 == 1) SendAll(fd, "GET /v?keyword=a HTTP/1.1\r\n");
      fds_.push_back(fd);
    }
    trickler_ = std::thread([this] {
      while (!stop_) {
        for (size_t i = 1; i < fds_.size(); i += 2) {
          if (fds_[i] >= 0) SendAll(fds_[i], "X-Slow: 1\r\n");
        }
        ++rounds_;
        std::this_thread::sleep_for(100ms);  // the pace of the trickle, not a wait for a result
      }
    });
  }
  ~SlowClients() {
    stop_ = true;
    trickler_.join();
    for (int fd : fds_)
      if (fd >= 0) close(fd);
  }
  bool AllConnected() const {
    for (int fd : fds_)
      if (fd < 0) return false;
    return true;
  }
  int Rounds() const { return rounds_; }
  int Fd(size_t i) const { return fds_[i]; }

 private:
  std::vector<int> fds_;
  std::atomic<bool> stop_{false};
  std::atomic<int> rounds_{0};
  std::thread trickler_;
};

TEST(ServingLimits, SlowClientsDoNotStarveANormalRequest) {
  service::ServingLimits limits;
  limits.requestDeadline = 60s;  // the slow clients keep their connections for the whole test
  LimitedService service(limits);
  ASSERT_NE(service.Port(), 0);
  SlowClients slow(service.Port(), 16);
  ASSERT_TRUE(slow.AllConnected());
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (slow.Rounds() < 3 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  ASSERT_GE(slow.Rounds(), 3) << "the slow clients did not start";

  // Answered while every slow client still holds its connection (the read gives up after 10 s).
  EXPECT_EQ(Get(service.Port(), "/v?keyword=%61").status, 200);
  EXPECT_EQ(Get(service.Port(), "/thumb/nopic.png").status, 200);
}

TEST(ServingLimits, AClientThatTricklesItsRequestIsCutOffAtTheDeadline) {
  service::ServingLimits limits;
  limits.requestDeadline = 500ms;
  LimitedService service(limits);
  ASSERT_NE(service.Port(), 0);
  SlowClients slow(service.Port(), 2);
  ASSERT_TRUE(slow.AllConnected());
  // The trickling client (the second) is told why, and its connection ends.
  const Reply reply = Parse(ReadToClose(slow.Fd(1)));
  EXPECT_EQ(reply.status, 408);
  EXPECT_NE(reply.body.find("408 Request Timeout"), std::string::npos) << reply.body;
  EXPECT_TRUE(service.Logged(" 408 "));
}

}  // namespace
