/*
 * Spawns a program directly with posix_spawn and an environment built from this process's own,
 * with each of its stdout and stderr on a pipe, then drains both pipes with poll until both close
 * or the deadline passes. The environment is a sorted map of environ with the caller's pairs
 * applied, an empty value erasing the name. Once the child has started it is always reaped with
 * waitpid, and it is killed first if it ran late. exitCode is its exit status only when it ended
 * normally in time; it stays -1 when the pipes or the spawn failed, when it ran late, or when a
 * signal ended it.
 */
#include "tests/app/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>

extern char** environ;

namespace app::testing {

ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     const std::vector<std::pair<std::string, std::string>>& set, int deadlineMs) {
  ChildResult result;
  std::map<std::string, std::string> environment;
  // Entries without '=' are dropped; the name ends at the first '=', so a value may hold more:
  // "A=b=c" gives name "A", value "b=c".
  for (char** e = environ; *e; ++e) {
    const char* equals = std::strchr(*e, '=');
    if (equals) environment[std::string(*e, size_t(equals - *e))] = equals + 1;
  }
  for (const auto& [name, value] : set) {
    if (value.empty()) {
      environment.erase(name);
    } else {
      environment[name] = value;
    }
  }
  // argv[0] is the program path itself.
  std::vector<std::string> envText, argText{program};
  for (const auto& [name, value] : environment) envText.push_back(name + "=" + value);
  argText.insert(argText.end(), args.begin(), args.end());
  std::vector<char*> envp, argv;
  // envp and argv point into these strings' buffers, so envText and argText must outlive
  // posix_spawn.
  for (auto& e : envText) envp.push_back(e.data());
  for (auto& a : argText) argv.push_back(a.data());
  envp.push_back(nullptr);
  argv.push_back(nullptr);

  int out[2], err[2];
  // O_CLOEXEC keeps every pipe end out of the child, except the two write ends that dup2 copies
  // onto 1 and 2; those copies do not carry the flag.
  if (pipe2(out, O_CLOEXEC) != 0) return result;
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write ends must close here; while they stay open, read never sees end-of-file,
  // even after the child exits.
  close(out[1]);
  close(err[1]);
  if (spawned != 0) {
    close(out[0]);
    close(err[0]);
    ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(spawned);
    return result;
  }

  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(deadlineMs);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* texts[2] = {&result.out, &result.err};
  bool late = false;
  // A pipe's fd becomes -1 once read returns 0 or fails; poll skips negative fds, and the loop
  // ends when both are -1.
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      late = true;
      break;
    }
    if (poll(fds, 2, int(left)) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        texts[i]->append(buffer, size_t(got));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
      }
    }
  }
  for (pollfd& f : fds) {
    if (f.fd >= 0) close(f.fd);
  }
  if (late) {
    // Killed before waitpid, which would otherwise block on a child that has not ended.
    kill(pid, SIGKILL);
    ADD_FAILURE() << program << " did not end within " << deadlineMs << " ms";
  }
  int status = 0;
  waitpid(pid, &status, 0);
  result.exitCode = !late && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace app::testing
