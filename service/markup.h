#pragma once
// The HTML the service answers with. Result pages carry the markers the program cuts
// its results out by, byte for byte; everything around them is ordinary page markup.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "service/catalogue.h"

namespace service {

// The phrase the program recognises a page without results by.
inline constexpr std::string_view kNotFoundPhrase = "抱歉，没有找到";

// Escapes text for an attribute or element: " < > as entities, and & as &amp; unless
// it already begins a character reference (&name; &#123; &#x1F;), as publishing
// systems do to avoid double escaping.
std::string EscapeHtml(std::string_view text);

struct ResultsPage {
  std::string_view base;     // scheme and host written into thumbnail and redirect addresses
  std::string_view keyword;  // decoded UTF-8, as the user typed it
  int pageNumber = 1;
  int pageSize = 20;
  int pageCount = 0;
  size_t matchCount = 0;
  std::vector<const Video*> videos;  // this page's share, possibly none
};
std::string RenderResultsPage(const ResultsPage& page);

std::string RenderNotFoundPage(std::string_view keyword);

// A small page of the other sites the program opens in the browser, showing what it
// was asked: a heading, then label/value rows.
std::string RenderInfoPage(std::string_view title, std::string_view heading,
                           const std::vector<std::pair<std::string, std::string>>& rows);

// The site's home page, with a search box.
std::string RenderHomePage();

}  // namespace service
