#pragma once
// The videos the stand-in service knows: one tab-separated line each, in listing order.

#include <string>
#include <string_view>
#include <vector>

namespace service {

enum class ThumbnailKind { Jpeg, Png };

struct Video {
  int id = 0;
  ThumbnailKind thumbnailKind = ThumbnailKind::Jpeg;
  std::string duration;  // "mm:ss", shown beside the title
  std::string link;      // the video's own page, written into the page as it stands
  std::string title;     // plain UTF-8 text; the page escapes it
};

struct Catalogue {
  std::vector<Video> videos;
  std::string error;  // empty when the catalogue loaded; else "line N: what is wrong"
};

// Lines: id TAB jpg|png TAB mm:ss TAB link TAB title. Empty lines and lines beginning
// with '#' are skipped. The first bad line stops the parse with an error and no videos.
Catalogue ParseCatalogue(std::string_view text);
Catalogue LoadCatalogue(const std::string& path);

// The name under which a video's thumbnail is served, "12.jpg" or "7.png".
std::string ThumbnailFileName(const Video& video);

// True when `keyword` occurs in `title`, ASCII letters compared case-insensitively.
// UTF-8 never puts an ASCII byte inside a multi-byte character, so a byte search
// cannot match across character boundaries.
bool TitleMatches(std::string_view title, std::string_view keyword);

// Well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsUtf8(std::string_view text);

}  // namespace service
