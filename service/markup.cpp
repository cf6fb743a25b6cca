/*
 * Builds the service's HTML pages as strings, each in the same frame. AppendHead writes the
 * doctype, title and style sheet, AppendHeader the navigation bar and search form, and AppendTail
 * the footer. RenderResultsPage adds one AppendBlock per video inside the fixed wrapper bytes,
 * then the pager. The not-found, info and home pages fill the frame with fixed text. Titles and
 * keywords pass through EscapeHtml, while links, durations and the base are written as they stand.
 */
#include "service/markup.h"

#include <cctype>
#include <cstdint>

#include "service/query.h"

namespace service {
namespace {

// The results section's wrapper: the program strips exactly these bytes, so they are
// written exactly so, each followed in the page by the line feed that ends its line.
constexpr std::string_view kWrapperOpening =
    "<div class=\"sk_result\">\r\n\t\t<div class=\"sk-box\">\r\n\t\t\t<div class=\"bd\">\r\n"
    "\t\t\t\t<div class=\"sk-vlist\">\r";
constexpr std::string_view kWrapperClosing =
    "\t\t\t\t</div>\r\n\t\t\t</div>\r\n\t\t</div>\r\n\t</div>\r";
// Pins both lengths, so any change to the wrapper bytes fails to compile.
static_assert(kWrapperOpening.size() == 97 && kWrapperClosing.size() == 41);

constexpr std::string_view kStyle =
    "<style>\r\n"
    "body { margin: 0; font: 14px/1.5 \"Microsoft YaHei\", \"WenQuanYi Micro Hei\", sans-serif; "
    "color: #222; }\r\n"
    ".sk_header { background: #1f3f6e; color: #fff; padding: 10px 24px; }\r\n"
    ".sk_header a { color: #fff; margin-right: 12px; }\r\n"
    ".sk_header input { width: 320px; }\r\n"
    ".sk_info, .sk_pager, .sk_noresult { padding: 8px 24px; }\r\n"
    ".sk-vlist { display: flex; flex-wrap: wrap; padding: 0 16px; }\r\n"
    ".v { width: 176px; margin: 8px; }\r\n"
    ".v-thumb { position: relative; }\r\n"
    ".v-time { position: absolute; right: 4px; bottom: 4px; background: rgba(0,0,0,.6); color: "
    "#fff; font-size: 12px; padding: 0 3px; }\r\n"
    ".v-meta-title a { color: #1f3f6e; }\r\n"
    ".v-meta-entry { color: #888; font-size: 12px; }\r\n"
    ".sk_footer { border-top: 1px solid #ddd; color: #888; padding: 8px 24px; font-size: 12px; "
    "}\r\n"
    "</style>\r\n";

// Recognises a reference already in the text, such as "#38;", "#x26;" or "amp;". "#;" and a name
// without its closing ';' are not references, and a run longer than the i caps counts as plain
// text.
bool StartsCharacterReference(std::string_view rest) {
  // `rest` begins just behind the '&'.
  size_t i = 0;
  if (i < rest.size() && rest[i] == '#') {
    ++i;
    bool hex = i < rest.size() && (rest[i] == 'x' || rest[i] == 'X');
    if (hex) ++i;
    size_t digitsStart = i;
    while (i < rest.size() && i < 12 &&
           (hex ? std::isxdigit(static_cast<unsigned char>(rest[i]))
                : std::isdigit(static_cast<unsigned char>(rest[i]))))
      ++i;
    return i > digitsStart && i < rest.size() && rest[i] == ';';
  }
  if (i >= rest.size() || !std::isalpha(static_cast<unsigned char>(rest[i]))) return false;
  while (i < rest.size() && i < 32 && std::isalnum(static_cast<unsigned char>(rest[i]))) ++i;
  return i < rest.size() && rest[i] == ';';
}

std::string_view HostOf(std::string_view link) {
  size_t start = link.find("://");
  start = start == std::string_view::npos ? 0 : start + 3;
  size_t end = link.find_first_of("/?#", start);
  return link.substr(start, end == std::string_view::npos ? end : end - start);
}

void AppendHead(std::string& page, std::string_view title) {
  page +=
      "<!DOCTYPE html>\r\n<html lang=\"zh-CN\">\r\n<head>\r\n<meta charset=\"utf-8\">\r\n<title>";
  page += title;
  page += "</title>\r\n";
  page += kStyle;
  page += "</head>\r\n<body>\r\n";
}

// The keyword must arrive escaped, since it lands inside the value attribute. The info and home
// pages pass an empty one.
void AppendHeader(std::string& page, std::string_view escapedKeyword) {
  page +=
      "<div class=\"sk_header\">\r\n\t<a href=\"/\">首页</a><a "
      "href=\"/forum-42-1.html\">帮助与反馈</a>\r\n";
  page += "\t<form action=\"/v\" method=\"get\"><input name=\"keyword\" value=\"";
  page += escapedKeyword;
  page += "\"> <button type=\"submit\">搜 索</button></form>\r\n</div>\r\n";
}

void AppendTail(std::string& page) {
  page +=
      "<div class=\"sk_footer\">zeziziv 本地视频搜索 · "
      "视频条目均为演示数据</div>\r\n</body>\r\n</html>\r\n";
}

// The raw keyword, not its escaped form, goes through PercentEncodeAll. The '&' separators are
// written as "&amp;" because the address sits inside an href attribute.
std::string PageAddress(std::string_view keyword, int pageNumber) {
  return "/v?keyword=" + PercentEncodeAll(keyword) +
         "&amp;type=0&amp;ext=2&amp;noqc=&amp;curpage=" + std::to_string(pageNumber);
}

// The escaped title serves as both the title attribute and the link text, and both anchors go
// through the /u redirect with the link appended as it stands. The thumbnail's onerror swaps in
// nopic.png and then clears itself, so a missing fallback cannot fire it again.
void AppendBlock(std::string& page, std::string_view base, const Video& video, int64_t position) {
  const std::string title = EscapeHtml(video.title);
  std::string redirect(base);
  redirect += "/u?url=";
  redirect += video.link;

  page += "\t\t\t\t\t<div class=\"v\">\r\n";
  page += "\t\t\t\t\t\t<div class=\"v-thumb\">\r\n";
  page +=
      "\t\t\t\t\t\t\t<a href=\"" + redirect + "\" target=\"_blank\"><img class=\"thumb\" src=\"";
  page += base;
  page += "/thumb/" + ThumbnailFileName(video) + "\" onerror=\"this.src='";
  page += base;
  page += "/thumb/nopic.png';this.onerror=null\" alt=\"\" width=\"160\" height=\"120\"></a>\r\n";
  page += "\t\t\t\t\t\t\t<span class=\"v-time\">" + video.duration + "</span>\r\n";
  page += "\t\t\t\t\t\t</div>\r\n";
  page += "\t\t\t\t\t\t<div class=\"v-meta\">\r\n";
  page += "\t\t\t\t\t\t\t<div class=\"v-meta-title\"><a title=\"" + title +
          "\" target=\"_blank\" href=\"" + redirect + "\"  _log_type=\"3\" _log_pos=\"" +
          std::to_string(position) + "\">" + title + "</a></div>\r\n";
  page += "\t\t\t\t\t\t\t<div class=\"v-meta-entry\">来源：";
  page += HostOf(video.link);
  page += "</div>\r\n";
  page += "\t\t\t\t\t\t</div>\r\n";
  page += "\t\t\t\t\t</div>\r\n";
}

}  // namespace

std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  for (size_t i = 0; i < text.size(); ++i) {
    switch (text[i]) {
      case '"': out += "&quot;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      // An '&' that already starts a reference is kept, so "&amp;" in a title stays one ampersand
      // instead of becoming "&amp;amp;". Single quotes and all other bytes pass unchanged.
      case '&': out += StartsCharacterReference(text.substr(i + 1)) ? "&" : "&amp;"; break;
      default: out += text[i]; break;
    }
  }
  return out;
}

