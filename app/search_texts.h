#pragma once
// The fixed texts of searching and paging, in GBK.

#include <cstdint>
#include <string>

namespace app {

// "当前页面：" followed by the page number in signed decimal.
std::string PageLabelText(int32_t pageNumber);
// The one list entry of a search that found nothing.
const std::string& NotFoundEntryText();
// The message box of a refused previous page, and its caption.
const std::string& NoPreviousPageText();
const std::string& MessageCaptionText();

}  // namespace app
