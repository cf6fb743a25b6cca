#pragma once
// Images from the bytes of an encoded file (PNG, JPEG, GIF's first frame, BMP, icons, PCX),
// through a stream over a global memory block.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace platform {
class Stream;
}

namespace kit {

// A copy of a byte string in a global memory block, with a stream over it. The stream owns
// the block (freed with the stream's last reference) and the object holds one reference:
// whoever takes a reference of its own, such as an image loaded from the stream, keeps the
// bytes alive after the object is gone. Not copyable, since two copies would let go of one
// reference twice.
class GlobalMemoryStream {
 public:
  GlobalMemoryStream() = default;
  GlobalMemoryStream(const GlobalMemoryStream&) = delete;
  GlobalMemoryStream& operator=(const GlobalMemoryStream&) = delete;
  ~GlobalMemoryStream() { Release(); }

  // Lets go of the stream and with it, unless someone else holds the stream, the block.
  void Release();
  // Runs Release, then makes a fixed block holding a copy of the bytes and a stream over it;
  // without bytes, an empty movable block that grows with what is written to the stream.
  // The stream, or null when no block could be had.
  platform::Stream* Open(std::optional<std::string_view> bytes = {});
  platform::Stream* Stream() const { return stream_; }
  // The size of the block, and a copy of its bytes.
  size_t Size() const;
  std::string Bytes() const;

 private:
  platform::Hglobal block_ = 0;
  platform::Stream* stream_ = nullptr;
};

// The decoded image (an animated one shows its first frame), or 0 for empty or undecodable
// bytes and before KitStartup. The caller owns the image; it stays valid after the bytes are
// gone.
platform::Himage ImageFromBytes(std::string_view bytes);

}  // namespace kit
