/*
 * Holds one process-wide set of service addresses, filled with the build-time values on first use.
 * UseAddresses overwrites that set, and each getter returns a view into it that stays valid only
 * until the next UseAddresses.
 */
#include "app/service_addresses.h"

#include "core/search_client.h"

namespace app {
namespace {

ServiceAddresses& Current() {
  // A function-local static, so the built-in values are made on the first call rather than at
  // static start-up.
  static ServiceAddresses addresses = BuiltInAddresses();
  return addresses;
}

}  // namespace

ServiceAddresses BuiltInAddresses() {
  return {std::string(core::SearchServiceBase()), HOME_SITE_BASE, PARSE_SERVICE_BASE, SITE56_DOMAIN,
          YOUKU_DOMAIN};
}

void UseAddresses(ServiceAddresses addresses) { Current() = std::move(addresses); }

std::string_view SearchBase() { return Current().searchBase; }
std::string_view HomeSiteBase() { return Current().homeSiteBase; }
std::string_view ParseServiceBase() { return Current().parseServiceBase; }
std::string_view Site56Domain() { return Current().site56Domain; }
std::string_view YoukuDomain() { return Current().youkuDomain; }

}  // namespace app
