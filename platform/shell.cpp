#include "platform/shell.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "core/encoding.h"

extern char** environ;

namespace platform {
namespace {

// Children are reaped with WNOHANG at the next call rather than by a waiting thread or by
// ignoring SIGCHLD: the first would leave a thread per open behind, the second would change
// how every other child of the process is waited for.
struct Openers {
  std::mutex lock;
  std::vector<pid_t> pending;
};

Openers& TheOpeners() {
  // Never destroyed: the exit sequence skips static destructors anyway.
  static Openers* const openers = new Openers();
  return *openers;
}

// Drops every opener that has ended; the caller holds the lock.
void ReapEnded(std::vector<pid_t>& pending) {
  std::erase_if(pending, [](pid_t pid) {
    for (;;) {
      int status = 0;
      const pid_t result = waitpid(pid, &status, WNOHANG);
      if (result == 0) return false;
      if (result == pid) return true;
      if (errno == EINTR) continue;
      return true;  // ECHILD: not ours to wait for any more
    }
  });
}

bool EqualsAsciiNoCase(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

uint64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1000000;
}

}  // namespace

bool IsOpenableAddress(std::string_view address) {
  const size_t separator = address.find("://");
  if (separator == std::string_view::npos) return false;
  const std::string_view scheme = address.substr(0, separator);
  if (!EqualsAsciiNoCase(scheme, "http") && !EqualsAsciiNoCase(scheme, "https")) return false;
  if (address.size() == separator + 3) return false;
  for (const char c : address) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) return false;
  }
  return true;
}

std::string BrowserAddress(std::string_view address) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const std::string utf8 = core::GbkToUtf8Lossy(address);
  std::string out;
  out.reserve(utf8.size());
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0x20 && byte < 0x7F) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0x0F]);
    }
  }
  return out;
}

void OpenUrl(std::string_view address) {
  if (!IsOpenableAddress(address)) return;

  const char* chosen = std::getenv(kOpenerVariable);
  std::string program = (chosen != nullptr && *chosen != '\0') ? chosen : "xdg-open";
  std::string argument = BrowserAddress(address);
  char* argv[] = {program.data(), argument.data(), nullptr};

  // The browser gets none of our descriptors (sockets, the display connection), no input,
  // default signal handling, and a session of its own so that it outlives our terminal.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

  pid_t pid = 0;
  const int started = posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);

  Openers& openers = TheOpeners();
  std::lock_guard guard(openers.lock);
  ReapEnded(openers.pending);
  if (started == 0) openers.pending.push_back(pid);
}

int PendingOpeners() {
  Openers& openers = TheOpeners();
  std::lock_guard guard(openers.lock);
  ReapEnded(openers.pending);
  return int(openers.pending.size());
}

bool WaitForOpeners(int deadlineMs) {
  const uint64_t deadline = NowMs() + uint64_t(deadlineMs < 0 ? 0 : deadlineMs);
  for (;;) {
    if (PendingOpeners() == 0) return true;
    if (NowMs() >= deadline) return false;
    const timespec pause{0, 5 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
}

}  // namespace platform
