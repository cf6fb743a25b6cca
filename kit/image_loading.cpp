/*
 * Copies encoded bytes into a global memory block and opens a stream over it, so the platform
 * image decoder can read the bytes from memory. ImageFromBytes opens such a stream, loads an image
 * from it and selects the first frame. The stream and block are given up when the local object
 * leaves scope; the image keeps its own reference.
 */
#include "kit/image_loading.h"

#include <cstring>

#include "kit/kit_startup.h"
#include "platform/image.h"
#include "platform/memory.h"

namespace kit {

using namespace platform;

void GlobalMemoryStream::Release() {
  if (stream_) stream_->Release();
  stream_ = nullptr;
  block_ = 0;
}

platform::Stream* GlobalMemoryStream::Open(std::optional<std::string_view> bytes) {
  Release();
  Hglobal block = 0;
  if (bytes) {
    // A fixed block holds an exact copy of the bytes; for empty bytes the copy is skipped and the
    // block has size zero.
    block = GlobalAlloc(GMEM_FIXED, bytes->size());
    if (!block) return nullptr;
    if (!bytes->empty()) {
      std::memcpy(GlobalLock(block), bytes->data(), bytes->size());
      GlobalUnlock(block);
    }
  } else {
    block = GlobalAlloc(GMEM_MOVEABLE, 0);
    if (!block) return nullptr;
  }
  platform::Stream* stream = nullptr;
  if (CreateStreamOnHGlobal(block, true, &stream) != 0 || !stream) {
    // When no stream is created, the stream never took ownership of the block, so it is freed
    // here.
    GlobalFree(block);
    return nullptr;
  }
  block_ = block;
  stream_ = stream;
  return stream_;
}

size_t GlobalMemoryStream::Size() const { return GlobalSize(block_); }

std::string GlobalMemoryStream::Bytes() const {
  const size_t size = Size();
  const void* data = GlobalLock(block_);
  std::string copy = data ? std::string(static_cast<const char*>(data), size) : std::string();
  if (data) GlobalUnlock(block_);
  return copy;
}

Himage ImageFromBytes(std::string_view bytes) {
  GlobalMemoryStream memory;
  platform::Stream* stream = memory.Open(bytes);
  // Returns 0 when no block or stream could be made, or when decoding fails.
  if (!stream) return 0;
  Himage image = 0;
  if (LoadImageFromStream(stream, &image) != Ok) return 0;
  // The outcome does not matter: an image without a time dimension stays as loaded.
  ImageSelectActiveFrame(image, FrameDimensionTime(), 0);
  return image;
}

}  // namespace kit
