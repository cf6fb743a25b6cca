#include "app/video_actions.h"

#include "app/action_addresses.h"
#include "app/main_window.h"
#include "app/menus.h"
#include "app/search_flow.h"
#include "app/search_state.h"
#include "platform/run_context.h"
#include "platform/shell.h"

namespace app {
namespace {

// The current record after selecting again, or null when nothing matched. Selecting puts
// the result's title into the preview at once (its picture follows), so the window shows
// the result the browser is about to get without holding the browser back.
const core::VideoRecord* SelectedRecord() {
  SelectResult();
  const core::VideoRecord& record = State().currentRecord;
  return record.isEmpty ? nullptr : &record;
}

}  // namespace

// Play acts on whatever the last listing, selection or menu action left: after a listing
// that is the last listed result, after a search that found nothing the record from before.
void PlayCurrent() {
  const core::VideoRecord& record = State().currentRecord;
  if (!record.isEmpty) platform::OpenUrl(record.link);
}

void OpenVideoPage() {
  if (const core::VideoRecord* record = SelectedRecord()) platform::OpenUrl(record->link);
}

void ResolveAndPlay() {
  if (const core::VideoRecord* record = SelectedRecord()) {
    platform::OpenUrl(ResolverAddress(record->link));
  }
}

void DownloadVideo() {
  if (const core::VideoRecord* record = SelectedRecord()) {
    platform::OpenUrl(ParseServiceAddress(record->link));
  }
}

void OpenHelpPage() { platform::OpenUrl(HelpPageAddress()); }

void OpenUpdatePage() { platform::OpenUrl(UpdatePageAddress()); }

// An about window that is open already is restored or activated, not made twice.
void ShowAbout() { OpenAboutWindow(); }

void ExitProgram() { platform::ExitWithCode(0); }

void ShowSystemMenu() { PopUpAtPointer(SystemMenu()); }

// The list box passes the right button on without selecting, so the menu's actions work on
// the entry selected before (or the first block when none is).
void ShowOperationMenu() { PopUpAtPointer(OperationMenu()); }

}  // namespace app
