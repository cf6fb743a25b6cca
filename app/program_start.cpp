#include "app/program_start.h"

namespace app {

// The start-up sequence comes with the main window.
void ProgramStart() {}
void MainWindowCreated() {}
void CloseAbout() {}
void ExitCleanup() {}
void ApplySkin() {}

}  // namespace app
