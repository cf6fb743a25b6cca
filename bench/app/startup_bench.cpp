// Start-up to the first presented frame, and the peak memory of that start-up: the program
// (startup_child) against a bare SDL2 window with one pango text (bare_window), in the same
// run, alternating and spaced apart so that neither warms the X server for the other. Each
// start is a fresh process; the time runs from spawning it to its "presented" line, the
// peak memory is the process's maximum resident set. Needs an X screen:
//
//   xvfb-run -a -s '-screen 0 1280x1024x24' build/bench/app/startup_bench
#include <benchmark/benchmark.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

struct Start {
  bool ok = false;
  double ms = 0;      // spawn to first presented frame
  double peakMb = 0;  // maximum resident set of the process
  double cpuMs = 0;   // user and system time of the whole process, which load disturbs less
};

Start RunOnce(const char* program) {
  Start start;
  int out[2];
  if (pipe(out) != 0) return start;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  char* argv[] = {const_cast<char*>(program), nullptr};
  pid_t pid = 0;
  const auto begin = std::chrono::steady_clock::now();
  const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return start;
  }
  std::string said;
  while (said.find("presented\n") == std::string::npos) {
    pollfd wait{out[0], POLLIN, 0};
    if (poll(&wait, 1, 30000) <= 0) break;  // a start that takes 30 s has failed
    char buffer[256];
    const ssize_t got = read(out[0], buffer, sizeof buffer);
    if (got <= 0) break;
    said.append(buffer, size_t(got));
  }
  const auto presented = std::chrono::steady_clock::now();
  close(out[0]);
  const bool sawFrame = said.find("presented\n") != std::string::npos;
  if (!sawFrame) kill(pid, SIGKILL);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  start.ok = sawFrame && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  start.ms = std::chrono::duration<double, std::milli>(presented - begin).count();
  start.peakMb = double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
  auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
  start.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
  return start;
}

double Quantile(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[size_t(q * double(values.size() - 1) + 0.5)];
}
double Median(const std::vector<double>& values) { return Quantile(values, 0.5); }

std::string LoadAverage() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  file >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// "median [first quartile-third quartile]"
void PrintSpread(const char* what, const std::vector<double>& bare, const std::vector<double>& ours,
                 const char* unit) {
  std::printf("  %-6s program %6.1f %s [%.1f-%.1f] against bare %6.1f %s [%.1f-%.1f]: ratio %.2f\n",
              what, Median(ours), unit, Quantile(ours, 0.25), Quantile(ours, 0.75), Median(bare),
              unit, Quantile(bare, 0.25), Quantile(bare, 0.75), Median(ours) / Median(bare));
}

void BM_StartUpToFirstFrame(benchmark::State& state) {
  if (std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("needs an X screen: run it under xvfb-run -a -s '-screen 0 1280x1024x24'");
    return;
  }
  const int rounds = int(state.range(0));
  const std::string loadBefore = LoadAverage();
  for (auto _ : state) {
    std::vector<double> bareMs, programMs, bareMb, programMb, bareCpu, programCpu;
    for (int round = 0; round < rounds; ++round) {
      for (const char* program : {BARE_WINDOW, STARTUP_CHILD}) {
        const Start start = RunOnce(program);
        if (!start.ok) {
          state.SkipWithError((std::string(program) + " did not present a frame").c_str());
          return;
        }
        const bool bare = program == std::string_view(BARE_WINDOW);
        (bare ? bareMs : programMs).push_back(start.ms);
        (bare ? bareMb : programMb).push_back(start.peakMb);
        (bare ? bareCpu : programCpu).push_back(start.cpuMs);
        // Spaced apart: the X server has finished with one window before the next starts.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      }
    }
    const double bare = Median(bareMs), ours = Median(programMs);
    state.SetIterationTime(ours / 1000.0);
    state.counters["bare_ms"] = bare;
    state.counters["program_ms"] = ours;
    state.counters["time_ratio"] = ours / bare;
    state.counters["bare_cpu_ms"] = Median(bareCpu);
    state.counters["program_cpu_ms"] = Median(programCpu);
    state.counters["cpu_ratio"] = Median(programCpu) / Median(bareCpu);
    state.counters["bare_peak_MB"] = Median(bareMb);
    state.counters["program_peak_MB"] = Median(programMb);
    state.counters["memory_ratio"] = Median(programMb) / Median(bareMb);
    std::printf(
        "medians of %d alternating starts each [quartiles]; load average %s before, %s after\n",
        rounds, loadBefore.c_str(), LoadAverage().c_str());
    PrintSpread("time", bareMs, programMs, "ms");
    PrintSpread("cpu", bareCpu, programCpu, "ms");
    PrintSpread("memory", bareMb, programMb, "MB");
  }
}
// Medians of 15 alternating pairs, once.
BENCHMARK(BM_StartUpToFirstFrame)
    ->Arg(15)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
