// The keyboard as a person uses it right after start, in the program's real main window on
// an X screen (Xvfb, the sdl back-end), against the stand-in service on loopback: type a
// Chinese keyword at once, without clicking anywhere, press Enter, and see the list. The
// screenshot is kept in the artifacts folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/main_window.h"
#include "core/encoding.h"
#include "platform/controls/list_box.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "tests/e2e/program_fixture.h"

namespace {

using platform::Hwnd;

constexpr const char* kKeyword = "熊猫";

using KeyboardE2eTest = e2e::ProgramTest;

TEST_F(KeyboardE2eTest, TypeAtOnceWithoutClickingPressEnterAndSeeTheList) {
  const int matching = int(TitlesWith(kKeyword).size());
  ASSERT_GT(matching, 0) << "the catalogue has titles with the keyword";
  const Hwnd keywordEdit = app::MainControl("keywordEdit");
  const Hwnd resultList = app::MainControl("resultList");
  EXPECT_EQ(platform::GetFocus(), keywordEdit) << "the keyword box has the keys from the start";

  Xdotool({"type", "--delay", "60", kKeyword});
  ASSERT_TRUE(
      WaitUntil([&] { return platform::GetWindowText(keywordEdit) == core::Utf8ToGbk(kKeyword); },
                "the keyword is in the box"));

  Xdotool({"key", "Return"});
  const int listed = std::min(matching, 20);
  ASSERT_TRUE(WaitUntil(
      [&] {
        return platform::Send(resultList, platform::LB_GETCOUNT) == listed &&
               !platform::IsWindowVisible(app::MainControl("loadingLabel"));
      },
      "the results are listed"));
  for (int i = 0; i < listed; ++i) {
    const std::string entry = core::GbkToUtf8Lossy(platform::ListBoxText(resultList, i));
    EXPECT_NE(entry.find(kKeyword), std::string::npos) << entry;
  }
  EXPECT_EQ(service_->CountTargets("/v?keyword="), 1) << "Enter searched once";
  EXPECT_EQ(platform::GetFocus(), keywordEdit) << "Enter leaves the keys in the box";

  // The screen as the person sees it: the keyword's strokes in the white box over the listed
  // titles, once the last paint has reached the screen.
  const platform::Rect box = platform::GetWindowRect(keywordEdit);
  int dark = 0;
  e2e::Screenshot shot;
  WaitForScreen(
      "keyboard_e2e",
      [&](const e2e::Screenshot& screen) {
        dark = 0;
        for (int y = box.top; y < box.bottom; ++y) {
          for (int x = box.left; x < box.right; ++x) {
            dark += e2e::NearColor(screen.At(x, y), 0xFF1E1E1E, 60);
          }
        }
        return dark > 20;
      },
      &shot);
  EXPECT_GT(dark, 20) << "the keyword shows in its box; screenshot "
                      << e2e::ShotPath("keyboard_e2e");
}

}  // namespace
