/*
 * Routes each request target by its exact path to a handler that checks the query and builds a
 * Reply of status, content type, body and optional Location. The constructor copies the videos and
 * encodes every thumbnail once; after that, Get and all the handlers are const and only read
 * videos_, base_ and thumbnails_. Search validates the keyword before matching titles and cuts the
 * matches into pages, while Redirect and Resolver take their link raw through RestFromParam so
 * that its own query survives.
 */
#include "service/site.h"

#include <cctype>
#include <charconv>

#include "service/markup.h"
#include "service/query.h"
#include "service/thumbnail.h"

namespace service {
namespace {

constexpr std::string_view kHtml = "text/html; charset=utf-8";
constexpr std::string_view kPlain = "text/plain; charset=utf-8";

// A plain-text 400 whose body names the rule that was broken.
Reply BadRequest(std::string_view why) {
  return {400, std::string(kPlain), "400 Bad Request: " + std::string(why) + "\n", {}};
}

Reply NotFound(std::string_view path) {
  return {404, std::string(kPlain), "404 Not Found: " + std::string(path) + "\n", {}};
}

Reply Html(std::string body) { return {200, std::string(kHtml), std::move(body), {}}; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

// The parameter named `name`; `twice` is set when it occurs more than once.
const QueryParam* FindParam(const std::vector<QueryParam>& params, std::string_view name,
                            bool& twice) {
  // Keeps the first occurrence but scans on so that a repeat can be reported; `twice` is reset on
  // every call.
  const QueryParam* found = nullptr;
  twice = false;
  for (const QueryParam& param : params) {
    if (param.name != name) continue;
    if (found) twice = true;
    else found = &param;
  }
  return found;
}

// Bytes below 0x20 and DEL count; bytes from 0x80 up, as in UTF-8, pass.
bool HasControlByte(std::string_view text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

}  // namespace

bool IsServiceBase(std::string_view base) {
  constexpr std::string_view kScheme = "http://";
  if (base.substr(0, kScheme.size()) != kScheme || base.size() == kScheme.size()) return false;
  for (char c : base.substr(kScheme.size()))
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != ':' &&
        c != '[' && c != ']')
      return false;
  return true;
}

Site::Site(std::vector<Video> videos, std::string base)
    : videos_(std::move(videos)), base_(std::move(base)) {
  // Keyed by file name; emplace keeps the first entry when two videos share a name.
  for (const Video& video : videos_)
    thumbnails_.emplace(ThumbnailFileName(video), MakeThumbnail(video.id, video.thumbnailKind));
  // emplace does not replace an existing entry, so this image is added only if no video already
  // took the name.
  thumbnails_.emplace("nopic.png", MakePlaceholderThumbnail());
}

Reply Site::Get(std::string_view target) const {
  const Target parts = SplitTarget(target);
  const std::string_view path = parts.path;
  // Paths are compared before any decoding, so "/%76" is not "/v" and ends at NotFound.
  if (path == "/v") return Search(parts.query);
  if (path == "/u") return Redirect(parts.query);
  // Everything after "/thumb/" is the map key: "/thumb/nopic.png" looks up "nopic.png".
  if (path.substr(0, 7) == "/thumb/") return Thumbnail(path.substr(7));
  if (path == "/") return Html(RenderHomePage());
  if (path == "/forum-42-1.html")
    return Html(RenderInfoPage(
        "帮助与反馈", "帮助与反馈",
        {{"使用说明", "输入关键词后点击搜索；双击结果或点击播放在浏览器中打开视频页面。"},
         {"翻页", "上一页、下一页按钮浏览更多结果。"},
         {"反馈", "这是本地演示服务，没有真正的论坛。"}}));
  if (path == "/vcurl.php") return Resolver(parts.query);
  if (path == "/parse.php") return ParseService(parts.query);
  return NotFound(path);
}

Reply Site::Search(std::string_view query) const {
  const std::vector<QueryParam> params = SplitQuery(query);
  bool twice = false;
  const QueryParam* keywordParam = FindParam(params, "keyword", twice);
  if (!keywordParam) return BadRequest("missing the keyword parameter (/v?keyword=...)");
  if (twice) return BadRequest("the keyword parameter is given more than once");
  // The escapes are checked first and the length after decoding, so "%41" counts as one byte
  // against kMaxKeywordBytes.
  std::optional<std::string> keyword = PercentDecode(keywordParam->value);
  if (!keyword)
    return BadRequest(
        "the keyword holds a broken percent escape ('%' must be followed by two hexadecimal "
        "digits)");
  if (keyword->size() > kMaxKeywordBytes)
    return BadRequest("the keyword is longer than " + std::to_string(kMaxKeywordBytes) + " bytes");
  if (!IsUtf8(*keyword)) return BadRequest("the keyword is not UTF-8");
  if (HasControlByte(*keyword)) return BadRequest("the keyword holds a control character");

  // Without curpage the first page is shown. A curpage outside 1..pageCount is still accepted and
  // renders a results page with no videos.
  int pageNumber = 1;
  if (const QueryParam* curpage = FindParam(params, "curpage", twice)) {
    if (twice) return BadRequest("the curpage parameter is given more than once");
    const std::string_view digits = curpage->value;
    // from_chars accepts a leading minus; a plus sign, spaces, trailing text or a value beyond
    // int's range fail the check below.
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pageNumber);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
      return BadRequest("curpage must be a whole number in decimal");
  }

