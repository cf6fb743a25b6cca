/*
 * Keeps decoded pictures in a list ordered most recently used first, with an index by address.
 * Find moves a hit to the front. Keep adds at the front, then evicts from the back. Forget is the
 * only path that removes a single entry, and it keeps the index, the list and the byte total in
 * step.
 */
#include "app/thumbnail_cache.h"

#include <utility>

namespace app {
namespace {

size_t ByteCountOf(const platform::Pixels& picture) {
  return picture.argb.size() * sizeof(picture.argb[0]);
}

}  // namespace

ThumbnailCache::ThumbnailCache(size_t maxPictures, size_t maxBytes)
    : maxPictures_(maxPictures), maxBytes_(maxBytes) {}

const platform::Pixels* ThumbnailCache::Find(std::string_view address) {
  const auto found = index_.find(address);
  if (found == index_.end()) return nullptr;
  entries_.splice(entries_.begin(), entries_, found->second);
  return &found->second->picture;
}

void ThumbnailCache::Keep(std::string address, platform::Pixels picture) {
  if (const auto found = index_.find(address); found != index_.end()) Forget(found->second);
  if (ByteCountOf(picture) > maxBytes_ || maxPictures_ == 0) return;
  bytes_ += ByteCountOf(picture);
  entries_.push_front({std::move(address), std::move(picture)});
  // The key views the address moved into the list node, not the parameter that was moved from.
  index_.emplace(entries_.front().address, entries_.begin());
  while (entries_.size() > maxPictures_ || bytes_ > maxBytes_) Forget(std::prev(entries_.end()));
}

void ThumbnailCache::Clear() {
  index_.clear();
  entries_.clear();
  bytes_ = 0;
}

void ThumbnailCache::Forget(Entries::iterator entry) {
  index_.erase(entry->address);
  bytes_ -= ByteCountOf(entry->picture);
  entries_.erase(entry);
}

}  // namespace app
