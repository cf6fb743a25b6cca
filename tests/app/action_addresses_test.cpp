// The addresses the actions build from a link: the resolver's action value and its address
// with the link unchanged, the parsing service's address with every byte escaped, and the
// two pages of the maker's site.

#include <gtest/gtest.h>

#include <string>

#include "app/action_addresses.h"
#include "app/service_addresses.h"

namespace app {
namespace {

// Each test gets fixed test addresses, so every expected string below can be written out in full.
// TearDown puts the built-in addresses back, so tests that run later see the defaults again.
class ActionAddressesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ServiceAddresses addresses = BuiltInAddresses();
    addresses.homeSiteBase = "http://home.test:8080";
    addresses.parseServiceBase = "https://parse.test";
    addresses.site56Domain = "56.com";
    addresses.youkuDomain = "youku.com";
    UseAddresses(addresses);
  }
  void TearDown() override { UseAddresses(BuiltInAddresses()); }
};

// Every byte as %XX, for links that are plain ASCII (their UTF-8 form is themselves).
std::string EscapeEveryByte(std::string_view ascii) {
  // Each byte becomes '%' followed by its high and low nibble in upper-case hex. For example, 'a'
  // is 0x61: 0x61 >> 4 is 6 and 0x61 & 15 is 1, giving "%61".
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : ascii) {
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

TEST_F(ActionAddressesTest, ResolverAndParsingServiceTable) {
  struct Case {
    const char* what;
    std::string link;
    std::string_view action;
  };
  // The table fixes the rules for picking an action. A domain found anywhere in the link counts,
  // even in the query. When both domains appear, "56" wins in either order. The match is
  // case-sensitive, so upper-case domains give "unknown".
  const Case cases[] = {
      {"56 link", "http://www.56.com/u12/v_MTIz.html", "56"},
      {"Youku link", "http://v.youku.com/v_show/id_XMTIz.html", "youku"},
      {"both domains, 56 first in the link", "http://www.56.com/go?to=v.youku.com/x", "56"},
      {"both domains, Youku first in the link", "http://v.youku.com/x?from=56.com", "56"},
      {"Youku in another letter case", "http://v.YOUKU.com/v_show/id_1.html", "unknown"},
      {"56 in another letter case", "http://www.56.COM/v_1.html", "unknown"},
      {"another site, & and ? kept", "http://www.tudou.com/a?b=1&c=2&url=x#y", "unknown"},
      {"a domain only in the query", "http://example.com/?ref=youku.com", "youku"},
      {"empty link", "", "unknown"},
      {"not an address", "abc", "unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ResolverAction(c.link), c.action);
    // The resolver address appends the link exactly as given, so characters such as '&', '?' and
    // '#' in the link stay unescaped.
    EXPECT_EQ(ResolverAddress(c.link),
              "http://home.test:8080/vcurl.php?action=" + std::string(c.action) + "&url=" + c.link);
    EXPECT_EQ(ParseServiceAddress(c.link),
              "https://parse.test/parse.php?format=&kw=" + EscapeEveryByte(c.link));
  }
  // These are written out by hand rather than built with EscapeEveryByte, so an error in the
  // helper cannot hide one in the code under test. An empty link leaves kw empty.
  EXPECT_EQ(ParseServiceAddress("abc"), "https://parse.test/parse.php?format=&kw=%61%62%63");
  EXPECT_EQ(ParseServiceAddress(""), "https://parse.test/parse.php?format=&kw=");
  EXPECT_EQ(ResolverAddress(""), "http://home.test:8080/vcurl.php?action=unknown&url=");
}

TEST_F(ActionAddressesTest, GbkLinkIsEscapedAsUtf8ForTheParsingServiceOnly) {
  // "你" is C4 E3 in GBK and E4 BD A0 in UTF-8.
  const std::string link = "http://www.56.com/\xc4\xe3";
  // The two GBK bytes are turned into the three UTF-8 bytes before escaping. The resolver address
  // still carries the raw GBK bytes.
  EXPECT_EQ(ParseServiceAddress(link), "https://parse.test/parse.php?format=&kw=" +
                                           EscapeEveryByte("http://www.56.com/") + "%E4%BD%A0");
  EXPECT_EQ(ResolverAddress(link), "http://home.test:8080/vcurl.php?action=56&url=" + link);
}

TEST_F(ActionAddressesTest, DomainsComeFromTheAddresses) {
  ServiceAddresses addresses = BuiltInAddresses();
  addresses.site56Domain = "video.test";
  addresses.youkuDomain = "56.com";
  // With the domains swapped, a link holding only "56.com" now gives "youku". A link holding both
  // "video.test" and "56.com" gives "56", matching the rule that the 56 domain wins over the Youku
  // one.
  UseAddresses(addresses);
  EXPECT_EQ(ResolverAction("http://www.56.com/v.html"), "youku");
  EXPECT_EQ(ResolverAction("http://a.video.test/56.com"), "56");
}

TEST_F(ActionAddressesTest, SitePages) {
  // Both pages are built on homeSiteBase, so they follow whatever address a test installs.
  EXPECT_EQ(HelpPageAddress(), "http://home.test:8080/forum-42-1.html");
  EXPECT_EQ(UpdatePageAddress(), "http://home.test:8080/");
}

}  // namespace
}  // namespace app
