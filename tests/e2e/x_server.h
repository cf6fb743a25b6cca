#pragma once
// What the end-to-end tests need around a real X screen: a private Xvfb on a free display,
// the desktop tools run against it (xdotool, import), screenshots read back as pixels, and
// a folder for artifacts.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

// Xvfb with one 1280 x 1024 x 24 screen and a black background, on a display number the
// server picks itself (so parallel tests never collide). Stopped by the destructor.
class XServer {
 public:
  XServer() = default;
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // False, with the reason in *why, when Xvfb cannot be started.
  bool Start(std::string* why);
  // ":N"; also put into this process's DISPLAY by Start.
  const std::string& Display() const { return display_; }

 private:
  int pid_ = -1;
  std::string display_;
};

// Runs a program (no shell) with the given arguments and waits for it, up to the deadline
// (then it is killed and the test fails). Its exit status, -1 when it did not exit; its
// standard output goes to *output when given.
int Run(const std::vector<std::string>& argv, std::string* output = nullptr,
        int deadlineMs = 30000);

// A program started without waiting for it, for input tools that must run while the
// caller's event loop keeps going (xdotool types Unicode through a key mapping that it
// undoes right after each key, so the events must be read while it runs).
class Child {
 public:
  // With captureOutput, its standard output is read line by line (WaitForLine).
  explicit Child(const std::vector<std::string>& argv, bool captureOutput = false);
  ~Child();  // kills it when still running
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  bool Started() const { return pid_ > 0; }
  // True once it has exited; *code gets its exit status (-1 when killed by a signal).
  bool Exited(int* code);
  // Waits for the next output line that starts with the prefix (lines before it are
  // passed over); false when none came before the deadline or the output ended.
  bool WaitForLine(std::string_view prefix, std::string* line = nullptr, int deadlineMs = 20000);
  // Every line read so far.
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  int pid_ = -1;
  int output_ = -1;  // read end of the output pipe
  std::string partial_;
  std::vector<std::string> lines_;
  size_t nextLine_ = 0;
  bool exited_ = false;
  int code_ = -1;
};

// A screenshot of the whole screen, as 0xAARRGGBB pixels.
struct Screenshot {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const;  // 0 outside
};
// Saves the root window as a PNG at path and reads it back.
bool TakeScreenshot(const std::string& path, Screenshot* out);

// $ARTIFACTS_DIR when set, else the build's artifacts folder; made when missing.
std::string ArtifactsDir();

// Calls step until done() holds or the deadline passes; true when done() held. step is
// where the caller lets its loop run (pumps events), a bounded wait each time.
bool PumpUntil(const std::function<bool()>& done, const std::function<void()>& step,
               int deadlineMs = 10000);

// Colour channels closer than the tolerance (anti-aliasing, JPEG, rounding).
bool NearColor(uint32_t a, uint32_t b, int tolerance = 8);
std::string ColorText(uint32_t argb);

}  // namespace e2e
