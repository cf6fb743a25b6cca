#pragma once
// One HTTP GET, shared by the search client and the thumbnail downloads.

#include <chrono>
#include <cstddef>
#include <string_view>

#include "core/text.h"

namespace core {

// The body of the response to a GET of `address`, whatever its status code; the bytes
// read so far when the transfer breaks off; empty for an empty address or a failed
// connection. Safe to call from several threads at once.
//
// Only http and https are fetched, redirects included (at most 10 of them). A server
// that does not connect within 10 s, or that sends less than 1 byte/s for 15 s, ends the
// transfer, and a body is cut at 32 MiB: a dead or endless server never hangs a caller.
Bytes HttpGet(std::string_view address);

// The limits above. Tests shorten the time-outs; the program always uses the defaults.
struct HttpGetLimits {
  std::chrono::milliseconds connectTimeout{10'000};
  // The transfer ends when less than 1 byte per second arrived over this long.
  std::chrono::milliseconds stallTimeout{15'000};
  size_t maxBodyBytes = size_t{32} << 20;
  long maxRedirects = 10;
};
Bytes HttpGet(std::string_view address, const HttpGetLimits& limits);

}  // namespace core
