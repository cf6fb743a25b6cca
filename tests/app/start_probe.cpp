// The program's start-up on the headless display, run from wherever the test copied it
// (beside a system.ini of its choice). It reports what the main window shows once start-up
// is done, waits for the start-up search (if one began) to be delivered, and leaves through
// the exit sequence.
//
// ZEZIZIV_PROBE_SEARCH_BASE: the search service to use instead of the built-in one.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/main_window.h"
#include "app/program_start.h"
#include "app/search_state.h"
#include "app/service_addresses.h"
#include "core/encoding.h"
#include "platform/form.h"
#include "platform/messages.h"
#include "platform/run_context.h"
#include "platform/window.h"

namespace {

std::string Hex(std::string_view bytes) {
  std::string out;
  char pair[3];
  for (unsigned char b : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", b);
    out += pair;
  }
  return out;
}

}  // namespace

int main() {
  if (const char* base = std::getenv("ZEZIZIV_PROBE_SEARCH_BASE")) {
    app::ServiceAddresses addresses = app::BuiltInAddresses();
    addresses.searchBase = base;
    app::UseAddresses(addresses);
  }
  std::string why;
  if (!platform::StartForms(platform::DisplayChoice::Headless, &why)) {
    std::fprintf(stderr, "probe: %s\n", why.c_str());
    return 2;
  }
  if (app::LoadProgram() == 0) return 3;

  using app::MainControl;
  std::error_code ignored;
  const bool inRunDirectory = std::filesystem::equivalent(std::filesystem::current_path(),
                                                          platform::RunDirectory(), ignored);
  std::printf("cwd %s\n", inRunDirectory ? "run directory" : "elsewhere");
  std::printf("keyword %s\n", Hex(platform::GetWindowText(MainControl("keywordEdit"))).c_str());
  std::printf("page %s\n",
              core::GbkToUtf8Lossy(platform::GetWindowText(MainControl("pageLabel"))).c_str());
  std::printf("pageNumber %d\n", int(app::State().pageNumber.load()));
  if (app::State().pageNumber.load() > 0) {
    const bool delivered = platform::RunUntil(
        [] { return !platform::IsWindowVisible(MainControl("loadingLabel")); }, 20000);
    std::printf("delivered %s\n", delivered ? "yes" : "no");
  }
  platform::ExitWithCode(0);
}
