#pragma once
// The thumbnails fetched in this run, by address, so that a result selected again shows its
// picture at once instead of downloading it anew. They are kept as they are shown, decoded
// and scaled, so showing one again is a copy. Bounded in pictures and in pixel bytes; the
// least recently used go first. GUI thread only.

#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/decode/decode.h"

namespace app {

class ThumbnailCache {
 public:
  ThumbnailCache(size_t maxPictures, size_t maxBytes);
  ThumbnailCache(const ThumbnailCache&) = delete;
  ThumbnailCache& operator=(const ThumbnailCache&) = delete;

  // The picture kept for the address, which becomes the most recently used; null when none
  // is kept. The pointer holds until the next Keep or Clear.
  const platform::Pixels* Find(std::string_view address);

  // Keeps the picture as the most recently used, in place of one kept for the same address,
  // then lets the least recently used go until both bounds hold. A picture larger than the
  // byte bound on its own is not kept (and one kept before for the address goes).
  void Keep(std::string address, platform::Pixels picture);

  void Clear();
  size_t Count() const { return entries_.size(); }
  size_t ByteCount() const { return bytes_; }

 private:
  struct Entry {
    std::string address;
    platform::Pixels picture;
  };
  using Entries = std::list<Entry>;  // most recently used first

  void Forget(Entries::iterator entry);

  size_t maxPictures_, maxBytes_;
  size_t bytes_ = 0;
  Entries entries_;
  // Keys view the addresses held by the entries, which a list never moves.
  std::unordered_map<std::string_view, Entries::iterator> index_;
};

}  // namespace app
