// A search as a person makes it, in the program's real main window on an X screen (Xvfb,
// the sdl back-end), against the stand-in service on loopback: type a Chinese keyword, click
// the search button, wait for the list, select an entry and see its thumbnail. The
// screenshot is kept in the artifacts folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "app/main_window.h"
#include "app/search_state.h"
#include "core/encoding.h"
#include "core/http_get.h"
#include "platform/controls/list_box.h"
#include "platform/controls/static_control.h"
#include "platform/decode/decode.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "tests/e2e/program_fixture.h"

namespace {

using platform::Hwnd;

constexpr const char* kKeyword = "兔子";

class SearchE2eTest : public e2e::ProgramTest {
 protected:
  static int ListCount() {
    return int(platform::Send(app::MainControl("resultList"), platform::LB_GETCOUNT));
  }
};

TEST_F(SearchE2eTest, TypeSearchSelectAndSeeTheThumbnail) {
  const int rabbitTitles = int(TitlesWith(kKeyword).size());
  ASSERT_GT(rabbitTitles, 0);
  const Hwnd keywordEdit = app::MainControl("keywordEdit");
  const Hwnd resultList = app::MainControl("resultList");
  const Hwnd loadingLabel = app::MainControl("loadingLabel");

  ClickAt(MiddleOf(keywordEdit));
  Xdotool({"type", "--delay", "60", kKeyword});
  ASSERT_TRUE(
      WaitUntil([&] { return platform::GetWindowText(keywordEdit) == core::Utf8ToGbk(kKeyword); },
                "the keyword is in the box"));

  ClickAt(MiddleOf(app::MainControl("searchButton")));
  ASSERT_TRUE(WaitUntil([&] { return ListCount() > 0 && !platform::IsWindowVisible(loadingLabel); },
                        "the results are listed"));
  const int listed = std::min(rabbitTitles, 20);
  ASSERT_EQ(ListCount(), listed);
  for (int i = 0; i < listed; ++i) {
    const std::string entry = core::GbkToUtf8Lossy(platform::ListBoxText(resultList, i));
    EXPECT_NE(entry.find(kKeyword), std::string::npos) << entry;
  }

  // The second entry, so the selection is not the last listed record already.
  const int entry = listed > 1 ? 1 : 0;
  const int itemHeight = int(platform::Send(resultList, platform::LB_GETITEMHEIGHT));
  ClickAt(platform::ClientToScreen(resultList, {40, entry * itemHeight + itemHeight / 2}));
  const std::string title = platform::ListBoxText(resultList, entry);
  ASSERT_TRUE(WaitUntil(
      [&] {
        return platform::Send(resultList, platform::LB_GETCURSEL) == entry &&
               app::State().currentRecord.title == title &&
               platform::GetWindowText(app::MainControl("previewTitleLabel")) == title;
      },
      "the selected result is in the preview"));
  const Hwnd preview = app::MainControl("previewPicture");
  EXPECT_NE(platform::Send(preview, platform::STM_GETIMAGE), 0);

  // The thumbnail on the screen: the card's flat colour, away from its number and play mark,
  // stretched from 160 x 120 to the 147 x 104 picture.
  const std::optional<platform::Pixels> card =
      platform::DecodeImage(core::HttpGet(app::State().currentRecord.thumbnail));
  ASSERT_TRUE(card.has_value());
  const uint32_t cardColour = card->argb[size_t(30 * card->width + 140)] | 0xFF000000u;
  const platform::Point onScreen =
      platform::ClientToScreen(preview, {140 * 147 / 160, 30 * 104 / 120});
  e2e::Screenshot shot;
  const bool shown = WaitForScreen(
      "search_e2e",
      [&](const e2e::Screenshot& screen) {
        return e2e::NearColor(screen.At(onScreen.x, onScreen.y), cardColour, 12);
      },
      &shot, 15000);
  EXPECT_TRUE(shown) << "the thumbnail is not on the screen: screen "
                     << e2e::ColorText(shot.At(onScreen.x, onScreen.y)) << ", card "
                     << e2e::ColorText(cardColour) << "; screenshot "
                     << e2e::ShotPath("search_e2e");
}

}  // namespace
