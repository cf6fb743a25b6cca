#include "tests/app/stand_in.h"

#include <cstdlib>

#include "app/service_addresses.h"
#include "service/query.h"

namespace app::testing {
namespace {

// Loopback requests must not go to a proxy named in the developer's environment. Set
// before any thread starts.
const bool kNoProxy = [] {
  setenv("no_proxy", "*", 1);
  setenv("NO_PROXY", "*", 1);
  return true;
}();

}  // namespace

StandIn::StandIn(std::vector<service::Video> videos)
    : server_([this](std::string_view line) {
        // "GET /v?keyword=%61 200 5120 3ms": the target is the second field.
        const size_t start = line.find(' ');
        const size_t end = line.find(' ', start + 1);
        // A line without two spaces is not logged.
        if (start == std::string_view::npos || end == std::string_view::npos) return;
        std::lock_guard lock(mutex_);
        targets_.emplace_back(line.substr(start + 1, end - start - 1));
      }) {
  (void)kNoProxy;
  // Port 0 asks for any free port; on failure base_ stays empty, so Started() is false and nothing
  // is served.
  const int port = server_.Bind(0);
  if (port <= 0) return;
  base_ = "http://127.0.0.1:" + std::to_string(port);
  // The site needs base_ for its pages' addresses, so it is built after base_ and before Serve.
  site_ = std::make_unique<service::Site>(std::move(videos), base_);
  server_.Serve(*site_);
}

StandIn::~StandIn() { server_.Stop(); }

void StandIn::Stop() { server_.Stop(); }

std::vector<std::string> StandIn::Targets() const {
  std::lock_guard lock(mutex_);
  return targets_;
}

int StandIn::CountTargets(std::string_view fragment) const {
  std::lock_guard lock(mutex_);
  int count = 0;
  // A target counts once however often the fragment occurs in it.
  for (const std::string& target : targets_) count += target.find(fragment) != std::string::npos;
  return count;
}

void UseSearchBase(const std::string& base) {
  ServiceAddresses addresses = BuiltInAddresses();
  addresses.searchBase = base;
  UseAddresses(std::move(addresses));
}

std::string EncodedKeyword(std::string_view utf8) { return service::PercentEncodeAll(utf8); }

}  // namespace app::testing
