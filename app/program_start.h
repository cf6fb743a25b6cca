#pragma once
// Start-up, the created event of the main window, the about window's close and the exit
// clean-up.

namespace app {

void ProgramStart();       // the start-up sequence, the message loop, then the exit sequence
void MainWindowCreated();  // created event of mainWindow
void CloseAbout();         // click on aboutCloseButton (also Enter and Alt+A)
void ExitCleanup();        // run once by the exit sequence
void ApplySkin();          // the window skin; an empty step until the image kit exists

}  // namespace app
