#include "app/search_flow.h"

// The search flow is built on the search core and the main window; until then its
// operations do nothing.
namespace app {

void StartSearch() {}
void NextPage() {}
void PreviousPage() {}
void RunFirstSearch() {}
void RunPageFetch() {}
void ListResults() {}
void SelectResult() {}

}  // namespace app
