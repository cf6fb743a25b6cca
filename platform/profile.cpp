// Reading one INI value with bounded memory and time: the file is streamed, names and the
// value are kept only as far as they can matter, and the rest of a long line is skipped.
//
//   FileBytes       buffered bytes of a regular file, no more than kMaxFileBytes of it
//   Names           section and key names, kept to one byte more than the wanted name
//   Values          the value, kept to one byte more than the buffer, quotes and blanks
//   ReadIniValue    the line loop

#include "platform/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "core/encoding.h"

namespace platform {
namespace {

// A configuration file is a few lines. Reading stops here, so that a huge sparse file costs
// a bounded time; the memory used never depends on the file.
constexpr uint64_t kMaxFileBytes = uint64_t{1} << 30;

bool IsBlank(unsigned char c) { return c <= 0x20; }

std::string_view SkipLeading(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(static_cast<unsigned char>(text[i]))) ++i;
  return text.substr(i);
}

std::string_view TrimEnd(std::string_view text) {
  while (!text.empty() && IsBlank(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

unsigned char AsciiLower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// Case-insensitive for ASCII letters only. A two-byte GBK character is compared as it is:
// its trail byte may fall in the ASCII letter range, and folding it would make two
// different characters equal.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
    if (core::IsLeadByte(static_cast<char>(ca))) {
      if (ca != cb) return false;
      if (i + 1 < a.size()) {
        ++i;
        if (a[i] != b[i]) return false;
      }
      continue;
    }
    if (AsciiLower(ca) != AsciiLower(cb)) return false;
  }
  return true;
}

// Cut to the buffer, stepping back over a lead byte whose trail byte would be cut off.
std::string CutToBuffer(std::string_view value) {
  const size_t limit = kIniValueBuffer - 1;
  if (value.size() <= limit) return std::string(value);
  size_t end = 0;
  while (end < limit) {
    const size_t step = core::IsLeadByte(value[end]) ? 2 : 1;
    if (end + step > limit) break;
    end += step;
  }
  return std::string(value.substr(0, end));
}

bool IsQuote(char c) { return c == '"' || c == '\''; }

// ---- FileBytes ------------------------------------------------------------------------------

class FileBytes {
 public:
  explicit FileBytes(int fd) : fd_(fd) {}

  // The next byte, or -1 at the end of what is read.
  int Next() {
    if (at_ == filled_ && !Refill()) return -1;
    return static_cast<unsigned char>(buffer_[at_++]);
  }

  // Skips blanks up to the end of the line; the first byte that is not one (or '\n', or -1).
  int SkipBlanks() {
    int c;
    while ((c = Next()) != -1 && c != '\n' && IsBlank(static_cast<unsigned char>(c))) {}
    return c;
  }

  // Skips the rest of the line, '\n' included, noting its last byte that is not blank (-1 when
  // there is none). Whole buffers go by at memchr's pace.
  int SkipLine() {
    int lastNonBlank = -1;
    for (;;) {
      if (at_ == filled_ && !Refill()) return lastNonBlank;
      const char* start = buffer_ + at_;
      const size_t available = filled_ - at_;
      const void* newline = std::memchr(start, '\n', available);
      const size_t length = newline ? static_cast<const char*>(newline) - start : available;
      for (size_t i = length; i > 0; --i) {
        if (!IsBlank(static_cast<unsigned char>(start[i - 1]))) {
          lastNonBlank = static_cast<unsigned char>(start[i - 1]);
          break;
        }
      }
      at_ += length;
      if (newline) {
        ++at_;
        return lastNonBlank;
      }
    }
  }

 private:
  bool Refill() {
    if (total_ >= kMaxFileBytes) return false;
    ssize_t n;
    do {
      n = read(fd_, buffer_, sizeof buffer_);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return false;
    at_ = 0;
    filled_ = static_cast<size_t>(n);
    if (filled_ > kMaxFileBytes - total_) filled_ = static_cast<size_t>(kMaxFileBytes - total_);
    total_ += filled_;
    return true;
  }

  int fd_;
  char buffer_[65536];
  size_t at_ = 0, filled_ = 0;
  uint64_t total_ = 0;
};

// ---- Names ----------------------------------------------------------------------------------

enum class Ending { Stop, EndOfLine };

struct Name {
  std::string kept;     // the name's first bytes, leading blanks skipped
  bool longer = false;  // something other than blanks follows what was kept
  Ending ending = Ending::EndOfLine;
};

// Reads a name from `first` up to `stop` outside two-byte characters, or to the end of the
// line ('\n' consumed). Only `cap` bytes are kept: a name that has more than that before its
// trailing blanks can match no wanted name shorter than `cap`.
Name ReadName(FileBytes& file, int first, char stop, size_t cap) {
  Name name;
  bool trail = false;
  for (int c = first; c != -1 && c != '\n'; c = file.Next()) {
    if (trail) {
      trail = false;
    } else if (c == stop) {
      name.ending = Ending::Stop;
      break;
    } else {
      trail = core::IsLeadByte(static_cast<char>(c));
    }
    if (name.kept.size() < cap) {
      name.kept.push_back(static_cast<char>(c));
    } else if (!IsBlank(static_cast<unsigned char>(c))) {
      name.longer = true;
    }
  }
  return name;
}

bool NameMatches(const Name& name, std::string_view wanted) {
  return !name.longer && SameName(TrimEnd(name.kept), wanted);
}

// ---- Values ---------------------------------------------------------------------------------

// The value after '=': blanks trimmed at both ends, then one pair of matching quotes around
// it removed, then cut to the buffer. Enough is kept to decide all three: one byte for the
// opening quote, the buffer's worth, and one byte more, which tells the cut that the value
// goes on. For the rest of the line only its last byte that is not blank matters.
std::string ReadValue(FileBytes& file) {
  constexpr size_t kKept = kIniValueBuffer + 1;
  std::string kept;
  int c = file.SkipBlanks();
  while (c != -1 && c != '\n' && kept.size() < kKept) {
    kept.push_back(static_cast<char>(c));
    c = file.Next();
  }
  int lastBeyond = -1;
  if (c != -1 && c != '\n') {
    kept.push_back(static_cast<char>(c));  // one more byte is harmless, and saves a case
    lastBeyond = file.SkipLine();
  }
  std::string_view value = kept;
  if (lastBeyond == -1) {
    // The whole line (or nothing but blanks past what was kept) is here.
    value = TrimEnd(value);
    if (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
  } else if (IsQuote(value.front()) && lastBeyond == value.front()) {
    value.remove_prefix(1);  // the closing quote lies beyond the part that is kept
  }
  return CutToBuffer(value);
}

}  // namespace

// ---- ReadIniValue ---------------------------------------------------------------------------

std::string ReadIniValue(std::string_view path, std::string_view section, std::string_view key) {
  path = SkipLeading(path);
  section = SkipLeading(section);
  key = SkipLeading(key);
  if (path.empty() || section.empty() || key.empty()) return "";

  // Not blocking on a FIFO, and only a regular file is read: a link to a device such as
  // /dev/zero reads as no file.
  const int fd = open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return "";
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return "";
  }

  FileBytes file(fd);
  std::string value;
  bool inSection = false;
  for (;;) {
    const int first = file.SkipBlanks();
    if (first == -1) break;
    if (first == '\n') continue;
    if (first == ';') {
      file.SkipLine();
      continue;
    }
    if (first == '[') {
      const Name name = ReadName(file, file.SkipBlanks(), ']', section.size() + 1);
      inSection = NameMatches(name, section);
      if (name.ending == Ending::Stop) file.SkipLine();
      continue;
    }
    const Name name = ReadName(file, first, '=', key.size() + 1);
    if (name.ending == Ending::EndOfLine) continue;
    if (!inSection || !NameMatches(name, key)) {
      file.SkipLine();
      continue;
    }
    value = ReadValue(file);
    break;
  }
  close(fd);
  return value;
}

}  // namespace platform
