// The start of the form layer: run directory, display, standard controls.

#include <cstdlib>
#include <string_view>

#include "platform/controls/controls.h"
#include "platform/display/sdl.h"
#include "platform/form.h"
#include "platform/platform.h"
#include "platform/run_context.h"

namespace platform {

bool StartForms(DisplayChoice choice, std::string* error) {
  // The program's relative paths are relative to where it lives, not to where it was
  // started from. A failure here is not fatal: the configuration is read by full path.
  EnterRunDirectory();

  if (choice == DisplayChoice::FromEnvironment) {
    const char* wanted = std::getenv("ZEZIZIV_DISPLAY");
    choice = wanted && std::string_view(wanted) == "headless" ? DisplayChoice::Headless
                                                              : DisplayChoice::Screen;
  }
  if (choice == DisplayChoice::Headless) {
    if (StartHeadless() == nullptr) {
      if (error) *error = "the window system is running already";
      return false;
    }
  } else {
    std::string why;
    std::unique_ptr<display::SdlDisplay> screen = display::SdlDisplay::Create(&why);
    if (screen == nullptr) {
      if (error) *error = "no screen: " + why;
      return false;
    }
    if (!Start(std::move(screen))) {
      if (error) *error = "the window system is running already";
      return false;
    }
  }
  RegisterStandardControls();
  return true;
}

}  // namespace platform
