#pragma once
// The program's main window on the private X screen (the sdl back-end), started in this
// process with the program's own start-up steps, against the stand-in service on loopback
// serving the bundled catalogue (search, the maker's pages and the parsing service alike).
// The test body runs on the GUI thread; waiting there keeps the program's loop running.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"
#include "tests/app/stand_in.h"
#include "tests/e2e/screen_fixture.h"

namespace e2e {

class ProgramTest : public ScreenTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // On the GUI thread the program's loop for up to 10 ms; elsewhere a short sleep.
  void LetItRun() override;

  // Titles of the served catalogue (UTF-8) that contain the text.
  std::vector<std::string> TitlesWith(std::string_view text) const;

  static platform::Point MiddleOf(platform::Hwnd window);
  void ClickAt(platform::Point screen, int button = 1) {
    ScreenTest::ClickAt(screen.x, screen.y, button);
  }
  void MoveTo(platform::Point screen) { ScreenTest::MoveTo(screen.x, screen.y); }

  std::unique_ptr<app::testing::StandIn> service_;
  platform::Hwnd window_ = 0;  // the main window

 private:
  std::vector<std::string> titles_;
  bool started_ = false;
};

}  // namespace e2e
