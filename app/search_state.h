#pragma once
// The process-wide search state. Start-up creates it before the main window exists; the
// exit clean-up releases its lists and texts.

#include <atomic>
#include <cstdint>

#include "core/scraper.h"
#include "core/search_client.h"
#include "platform/types.h"

namespace app {

struct SearchState {
  core::ResultBlocks blocks;           // of the page listed last; GUI thread only
  core::VideoRecord currentRecord;     // GUI thread only
  platform::Hthread workerHandle = 0;  // the newest worker; GUI thread only
  // Written on the GUI thread, read by page workers when they reach it.
  std::atomic<int32_t> pageNumber{0};
  core::LastRawPage lastRawPage;  // written by first-search workers
};

// Creates the state with its initial values (once); start-up calls it first.
void CreateSearchState();
// The state; valid from CreateSearchState to the end of the process.
SearchState& State();
// Releases blocks, currentRecord and lastRawPage (the exit clean-up). The object itself
// stays, since a worker that is still running may read pageNumber or store a page.
void ReleaseSearchState();

}  // namespace app
