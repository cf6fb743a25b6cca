/*
 * Test helpers: a temporary directory with a unique name that is deleted with everything in it
 * when the object goes away, a writer that puts raw bytes into files under it and creates any
 * missing parent directories, and a runner that starts a program, captures its stdout through a
 * pipe until the pipe closes or a deadline passes, then reaps the child and reports its exit code.
 */
#include "tests/platform/forms/temp_dir.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <vector>

extern char** environ;

namespace forms_test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zeziziv-forms-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place, so pattern then holds the created directory's name.
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Write(std::string_view relative, std::string_view bytes) const {
  // Going through u8string makes the bytes count as UTF-8, so names such as "视频 搜索" become those
  // characters on disk.
  const auto file = path_ / std::filesystem::path(std::u8string(relative.begin(), relative.end()));
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return file.string();
}

std::string RunProgram(const std::string& program, const std::vector<std::string>& args,
                       int* exitCode, int deadlineMs) {
  *exitCode = -1;
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) {
    ADD_FAILURE() << "pipe failed";
    return "";
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops its write end, so read returns 0 once the child exits; otherwise the loop
  // would wait until the deadline.
  close(pipeEnds[1]);
  if (spawned != 0) {
    close(pipeEnds[0]);
    ADD_FAILURE() << "cannot start " << program;
    return "";
  }

  std::string output;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) {
      kill(child, SIGKILL);
      ADD_FAILURE() << program << " did not finish within " << deadlineMs << " ms";
      break;
    }
    pollfd wait{pipeEnds[0], POLLIN, 0};
    // On a timeout or failed poll, the loop runs again with the remaining time worked out anew.
    if (poll(&wait, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[4096];
    const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    output.append(buffer, static_cast<size_t>(got));
  }
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // A child killed by a signal, including the SIGKILL at the deadline, leaves exitCode at -1.
  if (WIFEXITED(status)) *exitCode = WEXITSTATUS(status);
  return output;
}

}  // namespace forms_test
