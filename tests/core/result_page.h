#pragma once
// Result pages in the search service's markup, for the scraper and client tests. Pages
// are GBK texts; the client tests serve them as UTF-8.

#include <string>
#include <string_view>
#include <vector>

namespace testpage {

inline const std::string kWrapperOpening =
    "<div class=\"sk_result\">\r\n\t\t<div class=\"sk-box\">\r\n\t\t\t<div "
    "class=\"bd\">\r\n\t\t\t\t<div class=\"sk-vlist\">\r";
inline const std::string kWrapperClosing =
    "\t\t\t\t</div>\r\n\t\t\t</div>\r\n\t\t</div>\r\n\t</div>\r";

// The anchor's start up to the link, as the service writes it.
inline std::string Anchor(std::string_view title, std::string_view serviceBase) {
  return "<a title=\"" + std::string(title) + "\" target=\"_blank\" href=\"" +
         std::string(serviceBase) + "/u?url=";
}

// One complete result entry, from behind its block marker.
inline std::string Entry(std::string_view thumbnail, std::string_view link, std::string_view title,
                         std::string_view serviceBase) {
  return "\r\n\t\t\t\t\t\t<div class=\"v-thumb\"><img src=\"" + std::string(thumbnail) +
         "\" onerror=\"this.src='http://img.test/none.jpg'\" alt=\"\" /></div>\r\n"
         "\t\t\t\t\t\t<div class=\"v-link\">" +
         Anchor(title, serviceBase) + std::string(link) + "\"  _log_type=\"3\" >" +
         std::string(title) + "</a></div>\r\n\t\t\t\t\t</div>\r\n\t\t\t\t\t";
}

// A whole page around the given entries (each the text behind one block marker).
inline std::string Page(const std::vector<std::string>& entries) {
  std::string page =
      "<!DOCTYPE html>\r\n<html>\r\n<head><meta charset=\"utf-8\"><title>video "
      "search</title></head>\r\n"
      "<body>\r\n<div class=\"top\"><form action=\"/v\"><input name=\"keyword\"></form></div>\r\n"
      "<!-- vedio start -->" +
      kWrapperOpening + "\n\t\t\t\t\t";
  for (const std::string& entry : entries) page += "<div class=\"v\">" + entry;
  page += "\r\n" + kWrapperClosing +
          "\n<!-- video end -->\r\n<div class=\"pages\">1 2 3</div>\r\n</body>\r\n</html>\r\n";
  return page;
}

}  // namespace testpage
