#include "platform/profile.h"

#include <cstdio>
#include <memory>

namespace platform {
namespace {

bool IsBlank(unsigned char c) { return c <= 0x20; }

std::string_view SkipLeading(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(static_cast<unsigned char>(text[i]))) ++i;
  return text.substr(i);
}

std::string_view Trim(std::string_view text) {
  text = SkipLeading(text);
  while (!text.empty() && IsBlank(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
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
    if (ca >= 0x80) {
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
    const size_t step = static_cast<unsigned char>(value[end]) >= 0x80 ? 2 : 1;
    if (end + step > limit) break;
    end += step;
  }
  return std::string(value.substr(0, end));
}

// Position of an ASCII byte outside two-byte characters (a trail byte can be '[' or ']').
size_t FindAscii(std::string_view text, char wanted) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) {
      ++i;
    } else if (text[i] == wanted) {
      return i;
    }
  }
  return std::string_view::npos;
}

std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

// One line without its "\n" or "\r\n"; false at the end of the file.
bool ReadLine(FILE* file, std::string& line) {
  line.clear();
  int c;
  bool any = false;
  while ((c = std::fgetc(file)) != EOF) {
    any = true;
    if (c == '\n') break;
    line.push_back(static_cast<char>(c));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

}  // namespace

std::string ReadIniValue(std::string_view path, std::string_view section,
                         std::string_view key) {
  path = SkipLeading(path);
  section = SkipLeading(section);
  key = SkipLeading(key);
  if (path.empty() || section.empty() || key.empty()) return "";

  std::unique_ptr<FILE, FileCloser> file(std::fopen(std::string(path).c_str(), "rb"));
  if (!file) return "";

  std::string line;
  bool inSection = false;
  while (ReadLine(file.get(), line)) {
    std::string_view text = SkipLeading(line);
    if (text.empty() || text.front() == ';') continue;
    if (text.front() == '[') {
      text.remove_prefix(1);
      const size_t close = FindAscii(text, ']');
      inSection = SameName(Trim(text.substr(0, close)), section);
      continue;
    }
    if (!inSection) continue;
    const size_t equals = FindAscii(text, '=');
    if (equals == std::string_view::npos) continue;
    if (!SameName(Trim(text.substr(0, equals)), key)) continue;
    return CutToBuffer(Unquote(Trim(text.substr(equals + 1))));
  }
  return "";
}

}  // namespace platform
