// Inputs built to make a scan walk the same bytes again and again. Every scan is linear in
// its input whatever the bytes, so each of these takes milliseconds; a scan that restarts
// takes minutes on them. Each runs on a thread of its own under a deadline far beyond what
// a linear scan needs, so a regression fails with a message instead of hanging.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "core/scraper.h"
#include "core/text.h"
#include "tests/core/result_page.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kDeadline = 30s;
const std::string kBase = "http://search.test:8080";

template <typename Work>
void FinishesBeforeTheDeadline(const std::string& what, Work work) {
  std::future<void> done = std::async(std::launch::async, work);
  EXPECT_EQ(done.wait_for(kDeadline), std::future_status::ready)
      << what << " was not done within " << kDeadline.count() << " s: the scan is not linear";
}

std::string Repeated(std::string_view piece, size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// A section whose wrapper opening is split around a long stack of whole openings: removing
// the stack joins the halves, all at one place, behind a long run of bytes that begin
// pairs, so the half-made opening starts at a second byte and is no occurrence.
std::string SplitOpeningBehind(const std::string& run) {
  const std::string& open = testpage::kWrapperOpening;
  return "<body><!-- vedio start -->" + run + open.substr(0, 40) + Repeated(open, 40000) +
         open.substr(40) + "<!-- video end --></body>";
}

TEST(LinearScan, ExtractResultsBlockWithManyJoinsInOnePlace) {
  const size_t opening = testpage::kWrapperOpening.size();
  struct Case {
    std::string name, run;
    size_t sectionSize;
  };
  const Case cases[] = {
      // The euro sign stands alone, so the rejoined opening starts a character and goes.
      // Taken for a lead byte, it left an odd run that paired with the opening's "<".
      {"euro sign", "\x80" + Repeated("\xB0", 4'000'000), 4'000'001},
      // Here the "<" really is a second byte, and the rejoined opening stays.
      {"odd run of lead bytes", "x" + Repeated("\xB0", 4'000'001), 4'000'002 + opening},
  };
  for (const Case& c : cases) {
    const std::string page = SplitOpeningBehind(c.run);
    FinishesBeforeTheDeadline(c.name, [&] {
      EXPECT_EQ(core::ExtractResultsBlock(page).size(), c.sectionSize) << c.name;
    });
  }
}

// Long sought texts: one that matches at every second byte of a run of two-byte
// characters, and one whose only rare byte lies in its middle, searched in megabytes of
// text. Each occurrence must not cost the sought text's length again.
TEST(LinearScan, LongSoughtTexts) {
  // clang-format off
  const std::string pairs = Repeated("\x81" "A", 2'000'000);
  // clang-format on
  const std::string sought = "A" + pairs.substr(0, 1'000'000);
  const std::string middleMark = std::string(500'000, 'a') + "Z" + std::string(499'999, 'a');
  const std::string plain(4'000'000, 'a');
  FinishesBeforeTheDeadline("FindText", [&] {
    EXPECT_EQ(core::FindText(pairs, sought), -1);
    EXPECT_EQ(core::FindText(pairs + sought, sought), int(pairs.size()) + 1);
    EXPECT_EQ(core::FindText(plain, middleMark), -1);
  });
  FinishesBeforeTheDeadline("SplitText and ReplaceAll", [&] {
    EXPECT_EQ(core::SplitText(pairs + sought + "|", sought),
              (std::vector<std::string>{pairs, "|"}));
    EXPECT_EQ(core::ReplaceAll(pairs + sought, sought, ""), pairs);
  });
}

// Selecting a title finds its block by containment: 100 000 blocks before a title of
// 100 KB must not cost the title's length for each block.
TEST(LinearScan, SelectionBehindManyBlocks) {
  const std::string title(100'000, 'T');
  const std::string section = Repeated("<div class=\"v\">", 100'000) + "<div class=\"v\">" +
                              testpage::Entry("t", "l", title, kBase);
  const core::ResultBlocks blocks = core::SplitResultBlocks(section);
  ASSERT_EQ(blocks.size(), 100'002u);
  FinishesBeforeTheDeadline("FirstRecordContaining", [&] {
    EXPECT_EQ(core::FirstRecordContaining(blocks, title, kBase), "{t|l|" + title + "}");
    EXPECT_EQ(core::FirstRecordContaining(blocks, title + "T", kBase), "");
  });
}

}  // namespace
