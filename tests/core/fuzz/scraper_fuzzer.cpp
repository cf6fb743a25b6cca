// libFuzzer harness of the scraper path: page bytes to listed records, and each listed
// title found again, checked against a plain reference written from the text rules: walk
// the text a character at a time (a byte from 0x81 to 0xFE begins a two-byte character)
// and compare at every character start. The reference is slow and obviously right; the
// program's scans are fast and must agree with it on any bytes.
//
// The bytes are scraped twice: as a decoded page (the program's own path, UTF-8 to GBK)
// and as a text as they stand, which reaches byte sequences no decoded page holds.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/scraper.h"
#include "core/text.h"

namespace {

constexpr std::string_view kBase = "http://127.0.0.1:38765";

namespace reference {

bool Lead(char c) {
  return static_cast<unsigned char>(c) >= 0x81 && static_cast<unsigned char>(c) <= 0xFE;
}
size_t Step(std::string_view t, size_t i) { return Lead(t[i]) ? 2 : 1; }
bool At(std::string_view t, size_t i, std::string_view s) {
  return t[i] == s[0] && t.substr(i, s.size()) == s;
}

int FindText(std::string_view t, std::string_view s) {
  if (s.empty()) return t.empty() ? -1 : 1;
  for (size_t i = 0; i + s.size() <= t.size(); i += Step(t, i))
    if (At(t, i, s)) return static_cast<int>(i) + 1;
  return -1;
}

std::string MidText(std::string_view t, int start, int count) {
  if (start < 1 || start > static_cast<int>(t.size()) || count <= 0) return {};
  return std::string(t.substr(static_cast<size_t>(start - 1), static_cast<size_t>(count)));
}

std::string TextBetween(std::string_view t, std::string_view a, std::string_view b) {
  int s = FindText(t, a);
  if (s == -1) return {};
  int e = FindText(t, b);
  if (e == -1) return {};
  int from = s + static_cast<int>(a.size());
  return MidText(t, from, e - from);
}

std::string ReplaceAll(std::string_view t, std::string_view s, std::string_view r) {
  if (t.empty() || s.empty()) return std::string(t);
  std::string out;
  size_t piece = 0;
  for (size_t i = 0; i + s.size() <= t.size();) {
    if (At(t, i, s)) {
      out.append(t.substr(piece, i - piece)).append(r);
      i += s.size();
      piece = i;
    } else {
      i += Step(t, i);
    }
  }
  return out.append(t.substr(std::min(piece, t.size())));
}

std::vector<std::string> SplitText(std::string_view t, std::string_view d) {
  if (t.empty()) return {};
  if (d.empty()) return {std::string(t)};
  std::vector<std::string> pieces;
  size_t piece = 0;
  for (size_t i = 0; i + d.size() <= t.size();) {
    if (At(t, i, d)) {
      pieces.emplace_back(t.substr(piece, i - piece));
      i += d.size();
      piece = i;
    } else {
      i += Step(t, i);
    }
  }
  if (piece < t.size()) pieces.emplace_back(t.substr(piece));
  return pieces;
}

size_t SpaceWidth(std::string_view t, size_t i) {
  if (t[i] == ' ') return 1;
  if (t[i] == '\xA1' && i + 1 < t.size() && t[i + 1] == '\xA1') return 2;
  return 0;
}

std::string TrimSpaces(std::string_view t) {
  size_t begin = 0;
  while (begin < t.size() && SpaceWidth(t, begin) != 0) begin += SpaceWidth(t, begin);
  size_t end = begin;  // behind the last character that is no space
  for (size_t i = begin; i < t.size();) {
    if (size_t w = SpaceWidth(t, i)) {
      i += w;
    } else {
      i += Step(t, i);
      end = std::min(i, t.size());
    }
  }
  return std::string(t.substr(begin, end - begin));
}

const std::string kOpening =
    "<div class=\"sk_result\">\r\n\t\t<div class=\"sk-box\">\r\n\t\t\t<div "
    "class=\"bd\">\r\n\t\t\t\t<div class=\"sk-vlist\">\r";
const std::string kClosing = "\t\t\t\t</div>\r\n\t\t\t</div>\r\n\t\t</div>\r\n\t</div>\r";

std::string ExtractResultsBlock(std::string_view page) {
  std::string section = TextBetween(TextBetween(page, "<body>", "</body>"), "<!-- vedio start -->",
                                    "<!-- video end -->");
  return ReplaceAll(ReplaceAll(ReplaceAll(section, kOpening, ""), kOpening, ""), kClosing, "");
}

std::string ExtractRecordText(std::string_view block) {
  const std::string prefix = "\" target=\"_blank\" href=\"" + std::string(kBase) + "/u?url=";
  return "{" + TextBetween(block, "src=\"", "\" onerror=\"this.src='") + "|" +
         TextBetween(block, prefix, "\"  _log_type=\"3\" ") + "|" +
         TextBetween(block, "<a title=\"", prefix) + "}";
}

core::VideoRecord ParseRecordText(std::string_view r) {
  std::vector<std::string> fields = SplitText(ReplaceAll(ReplaceAll(r, "{", ""), "}", ""), "|");
  core::VideoRecord record;
  record.isEmpty = fields.empty();
  fields.resize(3);
  record.thumbnail = fields[0];
  record.link = fields[1];
  record.title = fields[2];
  return record;
}

std::optional<core::VideoRecord> Listed(std::string_view block) {
  std::string r = ExtractRecordText(TrimSpaces(block));
  if (r == "{||}") return std::nullopt;
  return ParseRecordText(r);
}

// Given the record text of every block.
std::string FirstRecordContaining(const std::vector<std::string>& recordTexts,
                                  std::string_view title) {
  for (const std::string& r : recordTexts)
    if (FindText(r, title) > 0) return r;
  return {};
}

}  // namespace reference

[[noreturn]] void Mismatch(const char* what) {
  std::fprintf(stderr, "scraper differs from the text rules: %s\n", what);
  std::abort();
}

void Check(bool same, const char* what) {
  if (!same) Mismatch(what);
}

bool SameRecord(const std::optional<core::VideoRecord>& a,
                const std::optional<core::VideoRecord>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (a->isEmpty == b->isEmpty && a->thumbnail == b->thumbnail && a->link == b->link &&
                a->title == b->title);
}

void ScrapeAndCompare(std::string_view page) {
  const std::string section = core::ExtractResultsBlock(page);
  Check(section == reference::ExtractResultsBlock(page), "the results section");
  const core::ResultBlocks blocks = core::SplitResultBlocks(section);
  Check(blocks == reference::SplitText(section, "<div class=\"v\">"), "the blocks");
  std::vector<std::string> titles = {""};  // with no entry selected
  std::vector<std::string> recordTexts;
  for (const std::string& block : blocks) {
    recordTexts.push_back(reference::ExtractRecordText(block));
    Check(core::ExtractRecordText(block, kBase) == recordTexts.back(), "a record text");
    std::optional<core::VideoRecord> listed = core::ListedRecord(block, kBase);
    Check(SameRecord(listed, reference::Listed(block)), "a listed record");
    // A few titles are enough to find again; each costs the reference a walk of all blocks.
    if (listed && titles.size() < 8) titles.push_back(listed->title);
  }
  for (const std::string& title : titles)
    Check(core::FirstRecordContaining(blocks, title, kBase) ==
              reference::FirstRecordContaining(recordTexts, title),
          "the record a selection finds");
  // The text rules on their own, with the page's own pieces as sought texts.
  Check(core::TrimSpaces(page) == reference::TrimSpaces(page), "TrimSpaces");
  for (const std::string& title : titles) {
    if (title.empty()) continue;
    Check(core::FindText(page, title) == reference::FindText(page, title), "FindText");
    Check(core::SplitText(page, title) == reference::SplitText(page, title), "SplitText");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = core::BytesToText(bytes);
  ScrapeAndCompare(core::Utf8ToAnsiText(text));
  ScrapeAndCompare(text);
  return 0;
}
