#include "core/scraper.h"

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
constexpr std::string_view kWrapperOpening =
    "<div class=\"sk_result\">\r\n\t\t<div class=\"sk-box\">\r\n\t\t\t<div class=\"bd\">\r\n\t\t\t\t<div class=\"sk-vlist\">\r";
constexpr std::string_view kWrapperClosing = "\t\t\t\t</div>\r\n\t\t\t</div>\r\n\t\t</div>\r\n\t</div>\r";
static_assert(kWrapperOpening.size() == 97 && kWrapperClosing.size() == 41);
constexpr std::string_view kBlockMarker = "<div class=\"v\">";
constexpr std::string_view kThumbnailStart = "src=\"";
constexpr std::string_view kThumbnailEnd = "\" onerror=\"this.src='";
constexpr std::string_view kLinkEnd = "\"  _log_type=\"3\" ";
static_assert(kLinkEnd.size() == 17);
constexpr std::string_view kTitleStart = "<a title=\"";
constexpr std::string_view kEmptyRecord = "{||}";

std::string RedirectPrefix(std::string_view serviceBase) {
  std::string prefix = "\" target=\"_blank\" href=\"";
  prefix.append(serviceBase);
  prefix.append("/u?url=");
  return prefix;
}

std::string RecordTextOf(std::string_view block, std::string_view redirectPrefix) {
  std::string_view thumbnail = textview::Between(block, kThumbnailStart, kThumbnailEnd);
  std::string_view link = textview::Between(block, redirectPrefix, kLinkEnd);
  std::string_view title = textview::Between(block, kTitleStart, redirectPrefix);
  std::string record;
  record.reserve(thumbnail.size() + link.size() + title.size() + 4);
  record.append("{").append(thumbnail).append("|").append(link).append("|").append(title).append("}");
  return record;
}

}  // namespace

std::string ExtractResultsBlock(std::string_view page) {
  std::string_view body = textview::Between(page, kBodyStart, kBodyEnd);
  std::string_view section = textview::Between(body, kSectionStart, kSectionEnd);
  // The opening is removed twice over: the second pass catches an opening that the first
  // removal joined together. When the first pass found none, the second would not either.
  std::string once;
  std::string twice;
  std::string_view current = section;
  if (textview::AppendReplaced(once, current, kWrapperOpening, "")) {
    textview::AppendReplaced(twice, once, kWrapperOpening, "");
    current = twice;
  } else {
    current = once;
  }
  std::string result;
  result.reserve(current.size());
  textview::AppendReplaced(result, current, kWrapperClosing, "");
  return result;
}

ResultBlocks SplitResultBlocks(std::string_view section) { return SplitText(section, kBlockMarker); }

std::string ExtractRecordText(std::string_view block, std::string_view serviceBase) {
  return RecordTextOf(block, RedirectPrefix(serviceBase));
}

VideoRecord ParseRecordText(std::string_view recordText) {
  std::string withoutOpen;
  textview::AppendReplaced(withoutOpen, recordText, "{", "");
  std::string bare;
  textview::AppendReplaced(bare, withoutOpen, "}", "");
  std::vector<std::string> fields = SplitText(bare, "|");
  VideoRecord record;
  record.isEmpty = fields.empty();
  if (fields.size() > 0) record.thumbnail = std::move(fields[0]);
  if (fields.size() > 1) record.link = std::move(fields[1]);
  if (fields.size() > 2) record.title = std::move(fields[2]);
  return record;
}

std::optional<VideoRecord> ListedRecord(std::string_view block, std::string_view serviceBase) {
  std::string record = ExtractRecordText(textview::Trim(block), serviceBase);
  if (record == kEmptyRecord) return std::nullopt;
  return ParseRecordText(record);
}

}  // namespace core
