// Prints what the program sees of its run directory: the directory, the current directory
// after entering it, and the configured keyword read from there. One line each.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/profile.h"
#include "platform/run_context.h"

int main() {
  const bool entered = platform::EnterRunDirectory();
  char cwd[4096] = "";
  if (getcwd(cwd, sizeof cwd) == nullptr) cwd[0] = 0;
  std::printf(
      "%s\n%s\n%s\n%s\n", platform::RunDirectory().c_str(), entered ? cwd : "(not entered)",
      platform::ReadIniValue(platform::RunDirectory() + "/system.ini", "app", "keyword").c_str(),
      platform::ReadIniValue("system.ini", "app", "keyword").c_str());
  return 0;
}
