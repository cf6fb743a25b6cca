#pragma once
// Runs a program in a child process with a deadline and collects what it wrote.

#include <string>
#include <utility>
#include <vector>

namespace app::testing {

struct ChildResult {
  int exitCode = -1;  // -1: killed by a signal, or not started
  std::string out, err;
};

// Runs program with args (no shell), the environment of this process with `set` applied
// ("" as a value removes the variable). Fails the current test when it has not ended
// within deadlineMs; it is then killed.
ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     const std::vector<std::pair<std::string, std::string>>& set = {},
                     int deadlineMs = 30000);

}  // namespace app::testing
