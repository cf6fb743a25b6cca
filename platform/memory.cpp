// Global memory blocks, streams over them, GUID parsing.

#include "platform/memory.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include "core/encoding.h"
#include "platform/image.h"

namespace platform {
namespace {

// One global memory block: the bytes, the flags it was made with, and how many GlobalLock calls
// are still open on it.
struct Block {
  std::vector<uint8_t> bytes;
  uint32_t flags = 0;
  int locks = 0;
};

// The mutex guards both the map and the counter; handles start at 1, so 0 can mean failure.
struct MemoryTable {
  std::mutex mutex;
  std::unordered_map<Hglobal, std::unique_ptr<Block>> blocks;
  Hglobal next = 1;
};

MemoryTable& Memory() {
  static auto* table = new MemoryTable;  // blocks live until freed or the process ends
  return *table;
}

// Each read or write looks the block up by handle under the table mutex, so once the block is
// freed they move 0 bytes. The position belongs to the stream alone, so two streams on one block
// do not share it.
class GlobalStream final : public Stream {
 public:
  GlobalStream(Hglobal block, bool deleteOnRelease)
      : block_(block), deleteOnRelease_(deleteOnRelease) {}

  unsigned AddRef() override { return ++references_; }

  // The last release deletes the stream, and the block too when deleteOnRelease was set; otherwise
  // the block stays until GlobalFree.
  unsigned Release() override {
    unsigned left = --references_;
    if (left == 0) {
      if (deleteOnRelease_) GlobalFree(block_);
      delete this;
    }
    return left;
  }

  size_t Read(void* buffer, size_t bytes) override {
    MemoryTable& t = Memory();
    std::lock_guard lock(t.mutex);
    auto it = t.blocks.find(block_);
    if (it == t.blocks.end() || !buffer) return 0;
    const std::vector<uint8_t>& data = it->second->bytes;
    if (position_ >= data.size()) return 0;
    // Clamped to what is left: a 10-byte block read at position 8 for 5 bytes gives 2.
    size_t n = std::min<uint64_t>(bytes, data.size() - position_);
    std::memcpy(buffer, data.data() + position_, n);
    position_ += n;
    return n;
  }

  size_t Write(const void* data, size_t bytes) override {
    MemoryTable& t = Memory();
    std::lock_guard lock(t.mutex);
    auto it = t.blocks.find(block_);
    if (it == t.blocks.end() || !data) return 0;
    Block& b = *it->second;
    // A movable block grows; a fixed one (whose address a caller may hold) is only written
    // up to its end.
    if (position_ + bytes > b.bytes.size()) {
      // A locked movable block is not grown, since resizing could move the bytes whose address
      // GlobalLock handed out; it is written up to its end like a fixed one.
      if ((b.flags & GMEM_MOVEABLE) && b.locks == 0) {
        try {
          b.bytes.resize(position_ + bytes);
        } catch (const std::bad_alloc&) {
          return 0;
        }
      }
    }
    // Reached for a fixed or locked block when a seek left the position at or past its end.
    if (position_ >= b.bytes.size()) return 0;
    size_t n = std::min<uint64_t>(bytes, b.bytes.size() - position_);
    std::memcpy(b.bytes.data() + position_, data, n);
    position_ += n;
    return n;
  }

  // The position may be set past the end; reads there give 0 bytes. A target before the start is
  // refused and leaves the position as it was.
  bool Seek(int64_t offset, Origin origin, uint64_t* newPosition) override {
    int64_t base = origin == Origin::Begin     ? 0
                   : origin == Origin::Current ? int64_t(position_)
                                               : int64_t(GetSize());
    if (base + offset < 0) return false;
    position_ = uint64_t(base + offset);
    if (newPosition) *newPosition = position_;
    return true;
  }

  uint64_t GetSize() override { return GlobalSize(block_); }
  Hglobal GetBlock() override { return block_; }