std::string RenderResultsPage(const ResultsPage& results) {
  const std::string keyword = EscapeHtml(results.keyword);
  std::string page;
  page.reserve(4096 + results.videos.size() * 1024);
  AppendHead(page, keyword + " - 视频搜索");
  AppendHeader(page, keyword);

  page += "<div class=\"sk_info\">关键词 <b>" + keyword + "</b>：共 " +
          std::to_string(results.matchCount) + " 个相关视频，第 " +
          std::to_string(results.pageNumber) + "/" + std::to_string(results.pageCount) +
          " 页</div>\r\n";

  page += "<!-- vedio start -->\r\n\t";
  page += kWrapperOpening;
  page += "\n";
  // Widened: any page number may be asked for, and one far past the end has no entries
  // but must not overflow on the way.
  int64_t position = (int64_t{results.pageNumber} - 1) * results.pageSize;
  // Positions count from 1 across all pages. On page 3 with pageSize 20, position starts at 40, so
  // the first block gets 41.
  for (const Video* video : results.videos) AppendBlock(page, results.base, *video, ++position);
  page += kWrapperClosing;
  page += "\n<!-- video end -->\r\n";

  page += "<div class=\"sk_pager\">";
  // The previous link also appears on the first page past the end, leading back to the last page.
  // With pageCount 5, page 6 links to 5 and page 7 has no link.
  if (results.pageNumber > 1 && results.pageNumber <= results.pageCount + 1)
    page += "<a href=\"" + PageAddress(results.keyword, results.pageNumber - 1) + "\">上一页</a> ";
  // A next link is written only while a following page exists, so there is none on the last page
  // or when pageCount is 0.
  if (results.pageNumber >= 1 && results.pageNumber < results.pageCount)
    page += "<a href=\"" + PageAddress(results.keyword, results.pageNumber + 1) + "\">下一页</a>";
  page += "</div>\r\n";
  AppendTail(page);
  return page;
}

