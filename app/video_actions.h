#pragma once
// The actions on the current result and the two popup menus. All run on the GUI thread.

namespace app {

void PlayCurrent();        // click on playButton
void OpenVideoPage();      // operationMenu item 1
void ResolveAndPlay();     // operationMenu item 3
void DownloadVideo();      // operationMenu item 4
void OpenHelpPage();       // systemMenu item 1
void OpenUpdatePage();     // systemMenu item 2
void ShowAbout();          // systemMenu item 4
void ExitProgram();        // systemMenu item 5, click on exitButton
void ShowSystemMenu();     // click on menuButton
void ShowOperationMenu();  // right mouse button on resultList

}  // namespace app
