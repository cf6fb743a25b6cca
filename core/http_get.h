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
// that does not connect within 10 s, or from which fewer than 15 bytes arrive in any 15 s
// (less than 1 byte/s), ends the transfer; so does a minute in all, whatever arrives; and a
// body is cut at 32 MiB: a dead, slow or endless server never hangs a caller. When the
// process exits, running fetches end and the exit waits for them, two seconds at most, so
// no thread is inside libcurl while it is torn down; fetches asked for after that get
// nothing.
Bytes HttpGet(std::string_view address);

// A page or a thumbnail has no business taking longer than this, redirects included.
inline constexpr std::chrono::milliseconds kFetchDeadline{60'000};

// The limits above. Tests shorten the time-outs; the program always uses the defaults.
struct HttpGetLimits {
  std::chrono::milliseconds connectTimeout{10'000};
  // The transfer ends when, over any stretch this long, less than 1 byte per second
  // arrived (headers count).
  std::chrono::milliseconds stallTimeout{15'000};
  // The whole GET, from the first connection to the last byte.
  std::chrono::milliseconds totalDeadline = kFetchDeadline;
  size_t maxBodyBytes = size_t{32} << 20;
  long maxRedirects = 10;
};
Bytes HttpGet(std::string_view address, const HttpGetLimits& limits);

}  // namespace core
