#pragma once

namespace app {

// Binds every handler name the layout tables use to its function.
void RegisterHandlers();

}  // namespace app
