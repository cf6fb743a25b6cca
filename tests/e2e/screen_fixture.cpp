/*
 * Runs xdotool as a child process and waits for it with a 15-second deadline, takes screenshots
 * into the artifacts folder and compares single pixels within a tolerance. ScreenTest starts its X
 * server in SetUp and skips the test when that fails. Every wait goes through PumpUntil with the
 * virtual LetItRun between looks, so a subclass whose program runs in this process can keep its
 * loop turning instead of sleeping.
 */
#include "tests/e2e/screen_fixture.h"

#include <chrono>
#include <thread>

namespace e2e {

void Xdotool(std::vector<std::string> args, const std::function<void()>& letItRun) {
  constexpr int kDeadlineMs = 15000;
  // Prepending the tool's name leaves the subcommand in args[1], which the failure messages quote.
  args.insert(args.begin(), "xdotool");
  Child tool(args);
  // ASSERT_TRUE in a void function returns only from Xdotool, not from the test body.
  ASSERT_TRUE(tool.Started()) << "xdotool cannot be started";
  // Stays -1 when the tool never exits, so the exit-code check fails as well.
  int code = -1;
  const bool ended = PumpUntil([&] { return tool.Exited(&code); }, letItRun, kDeadlineMs);
  EXPECT_TRUE(ended) << "xdotool " << args[1] << " did not finish within " << kDeadlineMs << " ms";
  EXPECT_EQ(code, 0) << "xdotool " << args[1];
}

std::string ShotPath(const std::string& name) { return ArtifactsDir() + "/" + name + ".png"; }

Screenshot Shot(const std::string& name) {
  Screenshot shot;
  EXPECT_TRUE(TakeScreenshot(ShotPath(name), &shot)) << "screenshot " << ShotPath(name);
  return shot;
}

testing::AssertionResult PixelIs(const Screenshot& shot, int x, int y, uint32_t color,
                                 int tolerance) {
  if (NearColor(shot.At(x, y), color, tolerance)) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "at (" << x << ", " << y << "): " << ColorText(shot.At(x, y)) << ", expected "
         << ColorText(color);
}

void ScreenTest::SetUp() {
  std::string why;
  // GTEST_SKIP in SetUp stops the test before its body runs.
  if (!server_.Start(&why)) GTEST_SKIP() << "Xvfb cannot start, so no X screen: " << why;
}

void ScreenTest::LetItRun() { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }

bool ScreenTest::WaitUntil(const std::function<bool()>& done, const std::string& what,
                           int deadlineMs) {
  const bool held = PumpUntil(
      done, [this] { LetItRun(); }, deadlineMs);
  EXPECT_TRUE(held) << "not within " << deadlineMs << " ms: " << what;
  return held;
}

bool ScreenTest::WaitForScreen(const std::string& name,
                               const std::function<bool(const Screenshot&)>& shows,
                               Screenshot* shot, int deadlineMs) {
  const std::string path = ShotPath(name);
  // Each poll rewrites the same file, so the PNG left behind is the last look.
  return PumpUntil([&] { return TakeScreenshot(path, shot) && shows(*shot); },
                   [this] { LetItRun(); }, deadlineMs);
}

void ScreenTest::Xdotool(std::vector<std::string> args) {
  // LetItRun is virtual, so a subclass's override is what runs between polls.
  e2e::Xdotool(std::move(args), [this] { LetItRun(); });
}

void ScreenTest::MoveTo(int x, int y) {
  Xdotool({"mousemove", std::to_string(x), std::to_string(y)});
}

void ScreenTest::ClickAt(int x, int y, int button) {
  // The move and the click go in one xdotool run, so nothing happens between them.
  Xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", std::to_string(button)});
}

}  // namespace e2e
