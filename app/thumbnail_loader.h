#pragma once
// Thumbnails fetched and decoded off the GUI thread, so the window keeps answering whatever
// the thumbnail hosts do and send. The GUI thread asks for the picture of the newest
// selection and goes on at once; a worker fetches it with HttpGet, prepares it for the
// picture's area (PreparePicture: decoded and scaled, so a huge file costs the worker's time
// and leaves only the area's pixels behind) and hands it back through the window system's
// carry-over to the GUI thread, where it is shown only while it is still the picture the
// newest request asked for. Pictures fetched in this run are kept (ThumbnailCache), so a
// result selected again shows its picture at once.
//
// Everything here runs on the GUI thread except RunningThumbnailWorkers.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/decode/decode.h"
#include "platform/types.h"

namespace app {

// Pictures kept at most, and their pixel bytes at most.
inline constexpr size_t kKeptThumbnails = 32;
inline constexpr size_t kKeptThumbnailBytes = size_t{16} << 20;
// Fetches running at once at most. Moving through a list whose thumbnail host does not
// answer would otherwise leave a thread and a socket behind for every step until the
// download time-outs end them; the newest request waits for a free worker instead.
inline constexpr size_t kThumbnailWorkers = 4;

// Shows a picture prepared for the area; null shows none.
using ShowPicture = void (*)(const platform::Pixels* picture);

// Asks for the picture at the address, prepared for an area of `area`, for the newest
// selection, replacing any earlier request. `show` gets it at once when it is kept or the
// address is empty (no picture), otherwise once a worker has fetched and prepared it, and
// only if no other request has come meanwhile; a failed download, or bytes that are no
// picture, show none. Deliveries go through a hidden window inside `window` and end with it.
void RequestThumbnail(platform::Hwnd window, std::string address, platform::Size area,
                      ShowPicture show);

// The newest request's picture has not been shown yet.
bool ThumbnailPending();

// Pictures kept now.
size_t KeptThumbnailCount();

// Lets every kept picture go (for measuring downloads).
void ForgetKeptThumbnails();

// Thumbnail workers whose routine has not returned yet. Any thread.
int RunningThumbnailWorkers();

}  // namespace app
