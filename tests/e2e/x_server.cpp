/*
 * Gives end-to-end tests a private X display and a way to run desktop tools against it. XServer
 * spawns Xvfb with a pipe for -displayfd, reads the display number back and exports it as DISPLAY.
 * Run spawns a program and collects its standard output until it ends or a deadline passes. Child
 * spawns without waiting and splits its output into lines for WaitForLine. TakeScreenshot runs
 * import and reads the PNG back through cairo. Every wait counts down to a steady-clock deadline
 * shared through MillisecondsLeft and WaitChild.
 */
#include "tests/e2e/x_server.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

extern char** environ;

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Negative once the deadline has passed; the cast truncates, so 0.9 ms left gives 0, which callers
// treat as expired.
int MillisecondsLeft(Clock::time_point deadline) {
  return int(
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
}

// Waits for the child to exit, up to the deadline; its wait status, or -1.
int WaitChild(int pid, Clock::time_point deadline) {
  for (;;) {
    int status = 0;
    const int done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (done < 0) return -1;
    if (MillisecondsLeft(deadline) <= 0) return -1;
    // waitpid has no time-out; poll it briefly until the deadline.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

// pid_ stays at or below zero unless Start spawned the server. Xvfb gets 10 s to exit on SIGTERM,
// then it is killed and reaped with a blocking wait so no zombie is left.
XServer::~XServer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  if (WaitChild(pid_, Clock::now() + std::chrono::seconds(10)) == -1) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool XServer::Start(std::string* why) {
  int ends[2];
  if (pipe(ends) != 0) {
    *why = "pipe failed";
    return false;
  }
  // -displayfd: the server takes the first free display number and writes it to the pipe
  // once it accepts connections.
  const std::string fd = std::to_string(ends[1]);
  std::vector<std::string> args{"Xvfb",         "-displayfd", fd,    "-screen", "0",
                                "1280x1024x24", "-nolisten",  "tcp", "-br",     "-noreset"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child closes only the read end; the write end stays open in it because its number is
  // passed as the -displayfd argument.
  posix_spawn_file_actions_addclose(&actions, ends[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's write end closed, a server that dies before writing gives end-of-file, so
  // the read loop below ends at once instead of waiting 20 s.
  close(ends[1]);
  if (spawned != 0) {
    close(ends[0]);
    *why = "Xvfb is not installed or cannot be started";
    return false;
  }
  pid_ = pid;

  std::string number;
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  // The number may arrive in pieces, for example "9" and then "9\n", so bytes are gathered until a
  // newline.
  while (number.find('\n') == std::string::npos) {
    const int left = MillisecondsLeft(deadline);
    pollfd wait{ends[0], POLLIN, 0};
    if (left <= 0 || poll(&wait, 1, left) <= 0) break;
    char buffer[32];
    const ssize_t got = read(ends[0], buffer, sizeof buffer);
    if (got <= 0) break;
    number.append(buffer, size_t(got));
  }
  close(ends[0]);
  // pid_ is already set, so on this failure the destructor still stops the server.
  if (number.find('\n') == std::string::npos) {
    *why = "Xvfb did not report a display within 20 s (it may have failed to start)";
    return false;
  }
  // Keeps the digits before the newline: "42\n" becomes the display ":42".
  number.resize(number.find('\n'));
  display_ = ":" + number;
  setenv("DISPLAY", display_.c_str(), 1);
  return true;
}

int Run(const std::vector<std::string>& args, std::string* output, int deadlineMs) {
  int ends[2];
  if (pipe(ends) != 0) return -1;
  std::vector<char*> argv;
  // argv needs mutable char pointers, so they point into this local copy, which must outlive the
  // spawn.
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, ends[0]);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(ends[1]);
  if (spawned != 0) {
    close(ends[0]);
    ADD_FAILURE() << "cannot start " << args[0];
    return -1;
  }
  std::string text;
  const auto deadline = Clock::now() + std::chrono::milliseconds(deadlineMs);
  // Reads until end-of-file (every writer has closed standard output) or the deadline. A poll that
  // times out loops back, and the next pass sees no time left.
  for (;;) {
    const int left = MillisecondsLeft(deadline);
    pollfd wait{ends[0], POLLIN, 0};
    if (left <= 0) break;
    if (poll(&wait, 1, left) <= 0) continue;
    char buffer[4096];
    const ssize_t got = read(ends[0], buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, size_t(got));
  }
  close(ends[0]);
  // waitpid is tried before the deadline check, so a child that has already exited is reaped even
  // when reading used up all the time.
  int status = WaitChild(pid, deadline);
  if (status == -1) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    ADD_FAILURE() << args[0] << " did not finish within " << deadlineMs << " ms";
    return -1;
  }
  if (output) *output = text;
  // A child ended by a signal gives -1; *output is filled only when the child exited in time.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Child::Child(const std::vector<std::string>& args, bool captureOutput) {
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  int ends[2] = {-1, -1};
  // When the pipe cannot be made, nothing is spawned and Started() is false.
  if (captureOutput && pipe(ends) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (captureOutput) {
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
  }
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
  if (captureOutput) {
    close(ends[1]);
    output_ = ends[0];
  }
}

Child::~Child() {
  if (output_ >= 0) close(output_);
  // A child already reaped through Exited is not signalled again.
  if (pid_ <= 0 || exited_) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

bool Child::WaitForLine(std::string_view prefix, std::string* line, int deadlineMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(deadlineMs);
  for (;;) {
    // nextLine_ also moves past lines that do not match, so a later call never sees them; they
    // stay in Lines().
    for (; nextLine_ < lines_.size(); ++nextLine_) {
      if (lines_[nextLine_].rfind(prefix, 0) == 0) {
        if (line) *line = lines_[nextLine_];
        ++nextLine_;
        return true;
      }
    }
    const int left = MillisecondsLeft(deadline);
    if (output_ < 0 || left <= 0) return false;
    pollfd wait{output_, POLLIN, 0};
    if (poll(&wait, 1, left) <= 0) continue;
    char buffer[4096];
    const ssize_t got = read(output_, buffer, sizeof buffer);
    // On end-of-file or error the pipe is dropped, and the loop runs once more so buffered lines
    // are still scanned before returning false. Text after the last newline is never matched.
    if (got <= 0) {
      close(output_);
      output_ = -1;
      continue;
    }
    partial_.append(buffer, size_t(got));
    // For example, partial_ "ab\ncd" yields the line "ab" and keeps "cd" for the next read.
    for (size_t end; (end = partial_.find('\n')) != std::string::npos;) {
      lines_.push_back(partial_.substr(0, end));
      partial_.erase(0, end + 1);
    }
  }
}

// Reaps without blocking and caches the result. A child that never started counts as exited, with
// code -1.
bool Child::Exited(int* code) {
  if (pid_ > 0 && !exited_) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      exited_ = true;
      code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
  }
  if (code) *code = code_;
  return pid_ <= 0 || exited_;
}

// Row-major order: with width 1280, (3, 2) is index 2 * 1280 + 3 = 2563.
uint32_t Screenshot::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  return pixels[size_t(y) * size_t(width) + size_t(x)];
}

bool TakeScreenshot(const std::string& path, Screenshot* out) {
  if (Run({"import", "-window", "root", path}) != 0) return false;
  cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    return false;
  }
  // cairo requires a flush before its pixel memory is read directly.
  cairo_surface_flush(image);
  out->width = cairo_image_surface_get_width(image);
  out->height = cairo_image_surface_get_height(image);
  const int stride = cairo_image_surface_get_stride(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  // In cairo's RGB24 format the top byte is unused, so those pixels are made opaque; ARGB32 pixels
  // are copied as stored.
  const bool hasAlpha = cairo_image_surface_get_format(image) == CAIRO_FORMAT_ARGB32;
  out->pixels.resize(size_t(out->width) * size_t(out->height));
  for (int y = 0; y < out->height; ++y) {
    // Rows can be padded, so each row starts at y * stride bytes, not at y * width * 4.
    const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
    for (int x = 0; x < out->width; ++x) {
      out->pixels[size_t(y) * size_t(out->width) + size_t(x)] =
          hasAlpha ? row[x] : row[x] | 0xFF000000u;
    }
  }
  cairo_surface_destroy(image);
  return true;
}

// An empty ARTIFACTS_DIR counts as unset. Failure to create the folder is ignored, and the path is
// returned anyway.
std::string ArtifactsDir() {
  const char* fromEnvironment = std::getenv("ARTIFACTS_DIR");
  const std::string dir =
      fromEnvironment && *fromEnvironment ? fromEnvironment : ZEZIZIV_ARTIFACTS_DIR;
  std::error_code ignored;
  std::filesystem::create_directories(dir, ignored);
  return dir;
}

bool PumpUntil(const std::function<bool()>& done, const std::function<void()>& step,
               int deadlineMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(deadlineMs);
  while (!done()) {
    // done() is checked once more after the deadline, so a step that finished just in time still
    // counts as success.
    if (MillisecondsLeft(deadline) <= 0) return done();
    step();
  }
  return true;
}

// Shifts 0, 8 and 16 select blue, green and red; alpha is never compared. With tolerance 8,
// 0xFF102030 and 0x00182030 are near, since the red difference of 8 does not exceed it.
bool NearColor(uint32_t a, uint32_t b, int tolerance) {
  for (int shift = 0; shift <= 16; shift += 8) {
    const int ca = int((a >> shift) & 0xFF), cb = int((b >> shift) & 0xFF);
    if (std::abs(ca - cb) > tolerance) return false;
  }
  return true;
}

std::string ColorText(uint32_t argb) {
  char text[16];
  // Alpha is dropped: 0xFF12AB34 becomes "#12AB34".
  std::snprintf(text, sizeof text, "#%06X", argb & 0xFFFFFFu);
  return text;
}

}  // namespace e2e
