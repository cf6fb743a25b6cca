#pragma once
// The program's run directory and its way out: one registered clean-up, run once, and an
// exit that leaves threads still running alone.

#include <string>
#include <string_view>

namespace platform {

// The directory of a program file path: the path cut at its last '/', with no trailing
// separator ("" for a file in the root directory, so that dir + "/name" is still right).
std::string DirectoryOf(std::string_view programPath);

// The directory that holds the running program file (DirectoryOf the executable's path),
// as the file system spells it. Fixed for the life of the process.
const std::string& RunDirectory();

// Makes RunDirectory the current directory ("/" for the root); false when that fails.
bool EnterRunDirectory();

// The routine the exit sequence runs; a later registration replaces an earlier one.
void RegisterExitCleanup(void (*cleanup)());

// Runs the registered clean-up the first time the exit sequence is entered, and never
// again, also when the clean-up itself enters the sequence or another thread does.
void RunExitCleanup();

// The exit sequence: the clean-up (once), flushing of the standard streams, and the end of
// the process with the code. Static destructors and atexit routines are not run: a worker
// thread that is still running may be using what they would tear down.
[[noreturn]] void ExitWithCode(int code);

}  // namespace platform
