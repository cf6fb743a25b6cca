#include "core/text.h"

#include <algorithm>
#include <cstdint>

#include "core/byte_scan.h"
#include "core/encoding.h"

namespace core {
namespace {

constexpr size_t npos = std::string_view::npos;

// Whether `at` starts a character, given `known`, a character start no later than `at`.
// A byte that cannot begin a pair is either a character or the second byte of one; the
// byte behind it starts a character either way. So whether a candidate starts a
// character depends only on the run of lead bytes right in front of it: they pair up from
// the run's start. The walk never goes back past `known`, which a rejected candidate
// moves behind itself (its next byte starts a character), so a search walks each byte at
// most once whatever the bytes.
bool StartsCharacter(std::string_view text, size_t at, size_t& known) {
  size_t runStart = at;
  while (runStart > known && IsLeadByte(text[runStart - 1])) --runStart;
  if ((at - runStart) % 2 == 0) return true;
  known = at + 1;
  return false;
}

// The search of a short sought text: FindBytes finds candidates, this checks them. The
// scraper's markers take this path thousands of times a page, so it is kept inline.
[[gnu::always_inline]] inline size_t FindShort(std::string_view text, const BytePattern& pattern,
                                               size_t from, size_t known) {
  std::string_view sought = pattern.bytes();
  for (size_t pos = from; pos < text.size() && text.size() - pos >= sought.size();) {
    const char* hit = FindBytes(text.data() + pos, text.size() - pos, pattern);
    if (hit == nullptr) return npos;
    size_t candidate = static_cast<size_t>(hit - text.data());
    if (StartsCharacter(text, candidate, known)) return candidate;
    pos = candidate + 1;
  }
  return npos;
}

}  // namespace

namespace textview {

Sought::Sought(std::string_view sought) : pattern_(sought) {
  if (sought.size() > kLongNeedle) borders_.emplace(sought);
}

Sought::Sought(const BytePattern& prepared) : pattern_(prepared) {
  if (prepared.bytes().size() > kLongNeedle) borders_.emplace(prepared.bytes());
}

size_t Find(std::string_view text, std::string_view sought, size_t from) {
  // Too long to fit: no need to prepare it.
  if (from >= text.size() || text.size() - from < sought.size()) return npos;
  return Find(text, Sought(sought), from);
}

size_t Find(std::string_view text, const BytePattern& pattern, size_t from, size_t knownStart) {
  if (pattern.bytes().empty()) return from < text.size() ? from : npos;
  if (pattern.bytes().size() > kLongNeedle) return Find(text, Sought(pattern), from, knownStart);
  return FindShort(text, pattern, from, std::min(from, knownStart));
}

size_t Find(std::string_view text, const Sought& sought, size_t from, size_t knownStart) {
  if (sought.bytes().empty()) return from < text.size() ? from : npos;
  size_t known =
      std::min(from, knownStart);  // a character start no later than any candidate still to come
  if (from >= text.size() || text.size() - from < sought.bytes().size()) return npos;
  if (sought.borders() == nullptr) return FindShort(text, sought.pattern(), from, known);
  // One pass for a long one, whatever the bytes: an occurrence at the second byte of a
  // character does not restart the search.
  return sought.borders()->Find(text, from,
                                [&](size_t at) { return StartsCharacter(text, at, known); });
}

std::string_view Between(std::string_view text, std::string_view startMarker,
                         std::string_view endMarker) {
  int s = FindText(text, startMarker);
  if (s == -1) return {};
  int e = FindText(text, endMarker);
  if (e == -1) return {};
  int from = s + static_cast<int>(startMarker.size());
  int count = e - from;
  if (from > static_cast<int>(text.size()) || count <= 0) return {};
  return text.substr(from - 1, count);
}

std::string_view Trim(std::string_view text) {
  auto spaceWidth = [&](size_t i) -> size_t {  // width of the space character at i, 0 if none
    if (text[i] == ' ') return 1;
    if (text[i] == '\xA1' && i + 1 < text.size() && text[i + 1] == '\xA1') return 2;
    return 0;
  };
  size_t begin = 0;
  for (size_t w; begin < text.size() && (w = spaceWidth(begin)) != 0;) begin += w;

  // The trailing run is found by walking characters, so an A1 A1 straddling two
  // characters is not taken for a full-width space. The walk starts at a character start
  // in front of the bytes that could belong to the run: behind the last byte that cannot
  // begin a pair in front of them (or at `begin`).
  size_t walk = text.size();
  while (walk > begin && (text[walk - 1] == ' ' || text[walk - 1] == '\xA1')) --walk;
  while (walk > begin && IsLeadByte(text[walk - 1])) --walk;
  size_t end = text.size();
  bool inRun = false;
  for (size_t i = walk; i < text.size();) {
    size_t w = spaceWidth(i);
    if (w != 0) {
      if (!inRun) end = i;
      inRun = true;
      i += w;
    } else {
      inRun = false;
      end = text.size();
      i += IsLeadByte(text[i]) ? 2 : 1;
    }
  }
  return text.substr(begin, end - begin);
}

bool AppendReplaced(std::string& out, std::string_view text, std::string_view sought,
                    std::string_view replacement) {
  if (text.empty() || sought.empty()) {
    out.append(text);
    return false;
  }
  bool any = false;
  size_t piece = 0;
  const BytePattern pattern(sought);
  for (size_t hit; (hit = Find(text, pattern, piece)) != npos;) {
    out.append(text.substr(piece, hit - piece));
    out.append(replacement);
    piece = hit + sought.size();
    any = true;
  }
  out.append(text.substr(piece));
  return any;
}

}  // namespace textview

int FindText(std::string_view text, std::string_view sought) {
  if (sought.empty()) return text.empty() ? -1 : 1;
  size_t at = textview::Find(text, sought);
  return at == npos ? -1 : static_cast<int>(at + 1);
}

std::string MidText(std::string_view text, int start, int count) {
  int64_t length = static_cast<int64_t>(text.size());
  if (start < 1 || start > length || count <= 0) return {};
  int64_t available = length - start + 1;
  return std::string(
      text.substr(start - 1, static_cast<size_t>(std::min<int64_t>(count, available))));
}

std::string ReplaceAll(std::string_view text, std::string_view sought,
                       std::string_view replacement) {
  std::string out;
  textview::AppendReplaced(out, text, sought, replacement);
  return out;
}

std::vector<std::string> SplitText(std::string_view text, std::string_view delimiter) {
  std::vector<std::string> pieces;
  if (text.empty()) return pieces;
  if (delimiter.empty()) {
    pieces.emplace_back(text);
    return pieces;
  }
  size_t piece = 0;
  const BytePattern pattern(delimiter);
  for (size_t hit; (hit = textview::Find(text, pattern, piece)) != npos;) {
    pieces.emplace_back(text.substr(piece, hit - piece));
    piece = hit + delimiter.size();
  }
  if (piece < text.size()) pieces.emplace_back(text.substr(piece));
  return pieces;
}

std::string TrimSpaces(std::string_view text) { return std::string(textview::Trim(text)); }

Bytes TextToBytes(std::string_view text) { return Bytes(text); }

std::string BytesToText(std::string_view bytes) {
  return std::string(bytes.substr(0, std::min(bytes.find('\0'), bytes.size())));
}

std::string TextBetween(std::string_view text, std::string_view startMarker,
                        std::string_view endMarker) {
  return std::string(textview::Between(text, startMarker, endMarker));
}

std::string PercentEncodeUtf8(std::string_view text) {
  std::optional<std::string> utf8 = GbkToUtf8Strict(text);
  if (!utf8) return {};
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(utf8->size() * 3);
  for (unsigned char b : *utf8) {
    out.push_back('%');
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0x0F]);
  }
  return out;
}

std::string Utf8ToAnsiText(std::string_view utf8Bytes) { return Utf8ToGbk(utf8Bytes); }

}  // namespace core
