#pragma once
// Where the outside services live. The values are fixed at build time; tests point the
// program at a stand-in service on another port before the first search.

#include <string>
#include <string_view>

namespace app {

// Scheme and host of each service, without a trailing slash.
std::string_view SearchBase();    // the video-search service (core::SearchServiceBase by default)
std::string_view HomeSiteBase();  // the maker's web site
std::string_view ParseServiceBase();  // the video-address parsing service
std::string_view Site56Domain();      // the domain of the video site 56, as in its links
std::string_view YoukuDomain();       // the domain of the video site Youku, as in its links

struct ServiceAddresses {
  std::string searchBase, homeSiteBase, parseServiceBase, site56Domain, youkuDomain;
};
// The build-time values.
ServiceAddresses BuiltInAddresses();
// Replaces the values; call on the GUI thread before any worker runs (tests only).
void UseAddresses(ServiceAddresses addresses);

}  // namespace app
