#pragma once
// Global memory blocks, a reference-counted stream over a block, and GUIDs from their text
// form: the small pieces image loading from bytes is built on. Safe to call from any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace platform {

enum : uint32_t { GMEM_FIXED = 0x0, GMEM_MOVEABLE = 0x2, GMEM_ZEROINIT = 0x40 };

// 0 when the block cannot be had. A block may be empty.
Hglobal GlobalAlloc(uint32_t flags, size_t bytes);
// The block's bytes (a fixed block never moves); null for a bad handle or an empty block.
void* GlobalLock(Hglobal block);
bool GlobalUnlock(Hglobal block);  // false once the lock count is back at zero
size_t GlobalSize(Hglobal block);
// 0 on success, the handle itself on failure (as the caller of a free expects).
Hglobal GlobalFree(Hglobal block);

// A seekable byte stream over a global memory block. Writing past the end grows a movable
// block. The stream is freed when its last reference is released, and frees the block then
// when it was made with deleteOnRelease.
class Stream {
 public:
  enum class Origin { Begin, Current, End };
  virtual ~Stream() = default;
  virtual unsigned AddRef() = 0;
  virtual unsigned Release() = 0;  // returns the count left
  virtual size_t Read(void* buffer, size_t bytes) = 0;
  virtual size_t Write(const void* data, size_t bytes) = 0;  // bytes written
  virtual bool Seek(int64_t offset, Origin origin, uint64_t* newPosition = nullptr) = 0;
  virtual uint64_t GetSize() = 0;
  virtual Hglobal GetBlock() = 0;
};

// With block 0 a new movable block of size 0 is made. Returns 0 (success) or
// InvalidParameter/OutOfMemory (see image.h); the stream comes with one reference.
int CreateStreamOnHGlobal(Hglobal block, bool deleteOnRelease, Stream** stream);

struct Guid {
  uint32_t data1 = 0;
  uint16_t data2 = 0, data3 = 0;
  uint8_t data4[8] = {};
  friend bool operator==(const Guid&, const Guid&) = default;
};

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with hex digits in either case. Returns 0 on
// success, InvalidParameter otherwise (and *out is left alone).
int GuidFromString(std::u16string_view text, Guid* out);
int GuidFromString(std::string_view text, Guid* out);

// The GBK text in UTF-16 (invalid sequences become U+FFFD).
std::u16string AnsiToUtf16(std::string_view gbk);

}  // namespace platform
