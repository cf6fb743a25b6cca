#include "service/server.h"

#include <httplib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>

#include "service/guarded_server.h"
#include "service/site.h"

namespace service {
namespace {

constexpr size_t kLoggedTargetBytes = 300;

// httplib runs a request's routing and its logging on the same thread, one request
// after another, so the start time can wait in a thread-local slot between the two.
thread_local std::optional<std::chrono::steady_clock::time_point> requestStart;

std::string_view StatusText(int status) {
  switch (status) {
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 416: return "Range Not Satisfiable";
    case 431: return "Request Header Fields Too Large";
    default: return status >= 500 ? "Server Error" : "Error";
  }
}

}  // namespace

std::string FormatLogLine(std::string_view method, std::string_view target, int status,
                          size_t bytes, long long milliseconds) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string line;
  auto appendVisible = [&line](std::string_view text) {
    for (unsigned char c : text) {
      if (c > 0x20 && c < 0x7F && c != '\\') {
        line += static_cast<char>(c);
      } else {
        line += "\\x";
        line += kHex[c >> 4];
        line += kHex[c & 0x0F];
      }
    }
  };
  // httplib reports a request it could not parse without method and target.
  if (method.empty()) line += '-';
  appendVisible(method.substr(0, 16));
  line += ' ';
  if (target.empty()) line += '-';
  appendVisible(target.substr(0, kLoggedTargetBytes));
  if (target.size() > kLoggedTargetBytes) line += "...";
  line += ' ' + std::to_string(status) + ' ' + std::to_string(bytes) + ' ' +
          std::to_string(milliseconds) + "ms";
  return line;
}

SearchServer::SearchServer(LogSink log, ServingLimits limits)
    : log_(std::move(log)), limits_(limits) {
  if (!log_) {
    log_ = [](std::string_view line) {
      std::string text(line);
      text += '\n';
      // One write per line keeps lines from different threads whole.
      std::fwrite(text.data(), 1, text.size(), stderr);
    };
  }
}

SearchServer::~SearchServer() { Stop(); }

int SearchServer::Bind(int port) {
  if (http_) return 0;
  // Replies made up for a request httplib never saw are logged without method and target.
  auto http = std::make_unique<GuardedServer>(
      limits_, [this](int status, size_t bytes) { log_(FormatLogLine("", "", status, bytes, 0)); });
  http->set_keep_alive_max_count(100);
  // httplib writes head and body separately; without no-delay, Nagle and delayed ACKs
  // hold every keep-alive reply back by some 40 ms. Set before binding: accepted
  // sockets take it from the listening one.
  http->set_tcp_nodelay(true);
  // httplib's default is SO_REUSEPORT, which lets a second service bind the same port
  // and take a share of the requests; a busy port must make the start fail instead.
  // SO_REUSEADDR still allows a restart while old connections linger in TIME_WAIT.
  http->set_socket_options([this](int socket) {
    int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listeningSocket_ = socket;
  });
  int bound = port == 0 ? http->bind_to_any_port("127.0.0.1")
                        : (http->bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound <= 0) return 0;
  // httplib listens with a backlog of 5: a burst of new connections beyond that, or any
  // arriving while the serving threads start, waits a second for the client to try again.
  listen(listeningSocket_, SOMAXCONN);
  http_ = std::move(http);
  return bound;
}

void SearchServer::Serve(const Site& site) {
  if (!http_ || listener_.joinable()) return;
  httplib::Server* http = http_.get();

  http->set_pre_routing_handler([](const httplib::Request&, httplib::Response& response) {
    requestStart = std::chrono::steady_clock::now();
    // Too many headers or a body: answered without routing.
    if (const Breach breach = GuardedServer::CurrentBreach(); breach != Breach::None) {
      response.status = BreachStatus(breach);
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  http->Get(".*", [&site](const httplib::Request& request, httplib::Response& response) {
    Reply reply = site.Get(request.target);
    response.status = reply.status;
    if (!reply.location.empty()) response.set_header("Location", reply.location);
    response.set_content(std::move(reply.body), reply.contentType);
  });
  // Errors httplib answers itself (an over-long request line, an unknown method) get
  // a plain explanation instead of an empty body.
  http->set_error_handler([](const httplib::Request&, httplib::Response& response) {
    // httplib reports a head cut short by a serving limit as malformed; say which limit.
    if (const Breach breach = GuardedServer::CurrentBreach(); breach != Breach::None) {
      response.status = BreachStatus(breach);
      response.body.clear();
      response.set_header("Connection", "close");
    }
    if (!response.body.empty()) return;
    response.set_content(
        std::to_string(response.status) + " " + std::string(StatusText(response.status)) + "\n",
        "text/plain; charset=utf-8");
  });
  http->set_logger([this](const httplib::Request& request, const httplib::Response& response) {
    long long milliseconds = 0;
    if (requestStart) {
      milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now() - *requestStart)
                         .count();
      requestStart.reset();
    }
    log_(FormatLogLine(request.method, request.target, response.status, response.body.size(),
                       milliseconds));
  });

  listener_ = std::thread([http] { http->listen_after_bind(); });
  // A stop that comes before the listening loop has begun would be lost, and the
  // loop would then run forever; the loop marks itself running as its first step.
  while (!http->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void SearchServer::Stop() {
  if (!http_) return;
  if (listener_.joinable()) {
    http_->stop();
    listener_.join();
  } else if (listeningSocket_ >= 0) {
    // httplib closes its socket only when it stops a running loop.
    close(listeningSocket_);
  }
  listeningSocket_ = -1;
  http_.reset();
}

}  // namespace service
