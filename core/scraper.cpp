#include "core/scraper.h"

#include <algorithm>
#include <cstring>

#include "core/byte_scan.h"
#include "core/text.h"

namespace core {
namespace {

constexpr std::string_view kBodyStart = "<body>";
constexpr std::string_view kBodyEnd = "</body>";
// The start marker really is spelled "vedio" in the service's pages.
constexpr std::string_view kSectionStart = "<!-- vedio start -->";
constexpr std::string_view kSectionEnd = "<!-- video end -->";
// Both wrapper texts end with a carriage return; the line feed behind the opening stays
// in the section.
constexpr BytePattern kWrapperOpening{
    "<div class=\"sk_result\">\r\n\t\t<div class=\"sk-box\">\r\n\t\t\t<div "
    "class=\"bd\">\r\n\t\t\t\t<div class=\"sk-vlist\">\r"};
constexpr BytePattern kWrapperClosing{"\t\t\t\t</div>\r\n\t\t\t</div>\r\n\t\t</div>\r\n\t</div>\r"};
static_assert(kWrapperOpening.bytes().size() == 97 && kWrapperClosing.bytes().size() == 41);
constexpr std::string_view kBlockMarker = "<div class=\"v\">";
constexpr BytePattern kThumbnailStart{"src=\""};
constexpr BytePattern kThumbnailEnd{"\" onerror=\"this.src='"};
constexpr BytePattern kLinkEnd{"\"  _log_type=\"3\" "};
static_assert(kLinkEnd.bytes().size() == 17);
constexpr BytePattern kTitleStart{"<a title=\""};

// The redirect prefix for a service base, prepared for searching. It is kept per thread
// so that listing a page does not build it anew for every block.
const BytePattern& RedirectPrefix(std::string_view serviceBase) {
  constexpr std::string_view kHead = "\" target=\"_blank\" href=\"";
  constexpr std::string_view kTail = "/u?url=";
  thread_local std::string prefix;
  thread_local BytePattern pattern{""};
  if (prefix.size() != kHead.size() + serviceBase.size() + kTail.size() ||
      prefix.compare(kHead.size(), serviceBase.size(), serviceBase) != 0 ||
      pattern.bytes().empty()) {
    prefix.assign(kHead).append(serviceBase).append(kTail);
    pattern = BytePattern(prefix);
  }
  return pattern;
}

// The text between a start marker found at `s` and an end marker found at `e` (0-based,
// npos when missing), by the rule of TextBetween.
std::string_view Cut(std::string_view text, size_t s, size_t startSize, size_t e) {
  constexpr size_t npos = std::string_view::npos;
  if (s == npos || e == npos || e <= s + startSize) return {};
  return text.substr(s + startSize, e - s - startSize);
}

struct RecordParts {
  std::string_view thumbnail, link, title;
};

// The redirect prefix ends the title and starts the link, so it is looked for once.
RecordParts PartsOf(std::string_view block, const BytePattern& redirectPrefix) {
  size_t prefixAt = textview::Find(block, redirectPrefix);
  RecordParts parts;
  parts.thumbnail = Cut(block, textview::Find(block, kThumbnailStart),
                        kThumbnailStart.bytes().size(), textview::Find(block, kThumbnailEnd));
  parts.link = Cut(block, prefixAt, redirectPrefix.bytes().size(), textview::Find(block, kLinkEnd));
  parts.title =
      Cut(block, textview::Find(block, kTitleStart), kTitleStart.bytes().size(), prefixAt);
  return parts;
}

void AppendRecordText(std::string& record, const RecordParts& parts) {
  record.append("{")
      .append(parts.thumbnail)
      .append("|")
      .append(parts.link)
      .append("|")
      .append(parts.title)
      .append("}");
}

// Removes every occurrence of `sought` from `text` by the rule of ReplaceAll, in place:
// the text is only ever moved towards its start, so the part still to be searched is
// always as it was.
void RemoveAllInPlace(std::string& text, const BytePattern& sought) {
  constexpr size_t npos = std::string_view::npos;
  size_t piece = 0;
  size_t out = npos;
  for (size_t hit; (hit = textview::Find(text, sought, piece)) != npos;
       piece = hit + sought.bytes().size()) {
    if (out == npos) {
      out = hit;
    } else {
      std::memmove(text.data() + out, text.data() + piece, hit - piece);
      out += hit - piece;
    }
  }
  if (out == npos) return;
  std::memmove(text.data() + out, text.data() + piece, text.size() - piece);
  text.resize(out + text.size() - piece);
}

// Copies `text` to `out` without the occurrences of `sought` (by the rule of
// ReplaceAll) and notes where in `out` each removal joined the text.
void CopyWithout(std::string& out, std::string_view text, const BytePattern& sought,
                 std::vector<size_t>& joins) {
  out.reserve(text.size());
  size_t piece = 0;
  for (size_t hit; (hit = textview::Find(text, sought, piece)) != textview::npos;
       piece = hit + sought.bytes().size()) {
    out.append(text.substr(piece, hit - piece));
    joins.push_back(out.size());
  }
  out.append(text.substr(piece));
}

// Removes from `text` what one more ReplaceAll pass for `sought` would, given the joins
// the previous pass for the same `sought` left. That pass took every occurrence it could,
// so any left in `text` straddles a join: only the stretch around each join is searched.
// The removed occurrences and the joins hold whole ASCII characters at character starts,
// so every join and every end of an occurrence starts a character. Joins whose stretches
// overlap (removals right behind one another) are searched as one stretch, so that no
// byte is searched twice however many joins fall together.
void RemoveAcrossJoins(std::string& text, const BytePattern& sought,
                       const std::vector<size_t>& joins) {
  const size_t k = sought.bytes().size();
  auto stretchStart = [&](size_t join) { return join >= k ? join - k + 1 : 0; };
  std::vector<size_t> hits;
  size_t resume = 0;  // where the pass goes on: 0 or behind the last occurrence taken
  for (size_t i = 0; i < joins.size();) {
    size_t from = std::max(resume, stretchStart(joins[i]));
    size_t end = joins[i] + k - 1;
    for (++i; i < joins.size() && stretchStart(joins[i]) < end; ++i) end = joins[i] + k - 1;
    std::string_view stretch = std::string_view(text).substr(0, std::min(text.size(), end));
    for (size_t hit; from < stretch.size() &&
                     (hit = textview::Find(stretch, sought, from, resume)) != textview::npos;) {
      hits.push_back(hit);
      resume = from = hit + k;
    }
  }
  if (hits.empty()) return;
  size_t out = hits[0];
  for (size_t i = 0; i < hits.size(); ++i) {
    size_t next = i + 1 < hits.size() ? hits[i + 1] : text.size();
    size_t length = next - (hits[i] + k);
    std::memmove(text.data() + out, text.data() + hits[i] + k, length);
    out += length;
  }
  text.resize(out);
}

}  // namespace

std::string ExtractResultsBlock(std::string_view page) {
  std::string_view body = textview::Between(page, kBodyStart, kBodyEnd);
  std::string_view found = textview::Between(body, kSectionStart, kSectionEnd);
  // The opening is removed twice over: the second pass catches an opening that the first
  // removal joined together. The first pass copies the section, the others work in place.
  std::string section;
  std::vector<size_t> joins;
  CopyWithout(section, found, kWrapperOpening, joins);
  RemoveAcrossJoins(section, kWrapperOpening, joins);
  RemoveAllInPlace(section, kWrapperClosing);
  return section;
}

ResultBlocks SplitResultBlocks(std::string_view section) {
  return SplitText(section, kBlockMarker);
}

std::string ExtractRecordText(std::string_view block, std::string_view serviceBase) {
  std::string record;
  AppendRecordText(record, PartsOf(block, RedirectPrefix(serviceBase)));
  return record;
}

// One walk does what removing every "{", then every "}", then splitting at "|" does:
// removing whole one-byte characters leaves the other characters as they were, so the
// walk meets the same characters the three steps would. A brace or bar is taken only at
// a character start, told by the pairing of the lead bytes in front of it as in FindText.
VideoRecord ParseRecordText(std::string_view recordText) {
  VideoRecord record;
  std::string* fields[3] = {&record.thumbnail, &record.link, &record.title};
  size_t field = 0;
  size_t run = 0;    // start of the bytes not yet added to the current field
  size_t known = 0;  // a character start no later than the next candidate
  size_t braces = 0;
  auto flush = [&](size_t upTo) {
    if (field < 3 && upTo > run) fields[field]->append(recordText.substr(run, upTo - run));
  };
  const char* const text = recordText.data();
  for (size_t pos = 0; pos < recordText.size();) {
    const char* hit = FindAnyByte(text + pos, recordText.size() - pos, '{', '}', '|');
    if (hit == nullptr) break;
    size_t at = static_cast<size_t>(hit - text);
    size_t runStart = at;
    while (runStart > known && IsLeadByte(text[runStart - 1])) --runStart;
    known = pos = at + 1;                    // either way the next byte starts a character
    if ((at - runStart) % 2 != 0) continue;  // the second byte of a character
    flush(at);
    run = at + 1;
    if (*hit == '|') ++field;
    else ++braces;
  }
  flush(recordText.size());
  // The split yields no field only when nothing but braces is left.
  record.isEmpty = braces == recordText.size();
  return record;
}

std::string FirstRecordContaining(const ResultBlocks& blocks, std::string_view title,
                                  std::string_view serviceBase) {
  const textview::Sought sought(title);  // prepared once for every block
  const BytePattern& redirectPrefix = RedirectPrefix(serviceBase);
  std::string record;
  for (const std::string& block : blocks) {
    const RecordParts parts = PartsOf(block, redirectPrefix);
    // A record text shorter than the title cannot hold it: not worth building.
    if (parts.thumbnail.size() + parts.link.size() + parts.title.size() + 4 < title.size())
      continue;
    record.clear();
    AppendRecordText(record, parts);
    if (textview::Find(record, sought) != textview::npos) return record;
  }
  return {};
}

std::optional<VideoRecord> ListedRecord(std::string_view block, std::string_view serviceBase) {
  RecordParts parts = PartsOf(textview::Trim(block), RedirectPrefix(serviceBase));
  if (parts.thumbnail.empty() && parts.link.empty() && parts.title.empty())
    return std::nullopt;  // "{||}"
  // Parts without a brace or bar byte come out of the record text exactly as they went
  // in, since each part is made of whole characters: no need to build and parse it.
  auto plain = [](std::string_view part) {
    return FindAnyByte(part.data(), part.size(), '{', '}', '|') == nullptr;
  };
  if (plain(parts.thumbnail) && plain(parts.link) && plain(parts.title)) {
    VideoRecord record;
    record.thumbnail = parts.thumbnail;
    record.link = parts.link;
    record.title = parts.title;
    record.isEmpty = false;
    return record;
  }
  thread_local std::string record;
  record.clear();
  AppendRecordText(record, parts);
  return ParseRecordText(record);
}

}  // namespace core
