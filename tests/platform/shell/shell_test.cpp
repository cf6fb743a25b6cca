// OpenUrl: which addresses reach the opener, how they reach it (one argument, no shell, no
// inherited descriptors), and that nobody waits for it.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "platform/shell.h"
#include "recording_opener.h"

namespace platform::testing {
namespace {

using namespace std::string_literals;

TEST(OpenableAddress, Table) {
  struct Case {
    std::string address;
    bool openable;
  };
  const Case cases[] = {
      {"http://127.0.0.1:38765/", true},
      {"https://v.example.com/a?b=1&c=2", true},
      {"HTTP://EXAMPLE.COM", true},
      {"hTtPs://example.com", true},
      {"http://x", true},
      {"http://example.com/\xc4\xe3\xba\xc3", true},  // GBK bytes of a title in the path
      {"http://a/'\";$(id)`id`|<>\\", true},          // nothing here is special without a shell
      {"", false},
      {"http://", false},
      {"https://", false},
      {"http:/x", false},
      {"http:x", false},
      {"httpx://x", false},
      {"htt://x", false},
      {"ftp://example.com/", false},
      {"file:///etc/passwd", false},
      {"FILE:///etc/passwd", false},
      {"smb://host/share", false},
      {"javascript:alert(1)", false},
      {"data:text/html,<b>x</b>", false},
      {"mailto:someone@example.com", false},
      {"-http://x", false},
      {"--help", false},
      {"xterm", false},
      {"/usr/bin/xterm", false},
      {"./http://x", false},
      {" http://x", false},
      {"http://x y", false},
      {"http://x\n", false},
      {"http://x\r\nfile:///etc", false},
      {"http://x\t", false},
      {"http://x\x7f", false},
      {"http://x\x01", false},
      {"http://x\0y"s, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsOpenableAddress(c.address), c.openable) << "[" << c.address << "]";
  }
}

// Addresses are GBK texts; the browser gets them as UTF-8 with every byte outside printable
// ASCII escaped, which leaves an address that is printable ASCII already as it is.
TEST(BrowserAddress, Table) {
  struct Case {
    std::string address, browser;
  };
  const Case cases[] = {
      {"http://example.com/a?b=1&c=%41#x", "http://example.com/a?b=1&c=%41#x"},
      {"http://example.com/\xc4\xe3\xba\xc3", "http://example.com/%E4%BD%A0%E5%A5%BD"},  // 你好
      {"http://h.test/vcurl.php?action=unknown&url=http://v.test/\xd6\xd0",
       "http://h.test/vcurl.php?action=unknown&url=http://v.test/%E4%B8%AD"},
      {"http://example.com/5\x80", "http://example.com/5%E2%82%AC"},    // the euro sign
      {"http://example.com/\xa1\xa1", "http://example.com/%E3%80%80"},  // full-width space
      {"http://example.com/\xff", "http://example.com/%EF%BF%BD"},      // no GBK character
      {"http://example.com/\xd6", "http://example.com/%EF%BF%BD"},      // cut in two
      {"http://a/'\";|<>\\`", "http://a/'\";|<>\\`"},
      {"http://x y\t", "http://x%20y%09"},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BrowserAddress(c.address), c.browser) << "[" << c.address << "]";
}

TEST(OpenUrl, HandsEachAddressOnAsOneArgument) {
  RecordingOpener opener;
  const std::string addresses[] = {
      "http://127.0.0.1:38765/vcurl.php?action=56&url=http://www.56.com/u1/v_A.html",
      "HTTPS://EXAMPLE.COM/",
      "http://a/'\";$(touch${IFS}pwned)`id`|&<>*?~",
      "http://example.com/\xc4\xe3\xba\xc3",
  };
  for (const std::string& address : addresses) {
    OpenUrl(address);
    ASSERT_TRUE(WaitForOpeners(RecordingOpener::kDeadlineMs));
  }
  EXPECT_EQ(opener.Opened(), (std::vector<std::string>{addresses[0], addresses[1], addresses[2],
                                                       "http://example.com/%E4%BD%A0%E5%A5%BD"}));
}

TEST(OpenUrl, HostileAddressesStartNothing) {
  RecordingOpener opener;
  for (const std::string& address :
       {""s, "file:///etc/passwd"s, "smb://host/share"s, "javascript:alert(1)"s, "-h"s, "--help"s,
        "xterm"s, "/bin/sh"s, "http://x\nfile:///etc/passwd"s, "http://x y"s,
        "http://x\0file:///"s}) {
    OpenUrl(address);
    EXPECT_EQ(PendingOpeners(), 0) << "[" << address << "] started an opener";
  }
  EXPECT_TRUE(opener.Opened().empty());
  EXPECT_NE(access(opener.LogPath().c_str(), F_OK), 0);
}

TEST(OpenUrl, ReturnsWithoutWaitingForTheOpener) {
  RecordingOpener opener;
  setenv("ZEZIZIV_OPENER_HOLD", opener.Path("hold").c_str(), 1);
  OpenUrl("http://example.com/first");
  OpenUrl("http://example.com/second");
  // Both openers are waiting for the hold file, so neither can have been waited for.
  EXPECT_EQ(PendingOpeners(), 2);
  std::ofstream(opener.Path("hold")).put('x');
  EXPECT_TRUE(WaitForOpeners(RecordingOpener::kDeadlineMs)) << "openers never ended";
  EXPECT_EQ(PendingOpeners(), 0);
  std::vector<std::string> opened = opener.Opened();
  std::sort(opened.begin(), opened.end());
  EXPECT_EQ(opened,
            (std::vector<std::string>{"http://example.com/first", "http://example.com/second"}));
}

TEST(OpenUrl, OpenerInheritsNoDescriptorsAndNoInput) {
  RecordingOpener opener;
  setenv("ZEZIZIV_OPENER_FDS", opener.Path("fds").c_str(), 1);
  // A descriptor without close-on-exec, as a library might leave one.
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  OpenUrl("http://example.com/");
  const std::vector<std::string> seen = RecordingOpener::Lines(opener.Path("fds"));
  close(pipeEnds[0]);
  close(pipeEnds[1]);
  EXPECT_EQ(seen, std::vector<std::string>{"stdin=/dev/null others="});
}

TEST(OpenUrl, MissingOpenerIsSilent) {
  RecordingOpener opener;
  setenv(kOpenerVariable, "/nonexistent/zeziziv-opener", 1);
  OpenUrl("http://example.com/");
  EXPECT_TRUE(WaitForOpeners(RecordingOpener::kDeadlineMs));
  EXPECT_TRUE(opener.Opened().empty());
}

}  // namespace
}  // namespace platform::testing