std::string RenderNotFoundPage(std::string_view keyword) {
  const std::string escaped = EscapeHtml(keyword);
  std::string page;
  AppendHead(page, escaped + " - 视频搜索");
  AppendHeader(page, escaped);
  page += "<div class=\"sk_noresult\">\r\n\t<p>";
  // The same phrase that CheckTitle keeps out of video titles.
  page += kNotFoundPhrase;
  page += "与“<b>" + escaped + "</b>”相关的视频。</p>\r\n";
  page += "\t<p>建议：检查输入的文字是否有误，或者换一个更常见的关键词。</p>\r\n</div>\r\n";
  AppendTail(page);
  return page;
}

std::string RenderInfoPage(std::string_view title, std::string_view heading,
                           const std::vector<std::pair<std::string, std::string>>& rows) {
  std::string page;
  // Title, heading, labels and values are all escaped here, so callers pass plain text.
  AppendHead(page, EscapeHtml(title));
  AppendHeader(page, "");
  page += "<div class=\"sk_info\">\r\n\t<h2>" + EscapeHtml(heading) + "</h2>\r\n\t<table>\r\n";
  for (const auto& [label, value] : rows)
    page += "\t\t<tr><th>" + EscapeHtml(label) + "</th><td><code>" + EscapeHtml(value) +
            "</code></td></tr>\r\n";
  page += "\t</table>\r\n</div>\r\n";
  AppendTail(page);
  return page;
}

std::string RenderHomePage() {
  std::string page;
  AppendHead(page, "zeziziv 视频搜索");
  AppendHeader(page, "");
  // The browse-all link sends an empty keyword, which TitleMatches counts as found in every title.
  page +=
      "<div class=\"sk_info\">\r\n\t<h2>zeziziv 视频搜索</h2>\r\n"
      "\t<p>这是 zeziziv 自带的本地服务：搜索示例视频、解析页面和帮助页面都在这里。</p>\r\n"
      "\t<p><a href=\"/v?keyword=\">浏览全部视频</a> · <a "
      "href=\"/forum-42-1.html\">帮助与反馈</a></p>\r\n"
      "</div>\r\n";
  AppendTail(page);
  return page;
}

}  // namespace service
