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

// With ZEZIZIV_BENCH_PHASES set, the milliseconds each phase took go to standard error.
void Phase(const char* name) {
  static const bool report = std::getenv("ZEZIZIV_BENCH_PHASES") != nullptr;
  static double last = 0;
  if (!report) return;
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  const double ms = double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
  if (last != 0) std::fprintf(stderr, "%-12s %6.1f ms\n", name, ms - last);
  last = ms;
}

}  // namespace

int main() {
  Phase("main");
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
