#include "app/search_flow.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/main_window.h"
#include "app/search_state.h"
#include "app/search_texts.h"
#include "app/service_addresses.h"
#include "app/skin.h"
#include "app/thumbnail_loader.h"
#include "core/scraper.h"
#include "core/text.h"
#include "platform/controls/list_box.h"
#include "platform/controls/message_box.h"
#include "platform/controls/static_control.h"
#include "platform/gdi.h"
#include "platform/messages.h"
#include "platform/thread.h"
#include "platform/window.h"

// The GUI-thread side of searching: the starting operations, the listing of a delivered
// section and the selection. The worker bodies are in search_worker.cpp.
namespace app {
namespace {

// The exit code a worker ended by force reports.
constexpr int kEndedByForce = -1;

void SetPageLabel(int32_t pageNumber) {
  platform::SetWindowText(MainControl("pageLabel"), PageLabelText(pageNumber));
}

void ShowLoading(platform::Show how) { platform::ShowWindow(MainControl("loadingLabel"), how); }

void ClearResultList() { platform::Send(MainControl("resultList"), platform::LB_RESETCONTENT); }

// The one place the preview's picture changes. The caption panel is repainted right after:
// its skin captures the new thumbnail beneath it and draws the shade over it.
void ShowPreviewPicture(const platform::Pixels* picture) {
  platform::SetPicturePixels(MainControl("previewPicture"),
                             picture ? *picture : platform::Pixels{});
  RepaintCaptionPanel();
}

// Starts a worker in the one slot. Only the worker in the slot may change the window: the
// one it replaces is ended by force first, so whatever it still asks for is dropped and a
// quick second search never shows the first search's results. A worker that already
// returned or was ended is left as it is.
void StartWorker(void (*body)()) {
  SearchState& state = State();
  platform::EndThreadByForce(state.workerHandle, kEndedByForce);
  state.workerHandle = platform::StartThread(body);
}

}  // namespace

// The worker is started first: the GUI thread carries out its requests only after this
// handler has returned, so the page label and the loading notice are always set before the
// worker clears the list or hides the notice again.
void StartSearch() {
  StartWorker(RunFirstSearch);
  State().pageNumber.store(1);
  SetPageLabel(1);
  ShowLoading(platform::Show::Show);
}

void NextPage() {
  SearchState& state = State();
  // fetch_add wraps instead of overflowing; no one pages two thousand million times.
  const int32_t page = state.pageNumber.fetch_add(1) + 1;
  ShowLoading(platform::Show::Show);
  ClearResultList();
  StartWorker(RunPageFetch);
  SetPageLabel(page);
}

void PreviousPage() {
  SearchState& state = State();
  const int32_t current = state.pageNumber.load();
  // Widened: after a wrap-around the page number may be the smallest int32_t.
  if (int64_t(current) - 1 < 1) {
    platform::ShowMessageBox(NoPreviousPageText(), MessageCaptionText());
    ShowLoading(platform::Show::Hide);
    return;
  }
  const int32_t page = current - 1;
  state.pageNumber.store(page);
  ClearResultList();
  ShowLoading(platform::Show::Show);
  StartWorker(RunPageFetch);
  SetPageLabel(page);
}

void ListResults() {
  SearchState& state = State();
  ShowLoading(platform::Show::Hide);
  const std::string section = platform::GetWindowText(MainControl("resultsBuffer"));
  state.blocks = core::SplitResultBlocks(section);
  const platform::Hwnd resultList = MainControl("resultList");
  const std::string_view base = SearchBase();
  for (const std::string& block : state.blocks) {
    std::optional<core::VideoRecord> record = core::ListedRecord(block, base);
    if (!record) continue;
    state.currentRecord = std::move(*record);
    platform::Send(resultList, platform::LB_ADDSTRING, 0,
                   platform::LParam(state.currentRecord.title.c_str()));
  }
  // The delivering worker waits inside its write until this returns; ending it here lets
  // it leave as soon as the write comes back.
  platform::EndThreadByForce(state.workerHandle, kEndedByForce);
}

void SelectResult() {
  SearchState& state = State();
  const platform::Hwnd resultList = MainControl("resultList");
  const int selected = int(platform::Send(resultList, platform::LB_GETCURSEL));
  const std::string title = platform::ListBoxText(resultList, selected);

  // Found again by containment, not by position: the list holds titles only, and only for
  // the blocks that yield a record.
  state.currentRecord =
      core::ParseRecordText(core::FirstRecordContaining(state.blocks, title, SearchBase()));

  // No match changes nothing shown, and leaves a picture still on its way to the title
  // shown now.
  if (state.currentRecord.isEmpty) return;
  // The record and its title are there at once, so an action that selects first opens the
  // right address without waiting; the picture follows when it has been fetched.
  platform::SetWindowText(MainControl("previewTitleLabel"), state.currentRecord.title);
  const platform::Hwnd picture = MainControl("previewPicture");
  const platform::Rect area = platform::GetClientRect(picture);
  RequestThumbnail(platform::GetParent(picture), state.currentRecord.thumbnail,
                   {area.Width(), area.Height()}, ShowPreviewPicture);
}

}  // namespace app
