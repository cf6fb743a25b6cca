/*
 * Builds the addresses the actions open: a resolver page named by the link's site, the parsing
 * service's page with the link escaped, and two fixed home-site pages.
 */
#include "app/action_addresses.h"

#include "app/service_addresses.h"
#include "core/text.h"

namespace app {

std::string_view ResolverAction(std::string_view link) {
  // Only a FindText result above zero counts as a match, and the 56 test runs first, so a link
  // containing both domains gets "56".
  if (core::FindText(link, Site56Domain()) > 0) return "56";
  if (core::FindText(link, YoukuDomain()) > 0) return "youku";
  return "unknown";
}

std::string ResolverAddress(std::string_view link) {
  std::string address(HomeSiteBase());
  address += "/vcurl.php?action=";
  address += ResolverAction(link);
  address += "&url=";
  address += link;
  return address;
}

std::string ParseServiceAddress(std::string_view link) {
  return std::string(ParseServiceBase()) + "/parse.php?format=&kw=" + core::PercentEncodeUtf8(link);
}

std::string HelpPageAddress() { return std::string(HomeSiteBase()) + "/forum-42-1.html"; }

std::string UpdatePageAddress() { return std::string(HomeSiteBase()) + "/"; }

}  // namespace app
