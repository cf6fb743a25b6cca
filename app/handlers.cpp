/*
 * Binds each handler name used by the layout tables to its function through the form layer's
 * registry, in one pass over a fixed table.
 */
#include "app/handlers.h"

#include "app/program_start.h"
#include "app/search_flow.h"
#include "app/video_actions.h"
#include "platform/form.h"

namespace app {

void RegisterHandlers() {
  struct Binding {
    const char* name;
    platform::Handler handler;
  };
  static constexpr Binding kBindings[] = {
      {"MainWindowCreated", MainWindowCreated},
      {"CloseAbout", CloseAbout},
      {"StartSearch", StartSearch},
      {"NextPage", NextPage},
      {"PreviousPage", PreviousPage},
      {"ListResults", ListResults},
      {"SelectResult", SelectResult},
      {"PlayCurrent", PlayCurrent},
      {"ExitProgram", ExitProgram},
      {"ShowSystemMenu", ShowSystemMenu},
      {"ShowOperationMenu", ShowOperationMenu},
  };
  // LoadProgram runs this before loading the main window, so the handler names in its rows are
  // bound when the form is built.
  for (const Binding& binding : kBindings) platform::RegisterHandler(binding.name, binding.handler);
}

}  // namespace app
