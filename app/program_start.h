#pragma once
// Start-up, the created event of the main window, the about window's close and the exit
// clean-up.

#include "platform/types.h"

namespace app {

void ProgramStart();       // the start-up sequence, the message loop, then the exit sequence
void MainWindowCreated();  // created event of mainWindow
void CloseAbout();         // click on aboutCloseButton (also Enter and Alt+A)
void ExitCleanup();        // run once by the exit sequence

// The start-up steps between the start of the form layer and the message loop: the
// process-wide objects, the exit clean-up, the kit, the handler names and the main window,
// whose created event runs MainWindowCreated before this returns. The main window, or 0
// when it could not be made (the form layer has reported why).
platform::Hwnd LoadProgram();

// Runs the message loop until no window of the program is left (the main window owns the
// others, so closing it ends the loop).
void RunProgramLoop();

}  // namespace app