  // The matches keep catalogue order and point into videos_, so they are valid as long as the
  // Site.
  std::vector<const Video*> matches;
  for (const Video& video : videos_)
    if (TitleMatches(video.title, *keyword)) matches.push_back(&video);
  // Only zero matches give the not-found page; an out-of-range page with matches does not.
  if (matches.empty()) return Html(RenderNotFoundPage(*keyword));

  ResultsPage page;
  page.base = base_;
  page.keyword = *keyword;
  page.pageNumber = pageNumber;
  page.pageSize = kResultsPerPage;
  page.matchCount = matches.size();
  // Rounds up: 41 matches at 20 a page make (41+19)/20 = 3 pages.
  page.pageCount = static_cast<int>((matches.size() + kResultsPerPage - 1) / kResultsPerPage);
  if (pageNumber >= 1 && pageNumber <= page.pageCount) {
    // Page 3 of 41 matches takes indices 40 up to 41, which is one video.
    const size_t first = static_cast<size_t>(pageNumber - 1) * kResultsPerPage;
    const size_t last = std::min(matches.size(), first + kResultsPerPage);
    page.videos.assign(matches.begin() + static_cast<std::ptrdiff_t>(first),
                       matches.begin() + static_cast<std::ptrdiff_t>(last));
  }
  return Html(RenderResultsPage(page));
}

Reply Site::Redirect(std::string_view query) const {
  // The link stands behind "url=" unencoded, its own query included, as the result
  // pages write it. A percent-encoded one, as a browser form would send, is decoded.
  std::optional<std::string_view> raw = RestFromParam(query, "url");
  if (!raw) return BadRequest("missing the url parameter (/u?url=...)");
  std::string link(*raw);
  // Only a link that starts with an encoded scheme, such as "https%3A%2F%2F...", is decoded; a
  // plain link keeps its percent escapes untouched.
  if (StartsWithNoCase(link, "http%3a") || StartsWithNoCase(link, "https%3a")) {
    std::optional<std::string> decoded = PercentDecode(link);
    if (!decoded) return BadRequest("the url holds a broken percent escape");
    link = std::move(*decoded);
  }
  size_t hostStart = StartsWithNoCase(link, "http://")    ? 7
                     : StartsWithNoCase(link, "https://") ? 8
                                                          : 0;
  bool plain = hostStart > 0 && link.size() > hostStart && link[hostStart] != '/';
  // Only visible ASCII may go into the Location header.
  for (unsigned char c : link) plain = plain && c > 0x20 && c < 0x7F;
  if (!plain)
    return BadRequest("the url must be an http or https address of visible ASCII characters");

  // The same link is escaped for the page body but kept raw for the Location header.
  const std::string escaped = EscapeHtml(link);
  Reply reply = Html(
      "<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"><title>跳转</title></head>\r\n"
      "<body><p>正在跳转到 <a href=\"" +
      escaped + "\">" + escaped + "</a></p></body></html>\r\n");
  reply.status = 302;
  reply.location = std::move(link);
  return reply;
}

Reply Site::Thumbnail(std::string_view name) const {
  // A missing name and an entry whose encoding failed, stored as an empty string, both give 404.
  auto found = thumbnails_.find(std::string(name));
  if (found == thumbnails_.end() || found->second.empty())
    return NotFound("/thumb/" + std::string(name));
  // The content type comes from the name's ending: ".png" is PNG and anything else is JPEG.
  const bool png = name.size() >= 4 && name.substr(name.size() - 4) == ".png";
  return {200, png ? "image/png" : "image/jpeg", found->second, {}};
}

Reply Site::Resolver(std::string_view query) const {
  const std::vector<QueryParam> params = SplitQuery(query);
  bool twice = false;
  const QueryParam* actionParam = FindParam(params, "action", twice);
  // The url is taken raw and undecoded, and everything after it, including a later action, belongs
  // to it. A repeated action is not refused here; the first one is used.
  std::optional<std::string_view> link = RestFromParam(query, "url");
  if (!actionParam || !link) return BadRequest("expected /vcurl.php?action=...&url=...");
  std::optional<std::string> action = PercentDecode(actionParam->value);
  if (!action) return BadRequest("the action holds a broken percent escape");
  // Any action other than the two known ones gets the fallback label.
  const std::string site = *action == "56"      ? "56.com"
                           : *action == "youku" ? "youku.com"
                                                : "未知视频站";
  return Html(
      RenderInfoPage("解析播放", "解析播放该视频",
                     {{"动作", *action}, {"视频站", site}, {"视频地址", std::string(*link)}}));
}

Reply Site::ParseService(std::string_view query) const {
  const std::vector<QueryParam> params = SplitQuery(query);
  bool twice = false;
  const QueryParam* kwParam = FindParam(params, "kw", twice);
  if (!kwParam) return BadRequest("expected /parse.php?format=&kw=...");
  const QueryParam* formatParam = FindParam(params, "format", twice);
  std::optional<std::string> kw = PercentDecode(kwParam->value);
  // A missing format decodes as empty and is shown with the default label.
  std::optional<std::string> format =
      PercentDecode(formatParam ? formatParam->value : std::string_view());
  if (!kw || !format) return BadRequest("a parameter holds a broken percent escape");
  return Html(
      RenderInfoPage("视频下载解析", "下载该视频",
                     {{"格式", format->empty() ? "（默认）" : *format}, {"视频地址", *kw}}));
}

}  // namespace service
