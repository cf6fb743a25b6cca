#include "core/search_client.h"

#include "core/http_get.h"
#include "core/scraper.h"
#include "core/text.h"

namespace core {
namespace {

// "抱歉，没有找到" in GBK (the third character is the full-width comma).
constexpr std::string_view kNotFoundPhrase =
    "\xB1\xA7\xC7\xB8\xA3\xAC\xC3\xBB\xD3\xD0\xD5\xD2\xB5\xBD";
static_assert(kNotFoundPhrase.size() == 14);

std::string SearchAddress(std::string_view keyword, std::string_view serviceBase) {
  std::string address(serviceBase);
  address.append("/v?keyword=");
  address.append(PercentEncodeUtf8(keyword));
  return address;
}

// The body as text: it ends at its first zero byte. Cut in place, since the body is
// large and no longer needed as bytes.
std::string RawText(Bytes body) {
  body.resize(std::min(body.find('\0'), body.size()));
  return body;
}

}  // namespace

std::string_view SearchServiceBase() { return SEARCH_SERVICE_BASE; }

void LastRawPage::Replace(std::string page) {
  Replace(std::make_shared<const std::string>(std::move(page)));
}

void LastRawPage::Replace(std::shared_ptr<const std::string> page) {
  {
    std::lock_guard lock(mutex_);
    page_.swap(page);
  }
  // `page` now holds the previous text; it is freed here, outside the lock, unless a
  // reader still holds it.
}

std::shared_ptr<const std::string> LastRawPage::Current() const {
  std::lock_guard lock(mutex_);
  return page_;
}

SearchOutcome SearchFirstPage(std::string_view keyword, LastRawPage& lastRawPage,
                              std::string_view serviceBase) {
  auto raw =
      std::make_shared<const std::string>(RawText(HttpGet(SearchAddress(keyword, serviceBase))));
  lastRawPage.Replace(raw);
  // Each search decodes the page it fetched itself, never the one another search stored.
  std::string page = Utf8ToAnsiText(*raw);
  raw.reset();
  SearchOutcome outcome;
  if (FindText(page, kNotFoundPhrase) > 0) {
    outcome.notFound = true;
    return outcome;
  }
  outcome.section = ExtractResultsBlock(page);
  return outcome;
}

std::string FetchResultPage(std::string_view keyword, int pageNumber,
                            std::string_view serviceBase) {
  std::string address = SearchAddress(keyword, serviceBase);
  address.append("&type=0&ext=2&noqc=&curpage=");
  address.append(std::to_string(pageNumber));
  std::string page = Utf8ToAnsiText(RawText(HttpGet(address)));
  return ExtractResultsBlock(page);
}

}  // namespace core
