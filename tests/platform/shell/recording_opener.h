#pragma once
// Points OpenUrl at opener_recorder for the life of the object and reads back what it was
// asked to open. The recorder's path comes from the build (ZEZIZIV_OPENER_RECORDER).

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/shell.h"

namespace platform::testing {

class RecordingOpener {
 public:
  RecordingOpener() {
    std::string pattern = ::testing::TempDir() + "opener.XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
    EXPECT_FALSE(dir_.empty()) << "no temporary folder";
    setenv(kOpenerVariable, ZEZIZIV_OPENER_RECORDER, 1);
    setenv("ZEZIZIV_OPENER_LOG", LogPath().c_str(), 1);
  }
  ~RecordingOpener() {
    WaitForOpeners(kDeadlineMs);
    unsetenv(kOpenerVariable);
    unsetenv("ZEZIZIV_OPENER_LOG");
    unsetenv("ZEZIZIV_OPENER_FDS");
    unsetenv("ZEZIZIV_OPENER_HOLD");
    for (const char* name : {"log", "fds", "hold"}) unlink((dir_ + "/" + name).c_str());
    rmdir(dir_.c_str());
  }
  RecordingOpener(const RecordingOpener&) = delete;
  RecordingOpener& operator=(const RecordingOpener&) = delete;

  // Every address opened so far, in the order the openers wrote them, once all have ended.
  std::vector<std::string> Opened() const { return Lines(LogPath()); }
  // Forgets what has been opened so far.
  void Clear() const {
    WaitForOpeners(kDeadlineMs);
    unlink(LogPath().c_str());
  }

  std::string LogPath() const { return dir_ + "/log"; }
  std::string Path(const char* name) const { return dir_ + "/" + name; }

  static std::vector<std::string> Lines(const std::string& path) {
    EXPECT_TRUE(WaitForOpeners(kDeadlineMs))
        << "an opener was still running after " << kDeadlineMs << " ms";
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  static constexpr int kDeadlineMs = 20000;

 private:
  std::string dir_;
};

}  // namespace platform::testing
