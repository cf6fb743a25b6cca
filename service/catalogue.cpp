/*
 * Turns tab-separated catalogue text into Video records and refuses the whole catalogue at the
 * first bad line. ParseCatalogue walks the text line by line, splits each line with SplitTabs, and
 * checks the id, thumbnail kind, duration, link and title in that order. A failure returns a
 * Catalogue that holds only an error. LoadCatalogue reads a file whole and puts its path in front
 * of any error. IsUtf8 backs the title check, and TitleMatches compares bytes with only the ASCII
 * letters folded to lower case.
 */
#include "service/catalogue.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <set>
#include <sstream>

namespace service {
namespace {

constexpr std::string_view kNotFoundPhrase = "抱歉，没有找到";
constexpr size_t kMaxTitleBytes = 300;
constexpr size_t kMaxLinkBytes = 1000;

// Every tab ends a field, so empty fields are kept. "a\t\tb" gives three fields with an empty
// middle one, and a trailing tab gives an empty last field.
std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Links go into an attribute and into the program's record text unescaped, so they may
// hold none of the bytes that would end the attribute or shift the record's fields.
bool IsPlainLink(std::string_view link) {
  if (link.size() > kMaxLinkBytes) return false;
  size_t hostStart;
  if (StartsWithNoCase(link, "http://")) hostStart = 7;
  else if (StartsWithNoCase(link, "https://")) hostStart = 8;
  else return false;
  if (link.size() == hostStart || link[hostStart] == '/') return false;
  for (unsigned char c : link) {
    // Bytes at or below space and from DEL upward fail the check, so no non-ASCII byte can pass
    // either.
    if (c <= 0x20 || c >= 0x7F) return false;
    if (std::string_view("\"'<>\\^`{|}&").find(static_cast<char>(c)) != std::string_view::npos)
      return false;
  }
  return true;
}

// Exactly five bytes: two minute digits, a colon, a seconds tens digit from 0 to 5 and a units
// digit. "07:45" and "99:59" pass; "7:45" and "07:60" fail.
bool IsDuration(std::string_view text) {
  return text.size() == 5 && text[2] == ':' && std::isdigit(static_cast<unsigned char>(text[0])) &&
         std::isdigit(static_cast<unsigned char>(text[1])) && text[3] >= '0' && text[3] <= '5' &&
         std::isdigit(static_cast<unsigned char>(text[4]));
}

// Returns why the title is refused, or an empty string when it passes. The first check that fails,
// in the order below, gives the reason.
std::string CheckTitle(std::string_view title) {
  if (title.empty()) return "empty title";
  if (title.size() > kMaxTitleBytes) return "title longer than 300 bytes";
  if (!IsUtf8(title)) return "title is not UTF-8";
  for (unsigned char c : title)
    if (c < 0x20 || c == 0x7F) return "title holds a control character";
  // The program takes any page holding this phrase for a not-found page.
  if (title.find(kNotFoundPhrase) != std::string_view::npos)
    return "title holds the not-found phrase";
  return "";
}

}  // namespace

Catalogue ParseCatalogue(std::string_view text) {
  Catalogue catalogue;
  std::set<int> ids;
  // Counts every line, including skipped ones, so an error names the line as it stands in the
  // file.
  int lineNumber = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    std::string_view line = text.substr(pos, end == std::string_view::npos ? end : end - pos);
    pos = end == std::string_view::npos ? text.size() : end + 1;
    ++lineNumber;
    // Drops the carriage return of CRLF files, so the last field, the title, keeps no trailing
    // '\r'.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;

    // Returns a fresh Catalogue, so videos already parsed are dropped along with the bad line.
    auto fail = [&](const std::string& what) {
      Catalogue failed;
      failed.error = "line " + std::to_string(lineNumber) + ": " + what;
      return failed;
    };
    std::vector<std::string_view> fields = SplitTabs(line);
    if (fields.size() != 5)
      return fail("expected 5 tab-separated fields, found " + std::to_string(fields.size()));

    Video video;
    std::string_view id = fields[0];
    // from_chars takes no leading space or '+', so " 5" and "+5" fail. "12a" fails the idEnd test,
    // and a value too large for int sets idError.
    auto [idEnd, idError] = std::from_chars(id.data(), id.data() + id.size(), video.id);
    if (id.empty() || idError != std::errc() || idEnd != id.data() + id.size() || video.id < 1 ||
        video.id > 999999)
      return fail("id must be a whole number from 1 to 999999");
    if (!ids.insert(video.id).second)
      return fail("id " + std::to_string(video.id) + " given twice");

    if (fields[1] == "jpg") video.thumbnailKind = ThumbnailKind::Jpeg;
    else if (fields[1] == "png") video.thumbnailKind = ThumbnailKind::Png;
    else return fail("thumbnail kind must be jpg or png");

    if (!IsDuration(fields[2])) return fail("duration must be mm:ss");
    video.duration = fields[2];

    if (!IsPlainLink(fields[3]))
      return fail(
          "link must be an http or https address without spaces, quotes, <>, &, | or braces");
    video.link = fields[3];

    if (std::string problem = CheckTitle(fields[4]); !problem.empty()) return fail(problem);
    video.title = fields[4];

    catalogue.videos.push_back(std::move(video));
  }
  return catalogue;
}

Catalogue LoadCatalogue(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    Catalogue failed;
    failed.error = "cannot open " + path;
    return failed;
  }
  std::ostringstream content;
  content << file.rdbuf();
  Catalogue catalogue = ParseCatalogue(content.str());
  if (!catalogue.error.empty()) catalogue.error = path + ": " + catalogue.error;
  return catalogue;
}

std::string ThumbnailFileName(const Video& video) {
  return std::to_string(video.id) + (video.thumbnailKind == ThumbnailKind::Png ? ".png" : ".jpg");
}

bool TitleMatches(std::string_view title, std::string_view keyword) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  auto found = std::search(title.begin(), title.end(), keyword.begin(), keyword.end(),
                           [&](char a, char b) { return lower(a) == lower(b); });
  // std::search finds an empty keyword at title.begin(), which equals title.end() when the title
  // is empty too. The explicit test is what makes an empty keyword match every title.
  return keyword.empty() || found != title.end();
}

bool IsUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t length;
    char32_t value;
    if (c < 0x80) {
      ++i;
      continue;
    }
    // Leads 0xC0 and 0xC1 could only start overlong two-byte forms, and leads from 0xF5 up could
    // only start values past U+10FFFF. So they fail at once, as do stray continuation bytes 0x80
    // to 0xBF.
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
      value = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      value = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      value = c & 0x07;
    } else return false;
    if (text.size() - i < length) return false;
    for (size_t k = 1; k < length; ++k) {
      unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      value = (value << 6) | (next & 0x3F);
    }
    // E0 80 80 decodes to 0, an overlong three-byte form. ED A0 80 gives 0xD800, a surrogate. F4
    // 90 80 80 gives 0x110000, past the last code point.
    if ((length == 3 && value < 0x800) || (length == 4 && (value < 0x10000 || value > 0x10FFFF)) ||
        (value >= 0xD800 && value <= 0xDFFF))
      return false;
    i += length;
  }
  return true;
}

}  // namespace service
