#pragma once
// A person at the private X screen, written once for every end-to-end test: the hands
// (xdotool for the mouse and the keys) and the eyes (screenshots kept in the artifacts
// folder and read back as pixels), with deadlines on every wait.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/x_server.h"

namespace e2e {

// Runs xdotool with the arguments and waits for it, calling letItRun between looks so that
// the program under test keeps reading its events (xdotool types Unicode through a key
// mapping it undoes right after each key). Fails the test when xdotool fails or hangs.
void Xdotool(std::vector<std::string> args, const std::function<void()>& letItRun);

// A screenshot of the whole screen, kept as <name>.png in the artifacts folder; empty, with
// the test failed, when it cannot be taken.
Screenshot Shot(const std::string& name);
std::string ShotPath(const std::string& name);

// The pixel at the screen point is the colour, within the tolerance; the failure says what
// is there instead.
testing::AssertionResult PixelIs(const Screenshot& shot, int x, int y, uint32_t color,
                                 int tolerance = 12);

// A private Xvfb for each test; the test is skipped when Xvfb cannot start.
class ScreenTest : public testing::Test {
 protected:
  void SetUp() override;

  // One bounded wait between two looks at what the test waits for. Here a short sleep; a
  // test whose program runs in this process lets its message loop run instead.
  virtual void LetItRun();

  // Waits until done() holds, letting the program run between looks; false, with the test
  // failed and `what` said, when the deadline passes first.
  bool WaitUntil(const std::function<bool()>& done, const std::string& what,
                 int deadlineMs = 15000);

  // Takes screenshots kept as <name>.png until one shows what `shows` looks for; the last
  // one is left in *shot. False when the deadline passes first, without failing the test, so
  // that the caller can say what it saw instead.
  bool WaitForScreen(const std::string& name, const std::function<bool(const Screenshot&)>& shows,
                     Screenshot* shot, int deadlineMs = 10000);

  // xdotool, the program running meanwhile.
  void Xdotool(std::vector<std::string> args);
  void MoveTo(int x, int y);
  void ClickAt(int x, int y, int button = 1);

  XServer server_;
};

}  // namespace e2e
