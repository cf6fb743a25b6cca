#include "app/program_start.h"

#include <cstdio>
#include <string>

#include "app/handlers.h"
#include "app/main_window.h"
#include "app/search_flow.h"
#include "app/search_state.h"
#include "app/skin.h"
#include "kit/kit_startup.h"
#include "platform/form.h"
#include "platform/profile.h"
#include "platform/run_context.h"
#include "platform/window.h"

namespace app {

platform::Hwnd LoadProgram() {
  CreateSearchState();
  CreateKitObjects();
  platform::RegisterExitCleanup(ExitCleanup);
  kit::KitStartup();
  RegisterHandlers();
  return platform::LoadForm(MainWindowLayout());
}

// The main window owns the about window, so the loop ends when the main window is closed.
// Helper windows that live as long as the process (tooltips) do not keep it running.
void RunProgramLoop() { platform::RunFormLoop(); }

void ProgramStart() {
  std::string why;
  if (!platform::StartForms(platform::DisplayChoice::FromEnvironment, &why)) {
    std::fprintf(stderr,
                 "zeziziv: %s\n"
                 "zeziziv needs a graphical screen (DISPLAY or WAYLAND_DISPLAY). Without one, "
                 "run it on a virtual screen:\n  xvfb-run -a '%s/zeziziv'\n",
                 why.c_str(), platform::RunDirectory().c_str());
    platform::ExitWithCode(1);
  }
  if (LoadProgram() == 0) platform::ExitWithCode(1);
  RunProgramLoop();
  platform::ExitWithCode(0);
}

void MainWindowCreated() {
  ApplySkin();
  const std::string keyword =
      platform::ReadIniValue(platform::RunDirectory() + "/system.ini", "app", "keyword");
  const platform::Hwnd keywordEdit = MainControl("keywordEdit");
  platform::SetWindowText(keywordEdit, keyword);
  // Whatever the box holds now starts the search, untrimmed.
  if (!platform::GetWindowText(keywordEdit).empty()) StartSearch();
}

void CloseAbout() { platform::DestroyForm(AboutWindowLayout()); }

// A search worker may still be running: the state object stays (see ReleaseSearchState)
// and the worker is neither waited for nor stopped.
void ExitCleanup() {
  ReleaseSearchState();
  kit::FreeFrameDimensionBuffer();
  ReleaseKitObjects();
}

}  // namespace app
