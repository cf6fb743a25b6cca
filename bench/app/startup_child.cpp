// One start-up to the first presented frame, for startup_bench: the program's own start-up
// ("program") on the real screen. It prints "presented" once the main window's first frame
// is on the screen and ends at once, so the parent can take the time and the peak memory.
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/program_start.h"
#include "platform/form.h"
#include "platform/messages.h"
#include "platform/run_context.h"

namespace {

// With ZEZIZIV_BENCH_PHASES set, the wall and CPU milliseconds each phase took go to
// standard error ("start" is the process's CPU time before main: loading and relocating).
void Phase(const char* name) {
  static const bool report = std::getenv("ZEZIZIV_BENCH_PHASES") != nullptr;
  static double lastWall = -1, lastCpu = 0;
  if (!report) return;
  auto ms = [](clockid_t clock) {
    timespec now;
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
  };
  const double wall = ms(CLOCK_MONOTONIC), cpu = ms(CLOCK_PROCESS_CPUTIME_ID);
  if (lastWall >= 0) {
    std::fprintf(stderr, "%-12s %6.1f ms wall %6.1f ms cpu\n", name, wall - lastWall,
                 cpu - lastCpu);
  } else {
    std::fprintf(stderr, "%-12s %6s         %6.1f ms cpu\n", name, "", cpu);
  }
  lastWall = wall;
  lastCpu = cpu;
}

}  // namespace

int main() {
  Phase("start");
  std::string why;
  if (!platform::StartForms(platform::DisplayChoice::Screen, &why)) {
    std::fprintf(stderr, "startup_child: %s\n", why.c_str());
    return 2;
  }
  Phase("forms");
  if (app::LoadProgram() == 0) return 3;
  Phase("load");
  // Painting and presenting run once nothing else is waiting.
  platform::RunUntilIdle();
  Phase("first frame");
  std::printf("presented\n");
  std::fflush(stdout);
  platform::ExitWithCode(0);
}
