#include "app/search_state.h"

namespace app {
namespace {

// Never deleted: workers may outlive the clean-up until the process ends.
SearchState* state = nullptr;

}  // namespace

void CreateSearchState() {
  if (state == nullptr) state = new SearchState();
}

SearchState& State() {
  CreateSearchState();
  return *state;
}

void ReleaseSearchState() {
  if (state == nullptr) return;
  core::ResultBlocks().swap(state->blocks);
  state->currentRecord = core::VideoRecord();
  state->lastRawPage.Replace(std::string());
}

}  // namespace app
