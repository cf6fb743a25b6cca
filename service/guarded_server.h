#pragma once
// httplib's server with the limits its own connection loop lacks: a request's head is read
// within a byte budget and a deadline, header count is capped, bodies are refused, and a
// client that breaks a limit gets a clear status and its connection closed.

#include <httplib.h>

#include <functional>

#include "service/server.h"

namespace service {

// What a request broke of the serving limits, found while it was read.
enum class Breach { None, LineTooLong, HeadTooLarge, TooManyHeaders, BodySent, TooSlow };

// 414, 431, 431, 413 and 408; 0 for None.
int BreachStatus(Breach breach);

class GuardedServer : public httplib::Server {
 public:
  // Called for a reply the server makes up itself, where httplib never saw a request.
  using CannedReplyLog = std::function<void(int status, size_t bytes)>;

  GuardedServer(const ServingLimits& limits, CannedReplyLog log);

  // The breach of the request being served on the calling thread: the pre-routing and error
  // handlers answer with its status.
  static Breach CurrentBreach();

 private:
  bool process_and_close_socket(socket_t sock) override;

  ServingLimits limits_;
  CannedReplyLog log_;
};

}  // namespace service
