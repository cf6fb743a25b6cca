/*
 * Loopback test servers on plain POSIX sockets. Each RawServer owns a listening socket on a
 * kernel-chosen port and a thread that accepts one connection at a time. For each connection it
 * reads the request head, records it, hands the socket to the callback and closes it. PageServer
 * puts a route over that callback and turns the request target into an HTTP/1.0 reply. A pipe
 * written by the destructor is what ends the thread's poll loop. FullBacklog fills a zero-sized
 * listen queue with pending nonblocking connects.
 */
#include "tests/core/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>

namespace loopback {
namespace {

constexpr auto kReadDeadline = std::chrono::seconds(10);

int ListeningSocket(int& port, int backlog = 16) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket");
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port; getsockname then reads it back into `port`.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, backlog) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    // Closing before the throw keeps a failed setup from leaking the descriptor.
    close(fd);
    throw std::runtime_error("bind/listen");
  }
  port = ntohs(addr.sin_port);
  return fd;
}

// Reads up to the blank line that ends a request head; what it got when the deadline passes.
std::string ReadRequestHead(int fd) {
  std::string head;
  const auto deadline = std::chrono::steady_clock::now() + kReadDeadline;
  while (head.find("\r\n\r\n") == std::string::npos) {
    // The poll wait is the time left to one shared deadline, so the whole head gets ten seconds,
    // not each read.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[4096];
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    // A peer close or error ends the read with the partial head, as does a poll timeout.
    if (n <= 0) break;
    head.append(buffer, static_cast<size_t>(n));
  }
  return head;
}

}  // namespace

PageServer::PageServer(Route route)
    : raw_([route = std::move(route)](int fd, const std::string& request) {
        // "GET <target> HTTP/1.0"
        size_t from = request.find(' ') + 1;
        // The target is the text between the first and second space, e.g. "GET /v?k=1 HTTP/1.0"
        // gives "/v?k=1".
        std::string target = request.substr(from, request.find(' ', from) - from);
        Reply reply = route(target);
        std::string head = "HTTP/1.0 " + std::to_string(reply.status) +
                           " Status\r\nContent-Type: text/html\r\n" +
                           "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        if (!reply.location.empty()) head += "Location: " + reply.location + "\r\n";
        // Head and body go out in separate sends; Run closes the connection after this returns.
        SendAll(fd, head + "\r\n");
        SendAll(fd, reply.body);
      }) {}

namespace {

std::string PercentDecoded(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A '%' is decoded only with two bytes behind it: "a%2F" gives "a/", while a trailing "%2" is
    // copied as it stands.
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The raw value of `key`, or no value.
std::optional<std::string_view> RawQueryValue(std::string_view target, std::string_view key) {
  size_t query = target.find('?');
  if (query == std::string_view::npos) return std::nullopt;
  std::string_view rest = target.substr(query + 1);
  while (!rest.empty()) {
    std::string_view pair = rest.substr(0, rest.find('&'));
    rest.remove_prefix(std::min(rest.size(), pair.size() + 1));
    // The first pair whose name matches wins. A bare key with no '=' counts as present with an
    // empty value: for "/p?a=1&b", key "b" gives "" and HasQueryKey is true.
    if (pair.substr(0, pair.find('=')) == key)
      return pair.find('=') == std::string_view::npos ? std::string_view()
                                                      : pair.substr(pair.find('=') + 1);
  }
  return std::nullopt;
}

}  // namespace

std::string QueryValue(const std::string& target, const std::string& key) {
  auto value = RawQueryValue(target, key);
  return value ? PercentDecoded(*value) : std::string();
}

bool HasQueryKey(const std::string& target, const std::string& key) {
  return RawQueryValue(target, key).has_value();
}

RawServer::RawServer(Respond respond) : respond_(std::move(respond)) {
  listenFd_ = ListeningSocket(port_);
  if (pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  // The thread starts last, once every descriptor it polls is open.
  thread_ = std::thread([this] { Run(); });
}

RawServer::~RawServer() {
  // The wake byte makes Run return. The join waits for any callback under way, and the descriptors
  // close only afterwards, so the thread never polls a closed one.
  char byte = 1;
  (void)!write(wake_[1], &byte, 1);
  thread_.join();
  close(listenFd_);
  close(wake_[0]);
  close(wake_[1]);
}

std::vector<std::string> RawServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void RawServer::Run() {
  for (;;) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    // Wake is checked before accept, so once shutdown is asked, a waiting connection is not
    // served.
    if (fds[1].revents != 0) return;
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::string head = ReadRequestHead(fd);
    {
      std::lock_guard lock(mutex_);
      // The head is recorded before the callback runs, so Requests() shows it even while the
      // callback stalls.
      requests_.push_back(head);
    }
    respond_(fd, head);
    close(fd);
  }
}

FullBacklog::FullBacklog() {
  // A backlog of 0 keeps the accept queue minimal, and nothing ever accepts from it.
  listenFd_ = ListeningSocket(port_, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port_));
  // Connect until an attempt stays pending: then the queue is full.
  for (int i = 0; i < 64; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) break;
    clients_.push_back(fd);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) continue;
    pollfd p{fd, POLLOUT, 0};
    // A poll timeout means this connect is still pending, so the queue is full. The clients stay
    // open to keep it full until the destructor.
    if (poll(&p, 1, 200) == 0) return;
  }
  throw std::runtime_error("the accept queue did not fill");
}

FullBacklog::~FullBacklog() {
  for (int fd : clients_) close(fd);
  close(listenFd_);
}

void SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a send to a closed peer into an error return instead of SIGPIPE; any
    // error or zero stops quietly.
    ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

bool WaitForPeerClose(int fd, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    // Poll timeouts and errors loop back to the deadline check; received data is discarded.
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[256];
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    // Both an orderly close (0) and an error count as the peer having closed.
    if (n <= 0) return true;
  }
}

int UnusedPort() {
  int port = -1;
  // The port is free only until something else binds it.
  close(ListeningSocket(port));
  return port;
}

}  // namespace loopback
