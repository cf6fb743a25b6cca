#include "app/thumbnail_loader.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include "app/thumbnail_cache.h"
#include "core/http_get.h"
#include "platform/controls/static_control.h"
#include "platform/messages.h"
#include "platform/thread.h"
#include "platform/window.h"

// The requests and the workers meet in a hidden window: a worker's hand-over is a send to
// it, which the window system carries to the GUI thread while the worker waits. Its state
// is the window's and so GUI-thread-only; a worker gets its address and area by value and
// gives back its prepared picture inside the send. When the window is gone (the main window closed, the
// window system stopped) the send comes back with nothing done and the worker just ends.
//
// A request, on the GUI thread:
//
//   the address is            what happens
//   empty                     no picture, at once (there is nothing to fetch)
//   kept                      its picture, at once
//   being fetched already     its worker's hand-over shows it
//   anything else             a worker starts, unless kThumbnailWorkers run; then the one
//                             that comes back first starts it
//
// A hand-over, on the GUI thread: the picture is kept when there is one, and shown when its
// address is the newest request's and that one is not shown yet; otherwise it is dropped.

namespace app {
namespace {

constexpr std::string_view kSinkClass = "ZezizivThumbnails";
constexpr platform::Message kFetched = platform::WM_USER + 1;  // lParam: Fetched*

struct Fetched {
  std::string address;
  std::optional<platform::Pixels> picture;  // none when the download failed or is no picture
};

struct Loader {
  std::string wanted;   // the newest request
  platform::Size area;  // what it is prepared for
  ShowPicture show = nullptr;
  bool shown = true;
  std::set<std::string, std::less<>> fetching;  // one worker each
  ThumbnailCache kept{kKeptThumbnails, kKeptThumbnailBytes};
};

platform::Hwnd sink = 0;  // GUI thread only
std::atomic<int> runningWorkers{0};

Loader* LoaderOf(platform::Hwnd window) {
  return platform::IsWindow(window) ? reinterpret_cast<Loader*>(platform::GetWindowUserData(window))
                                    : nullptr;
}

void Show(Loader& loader, const platform::Pixels* picture) {
  loader.shown = true;
  loader.show(picture);
}

// One picture is prepared at a time: a picture at the decoders' pixel budget holds about
// 200 MB while it is decoded, and several workers given such pictures at once must not hold
// several times that. A real thumbnail takes some 50 µs.
std::mutex preparing;

std::optional<platform::Pixels> Prepare(std::string_view bytes, platform::Size area) {
  if (bytes.empty()) return std::nullopt;
  std::lock_guard lock(preparing);
  return platform::PreparePicture(bytes, area);
}

// The worker's body. A worker ended by force returns at its next step without handing over.
void FetchAndHandOver(platform::Hwnd window, std::string address, platform::Size area) {
  Fetched fetched{std::move(address), {}};
  fetched.picture = Prepare(core::HttpGet(fetched.address), area);
  if (platform::CurrentThreadEnded()) return;
  platform::Send(window, kFetched, 0, platform::LParam(&fetched));
}

void StartWorkerForNewest(platform::Hwnd window, Loader& loader) {
  if (loader.shown || loader.fetching.contains(loader.wanted)) return;
  if (loader.fetching.size() >= kThumbnailWorkers) return;
  loader.fetching.insert(loader.wanted);
  runningWorkers.fetch_add(1);
  const platform::Hthread worker =
      platform::StartThread([window, address = loader.wanted, area = loader.area] {
        FetchAndHandOver(window, address, area);
        runningWorkers.fetch_sub(1);
      });
  if (worker == 0) {
    // As a download that failed: no picture.
    runningWorkers.fetch_sub(1);
    loader.fetching.erase(loader.wanted);
    Show(loader, nullptr);
    return;
  }
  // Nobody waits for it or ends it: it hands over, or finds the window gone, and returns.
  platform::CloseThreadHandle(worker);
}

void OnFetched(platform::Hwnd window, Loader& loader, Fetched& fetched) {
  loader.fetching.erase(fetched.address);
  const platform::Pixels* picture = fetched.picture ? &*fetched.picture : nullptr;
  if (!loader.shown && fetched.address == loader.wanted) Show(loader, picture);
  // A failed download is not kept: selected again, the picture is tried again.
  if (picture) loader.kept.Keep(fetched.address, std::move(*fetched.picture));
  // A newest request that found every worker busy gets this one's place.
  StartWorkerForNewest(window, loader);
}

platform::LResult SinkProc(platform::Hwnd window, platform::Message message,
                           platform::WParam wParam, platform::LParam lParam) {
  switch (message) {
    case platform::WM_CREATE:
      platform::SetWindowUserData(window, reinterpret_cast<uintptr_t>(new Loader));
      return 0;
    case platform::WM_NCDESTROY:
      delete LoaderOf(window);
      platform::SetWindowUserData(window, 0);
      break;
    case kFetched:
      if (Loader* loader = LoaderOf(window)) {
        OnFetched(window, *loader, *reinterpret_cast<Fetched*>(lParam));
      }
      return 0;
    default: break;
  }
  return platform::DefWindowProc(window, message, wParam, lParam);
}

// The hidden window inside `window`, made when there is none there yet.
Loader* LoaderInside(platform::Hwnd window) {
  if (platform::IsWindow(sink) && platform::GetParent(sink) == window) return LoaderOf(sink);
  if (!platform::IsWindow(window)) return nullptr;
  if (!platform::IsClassRegistered(kSinkClass)) {
    platform::RegisterClass({.name = std::string(kSinkClass), .procedure = SinkProc});
  }
  if (platform::IsWindow(sink)) platform::DestroyWindow(sink);
  sink = platform::CreateWindow(0, kSinkClass, "", platform::WS_CHILD, 0, 0, 0, 0, window);
  return LoaderOf(sink);
}

}  // namespace

void RequestThumbnail(platform::Hwnd window, std::string address, platform::Size area,
                      ShowPicture show) {
  Loader* loader = LoaderInside(window);
  if (loader == nullptr || show == nullptr) return;
  // Kept pictures were prepared for the area they were asked for.
  if (area != loader->area) loader->kept.Clear();
  loader->wanted = std::move(address);
  loader->area = area;
  loader->show = show;
  loader->shown = false;
  if (loader->wanted.empty()) {
    Show(*loader, nullptr);
  } else if (const platform::Pixels* picture = loader->kept.Find(loader->wanted)) {
    Show(*loader, picture);
  } else {
    StartWorkerForNewest(sink, *loader);
  }
}

bool ThumbnailPending() {
  const Loader* loader = LoaderOf(sink);
  return loader != nullptr && !loader->shown;
}

size_t KeptThumbnailCount() {
  const Loader* loader = LoaderOf(sink);
  return loader ? loader->kept.Count() : 0;
}

void ForgetKeptThumbnails() {
  if (Loader* loader = LoaderOf(sink)) loader->kept.Clear();
}

int RunningThumbnailWorkers() { return runningWorkers.load(); }

}  // namespace app
