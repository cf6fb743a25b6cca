#include "app/video_actions.h"

// The actions and menus come with their own change; until then they do nothing.
namespace app {

void PlayCurrent() {}
void OpenVideoPage() {}
void ResolveAndPlay() {}
void DownloadVideo() {}
void OpenHelpPage() {}
void OpenUpdatePage() {}
void ShowAbout() {}
void ExitProgram() {}
void ShowSystemMenu() {}
void ShowOperationMenu() {}

}  // namespace app
