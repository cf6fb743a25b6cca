// The bodies of the search workers. A worker changes the window only through requests that
// the window system carries to the GUI thread while the worker waits, and it reads the
// keyword box and the page number when it reaches them.
//
// A worker ended by force (a newer worker took the slot, or ListResults has listed its
// delivery) has its requests dropped; it notices at its next step and returns.
//
//   state       entered when                        left when
//   fetching    a starting operation started it     it writes resultsBuffer (delivering),
//                                                   a first search finds nothing (finished),
//                                                   a newer worker takes the slot (ended, -1)
//   delivering  it writes resultsBuffer and waits   ListResults ends it by force (ended, -1)
//               inside the write
//   finished    the not-found entry is appended     it returns (ended, exit code 0)
//               and loadingLabel hidden

#include <string>

#include "app/main_window.h"
#include "app/search_flow.h"
#include "app/search_state.h"
#include "app/search_texts.h"
#include "app/service_addresses.h"
#include "core/search_client.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/thread.h"
#include "platform/window.h"

namespace app {
namespace {

bool Ended() { return platform::CurrentThreadEnded(); }

std::string ReadKeyword() { return platform::GetWindowText(MainControl("keywordEdit")); }

// The hand-over: the write raises resultsBuffer's text-changed event on the GUI thread,
// whose handler ListResults lists the section and ends this worker before the write returns.
void Deliver(const std::string& section) {
  platform::SetWindowText(MainControl("resultsBuffer"), section);
}

}  // namespace

// Steps that follow each other directly run in one visit to the GUI thread, in their order:
// the worker waits for the GUI thread once instead of once a step.
void RunFirstSearch() {
  std::string keyword;
  platform::RunOnGuiThread([&] {
    platform::Send(MainControl("resultList"), platform::LB_RESETCONTENT);
    keyword = ReadKeyword();
  });
  if (Ended()) return;
  const core::SearchOutcome outcome =
      core::SearchFirstPage(keyword, State().lastRawPage, SearchBase());
  if (Ended()) return;
  if (outcome.notFound) {
    // blocks and currentRecord keep the previous search's values.
    platform::RunOnGuiThread([] {
      platform::Send(MainControl("resultList"), platform::LB_ADDSTRING, 0,
                     platform::LParam(NotFoundEntryText().c_str()));
      platform::ShowWindow(MainControl("loadingLabel"), platform::Show::Hide);
    });
    return;
  }
  Deliver(outcome.section);
}

void RunPageFetch() {
  const std::string keyword = ReadKeyword();
  if (Ended()) return;
  const int32_t pageNumber = State().pageNumber.load();
  const std::string section = core::FetchResultPage(keyword, pageNumber, SearchBase());
  if (Ended()) return;
  Deliver(section);
}

}  // namespace app