 private:
  Hglobal block_;
  bool deleteOnRelease_;
  std::atomic<unsigned> references_{1};
  uint64_t position_ = 0;
};

// -1 for anything that is not a hex digit, which the GUID parser takes as failure.
int HexDigit(char16_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Hglobal GlobalAlloc(uint32_t flags, size_t bytes) {
  auto block = std::make_unique<Block>();
  try {
    // A size too large for a vector throws length_error rather than bad_alloc, so both are caught.
    block->bytes.resize(bytes);  // zero-filled, so GMEM_ZEROINIT needs nothing more
  } catch (const std::bad_alloc&) {
    return 0;
  } catch (const std::length_error&) {
    return 0;
  }
  block->flags = flags;
  MemoryTable& t = Memory();
  std::lock_guard lock(t.mutex);
  Hglobal handle = t.next++;
  t.blocks.emplace(handle, std::move(block));
  return handle;
}

void* GlobalLock(Hglobal block) {
  MemoryTable& t = Memory();
  std::lock_guard lock(t.mutex);
  auto it = t.blocks.find(block);
  // An empty block has no address to give, so it is not counted as locked.
  if (it == t.blocks.end() || it->second->bytes.empty()) return nullptr;
  ++it->second->locks;
  return it->second->bytes.data();
}

bool GlobalUnlock(Hglobal block) {
  MemoryTable& t = Memory();
  std::lock_guard lock(t.mutex);
  auto it = t.blocks.find(block);
  if (it == t.blocks.end() || it->second->locks == 0) return false;
  // With two locks open, the first unlock returns true and the second false.
  return --it->second->locks > 0;
}

size_t GlobalSize(Hglobal block) {
  MemoryTable& t = Memory();
  std::lock_guard lock(t.mutex);
  auto it = t.blocks.find(block);
  return it == t.blocks.end() ? 0 : it->second->bytes.size();
}

Hglobal GlobalFree(Hglobal block) {
  MemoryTable& t = Memory();
  std::lock_guard lock(t.mutex);
  return t.blocks.erase(block) ? 0 : block;
}

int CreateStreamOnHGlobal(Hglobal block, bool deleteOnRelease, Stream** stream) {
  if (!stream) return InvalidParameter;
  *stream = nullptr;
  if (block == 0) {
    // This new block is freed with the stream only when deleteOnRelease is set.
    block = GlobalAlloc(GMEM_MOVEABLE, 0);
    if (!block) return OutOfMemory;
  } else {
    MemoryTable& t = Memory();
    std::lock_guard lock(t.mutex);
    if (!t.blocks.count(block)) return InvalidParameter;
  }
  *stream = new GlobalStream(block, deleteOnRelease);
  return Ok;
}

int GuidFromString(std::u16string_view text, Guid* out) {
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
  static constexpr int kDashes[] = {9, 14, 19, 24};
  if (!out || text.size() != 38 || text.front() != u'{' || text.back() != u'}') {
    return InvalidParameter;
  }
  uint8_t bytes[16];
  int count = 0;
  // Positions 1 to 36 hold 32 hex digits and four dashes; each digit pair becomes one byte, so the
  // 16 bytes are filled in text order.
  for (size_t i = 1; i < 37;) {
    if (std::find(std::begin(kDashes), std::end(kDashes), int(i)) != std::end(kDashes)) {
      if (text[i] != u'-') return InvalidParameter;
      ++i;
      continue;
    }
    int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) return InvalidParameter;
    bytes[count++] = uint8_t(high << 4 | low);
    i += 2;
  }
  Guid g;
  // The first three groups are read as big-endian numbers: "{01234567-89AB-..." gives data1
  // 0x01234567 and data2 0x89AB.
  g.data1 =
      uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
  g.data2 = uint16_t(bytes[4] << 8 | bytes[5]);
  g.data3 = uint16_t(bytes[6] << 8 | bytes[7]);
  // The last two groups are copied byte by byte in text order.
  std::copy(bytes + 8, bytes + 16, g.data4);
  *out = g;
  return Ok;
}

int GuidFromString(std::string_view text, Guid* out) {
  return GuidFromString(std::u16string_view(AnsiToUtf16(text)), out);
}

std::u16string AnsiToUtf16(std::string_view gbk) {
  std::string utf8 = core::GbkToUtf8Lossy(gbk);
  std::u16string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    // The lossy conversion gives well-formed UTF-8.
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the sequence length and each continuation byte adds 6 bits: E4 B8 AD
    // gives 4, then 0x138, then 0x4E2D.
    int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t code = length == 1 ? c : length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
    // The bound keeps a truncated sequence at the end of the text from reading past it.
    for (int k = 1; k < length && i + k < utf8.size(); ++k) {
      code = code << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    i += length;
    // Code points above the BMP become a surrogate pair: U+1F600 minus 0x10000 is 0xF600, giving
    // D83D then DE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      out.push_back(char16_t(0xD800 + (code >> 10)));
      out.push_back(char16_t(0xDC00 + (code & 0x3FF)));
    } else {
      out.push_back(char16_t(code));
    }
  }
  return out;
}

}  // namespace platform
