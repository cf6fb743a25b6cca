#pragma once
// Thumbnails made at start: a coloured card showing the video's number, so that a demo
// shows which result's picture arrived.

#include <string>

#include "service/catalogue.h"

namespace service {

constexpr int kThumbnailWidth = 160;
constexpr int kThumbnailHeight = 120;

// The encoded card for video `number` (JPEG or PNG bytes); empty if the encoder failed.
std::string MakeThumbnail(int number, ThumbnailKind kind);

// A grey PNG card without a number, for pages whose own thumbnail fails to load.
std::string MakePlaceholderThumbnail();

}  // namespace service
