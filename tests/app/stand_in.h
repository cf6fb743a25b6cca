#pragma once
// The stand-in search service inside the test process, on a free loopback port, serving a
// catalogue the test chooses; it keeps the target of every request it answered.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "service/catalogue.h"
#include "service/server.h"
#include "service/site.h"

namespace app::testing {

class StandIn {
 public:
  explicit StandIn(std::vector<service::Video> videos);
  ~StandIn();
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

  bool Started() const { return !base_.empty(); }
  // "http://127.0.0.1:PORT"; the scheme and host written into its pages.
  const std::string& Base() const { return base_; }
  // The host goes dead: connections are refused from now on.
  void Stop();

  // Targets of the requests answered so far, in the order they were logged.
  std::vector<std::string> Targets() const;
  // Answered requests whose target contains the fragment.
  int CountTargets(std::string_view fragment) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> targets_;
  service::SearchServer server_;
  std::unique_ptr<service::Site> site_;
  std::string base_;
};

// Points the program's search service at base (the other addresses stay built-in). Call
// while no worker runs.
void UseSearchBase(const std::string& base);

// The keyword as the program sends it: every UTF-8 byte as %XX.
std::string EncodedKeyword(std::string_view utf8);

}  // namespace app::testing
