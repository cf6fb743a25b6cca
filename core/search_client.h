#pragma once
// The client of the video-search service: builds the address of a result page, fetches
// it, decodes it to text and cuts out the results section.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace core {

// Scheme and host of the search service, without a trailing slash; fixed at build time.
std::string_view SearchServiceBase();

// The text form of the most recent search page. The window side owns the slot; search
// workers replace its content, possibly two at once. A reader keeps the page it got
// alive for as long as it holds it.
class LastRawPage {
 public:
  void Replace(std::string page);
  void Replace(std::shared_ptr<const std::string> page);
  std::shared_ptr<const std::string> Current() const;

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const std::string> page_;
};

// A search page that reports that nothing was found has no section.
struct SearchOutcome {
  bool notFound = false;
  std::string section;
};

// Fetches the first page for `keyword` (a GBK text), stores its raw text in
// `lastRawPage`, and tells a not-found page from a page of results.
SearchOutcome SearchFirstPage(std::string_view keyword, LastRawPage& lastRawPage,
                              std::string_view serviceBase = SearchServiceBase());

// The results section of page `pageNumber` for `keyword`; no not-found test.
std::string FetchResultPage(std::string_view keyword, int pageNumber,
                            std::string_view serviceBase = SearchServiceBase());

}  // namespace core
