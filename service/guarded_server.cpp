// The connection loop that httplib runs for each accepted socket, done again over a stream
// that enforces the serving limits; parsing, routing and replies stay httplib's.
//
//   WaitFor              poll in short slices, so a stopping server is noticed
//   GuardedStream        byte budget and deadline per request, buffered reads
//   GuardedServer        the keep-alive loop, the checks after the head, the made-up replies

#include "service/guarded_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

namespace service {
namespace {

using Clock = std::chrono::steady_clock;

// How often a wait looks whether the server is stopping.
constexpr auto kStopCheck = std::chrono::milliseconds(50);
// After a breach, what the client still sends is read and dropped for a while before the
// connection closes: closing with unread input resets the connection, and the client could
// lose the reply that tells it what went wrong.
constexpr size_t kDrainBytes = size_t{1} << 20;
constexpr auto kDrainTime = std::chrono::seconds(1);

struct Connection {
  Breach breach = Breach::None;
  void Note(Breach found) {
    if (breach == Breach::None) breach = found;
  }
};
thread_local Connection* current = nullptr;

// Waits until the socket has `events`; false at the deadline or when the server stops.
bool WaitFor(socket_t sock, short events, Clock::time_point deadline,
             const std::atomic<socket_t>& listening) {
  for (;;) {
    if (listening == INVALID_SOCKET) return false;
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return false;
    const auto slice = std::min<Clock::duration>(left, kStopCheck);
    pollfd fd{sock, events, 0};
    const int ready =
        poll(&fd, 1, int(std::chrono::ceil<std::chrono::milliseconds>(slice).count()));
    // A hang-up or an error counts as ready: the read or write that follows tells which.
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

std::string_view BreachText(Breach breach) {
  switch (breach) {
    case Breach::LineTooLong: return "URI Too Long";
    case Breach::HeadTooLarge:
    case Breach::TooManyHeaders: return "Request Header Fields Too Large";
    case Breach::BodySent: return "Payload Too Large";
    case Breach::TooSlow: return "Request Timeout";
    case Breach::None: break;
  }
  return "";
}

bool HasBody(const httplib::Request& request) {
  return request.has_header("Transfer-Encoding") ||
         (request.has_header("Content-Length") &&
          request.get_header_value("Content-Length") != "0");
}

class GuardedStream : public httplib::Stream {
 public:
  GuardedStream(socket_t sock, const ServingLimits& limits, std::chrono::seconds writeTimeout,
                const std::atomic<socket_t>& listening, Connection& connection)
      : sock_(sock),
        limits_(limits),
        writeTimeout_(writeTimeout),
        listening_(listening),
        connection_(connection) {}

  // Waits up to `idle` for the next request to begin.
  bool AwaitRequest(std::chrono::seconds idle) {
    return at_ < filled_ || WaitFor(sock_, POLLIN, Clock::now() + idle, listening_);
  }
  void BeginRequest() {
    readBytes_ = 0;
    written_ = 0;
    lineEnded_ = false;
    deadline_ = Clock::now() + limits_.requestDeadline;
  }
  size_t Written() const { return written_; }

  bool is_readable() const override {
    return at_ < filled_ || WaitFor(sock_, POLLIN, deadline_, listening_);
  }
  bool is_writable() const override {
    return WaitFor(sock_, POLLOUT, Clock::now() + writeTimeout_, listening_);
  }

  ssize_t read(char* ptr, size_t size) override {
    if (readBytes_ >= limits_.maxHeadBytes) {
      connection_.Note(lineEnded_ ? Breach::HeadTooLarge : Breach::LineTooLong);
      return -1;
    }
    if (at_ == filled_ && !Fill()) return -1;
    const size_t n = std::min({size, filled_ - at_, limits_.maxHeadBytes - readBytes_});
    std::memcpy(ptr, buffer_ + at_, n);
    lineEnded_ = lineEnded_ || std::memchr(buffer_ + at_, '\n', n) != nullptr;
    at_ += n;
    readBytes_ += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    size_t sent = 0;
    while (sent < size && is_writable()) {
      const ssize_t n = send(sock_, ptr + sent, size - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    written_ += sent;
    return sent == 0 && size > 0 ? -1 : static_cast<ssize_t>(sent);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    Address(getpeername, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    Address(getsockname, ip, port);
  }
  socket_t socket() const override { return sock_; }

 private:
  bool Fill() {
    if (!WaitFor(sock_, POLLIN, deadline_, listening_)) {
      if (Clock::now() >= deadline_) connection_.Note(Breach::TooSlow);
      return false;
    }
    ssize_t n;
    do {
      n = recv(sock_, buffer_, sizeof buffer_, 0);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return false;
    at_ = 0;
    filled_ = static_cast<size_t>(n);
    return true;
  }

  void Address(int (*query)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    ip.clear();
    port = 0;
    if (query(sock_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
      const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
      inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
      port = ntohs(v4->sin_port);
    } else if (address.ss_family == AF_INET6) {
      const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
      inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
      port = ntohs(v6->sin6_port);
    }
    ip = text;
  }

  socket_t sock_;
  const ServingLimits& limits_;
  std::chrono::seconds writeTimeout_;
  const std::atomic<socket_t>& listening_;
  Connection& connection_;
  char buffer_[4096];
  size_t at_ = 0, filled_ = 0;
  size_t readBytes_ = 0, written_ = 0;
  bool lineEnded_ = false;
  Clock::time_point deadline_ = Clock::now();
};

// Reads and drops what the client still sends, for a while, then closes.
void DrainAndClose(socket_t sock, const std::atomic<socket_t>& listening) {
  shutdown(sock, SHUT_WR);
  const auto deadline = Clock::now() + kDrainTime;
  char scrap[16384];
  for (size_t dropped = 0; dropped < kDrainBytes && WaitFor(sock, POLLIN, deadline, listening);) {
    const ssize_t n = recv(sock, scrap, sizeof scrap, 0);
    if (n <= 0) break;
    dropped += static_cast<size_t>(n);
  }
  close(sock);
}

}  // namespace

int BreachStatus(Breach breach) {
  switch (breach) {
    case Breach::LineTooLong: return 414;
    case Breach::HeadTooLarge:
    case Breach::TooManyHeaders: return 431;
    case Breach::BodySent: return 413;
    case Breach::TooSlow: return 408;
    case Breach::None: break;
  }
  return 0;
}

GuardedServer::GuardedServer(const ServingLimits& limits, CannedReplyLog log)
    : limits_(limits), log_(std::move(log)) {
  new_task_queue = [threads = limits.threads] { return new httplib::ThreadPool(threads); };
}

Breach GuardedServer::CurrentBreach() { return current ? current->breach : Breach::None; }

bool GuardedServer::process_and_close_socket(socket_t sock) {
  Connection connection;
  GuardedStream stream(sock, limits_, std::chrono::seconds(write_timeout_sec_), svr_sock_,
                       connection);
  current = &connection;
  bool served = false;
  for (size_t left = keep_alive_max_count_; left > 0; --left) {
    if (!stream.AwaitRequest(std::chrono::seconds(keep_alive_timeout_sec_))) break;
    stream.BeginRequest();
    bool clientCloses = false;
    served = process_request(
        stream, left == 1, clientCloses, [&connection, this](httplib::Request& request) {
          size_t added = 0;  // what httplib puts among the headers itself
          for (const char* name : {"REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR", "LOCAL_PORT"}) {
            added += request.headers.count(name);
          }
          if (request.headers.size() - added > limits_.maxHeaders)
            connection.Note(Breach::TooManyHeaders);
          if (HasBody(request)) connection.Note(Breach::BodySent);
          // The reply says the connection closes; the loop below closes it.
          if (connection.breach != Breach::None) {
            request.headers.erase("Connection");
            request.headers.emplace("Connection", "close");
          }
          // Ranges are ignored and the whole reply sent, as HTTP allows: the pages and pictures
          // are small, and a long Range header could otherwise multiply the reply.
          request.ranges.clear();
        });
    if (connection.breach != Breach::None) {
      // httplib gave up before it had a request to answer: the reply is made here.
      if (stream.Written() == 0) {
        const int status = BreachStatus(connection.breach);
        const std::string text =
            std::to_string(status) + " " + std::string(BreachText(connection.breach));
        const std::string body = text + "\n";
        const std::string reply = "HTTP/1.1 " + text +
                                  "\r\nContent-Type: text/plain; charset=utf-8\r\n" +
                                  "Content-Length: " + std::to_string(body.size()) +
                                  "\r\nConnection: close\r\n\r\n" + body;
        stream.write(reply.data(), reply.size());
        if (log_) log_(status, body.size());
      }
      break;
    }
    if (!served || clientCloses) break;
  }
  current = nullptr;
  if (connection.breach != Breach::None) {
    DrainAndClose(sock, svr_sock_);
  } else {
    shutdown(sock, SHUT_RDWR);
    close(sock);
  }
  return served;
}

}  // namespace service
