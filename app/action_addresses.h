#pragma once
// The addresses the actions hand to the browser, built from a result's link and the
// service addresses. Pure text work: nothing is opened here.

#include <string>
#include <string_view>

namespace app {

// "56" when the link contains the 56 domain, otherwise "youku" when it contains the Youku
// domain, otherwise "unknown". Byte-for-byte substring tests, the 56 test first.
std::string_view ResolverAction(std::string_view link);

// The maker's resolver page for the link; the link goes in unchanged, "&" and "?" included.
std::string ResolverAddress(std::string_view link);

// The parsing service's page for the link: every byte of the link's UTF-8 form escaped.
std::string ParseServiceAddress(std::string_view link);

std::string HelpPageAddress();    // the help forum page of the maker's site
std::string UpdatePageAddress();  // the home page of the maker's site

}  // namespace app
