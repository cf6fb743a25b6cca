#include "platform/run_context.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <vector>

namespace platform {
namespace {

std::atomic<void (*)()> registeredCleanup{nullptr};
std::atomic<bool> cleanupEntered{false};

std::string ReadExecutablePath() {
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return "";
    if (static_cast<size_t>(length) < buffer.size()) return std::string(buffer.data(), length);
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

std::string DirectoryOf(std::string_view programPath) {
  const size_t slash = programPath.rfind('/');
  if (slash == std::string_view::npos) return "";
  return std::string(programPath.substr(0, slash));
}

const std::string& RunDirectory() {
  // Never destroyed: the exit sequence skips static destructors, and a worker may still ask.
  static const std::string* const directory = new std::string(DirectoryOf(ReadExecutablePath()));
  return *directory;
}

bool EnterRunDirectory() {
  const std::string& directory = RunDirectory();
  return chdir(directory.empty() ? "/" : directory.c_str()) == 0;
}

void RegisterExitCleanup(void (*cleanup)()) { registeredCleanup.store(cleanup); }

void RunExitCleanup() {
  if (cleanupEntered.exchange(true)) return;
  if (auto cleanup = registeredCleanup.load()) cleanup();
}

void ExitWithCode(int code) {
  RunExitCleanup();
  std::fflush(nullptr);
  // _exit rather than exit: exit would run static destructors (the window registry, the
  // HTTP client, conversion tables) under a search worker that is neither waited for nor
  // stopped, and that worker could be using them at that moment.
  _exit(code);
}

}  // namespace platform
