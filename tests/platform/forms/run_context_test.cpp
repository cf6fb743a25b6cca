#include "platform/run_context.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/platform/forms/temp_dir.h"

namespace {

TEST(RunDirectory, DirectoryOfAProgramPath) {
  struct Case {
    const char* path;
    const char* directory;
  } cases[] = {
      {"/usr/bin/zeziziv", "/usr/bin"},
      {"/zeziziv", ""},  // the root: "" + "/system.ini" is still the right file
      {"/home/a b/视频 搜索/zeziziv", "/home/a b/视频 搜索"},
      {"/opt/dir.with.dots/prog", "/opt/dir.with.dots"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::DirectoryOf(c.path), c.directory) << c.path;
}

// The program copied into a directory whose name holds spaces and Chinese characters finds
// that directory, makes it current and reads its system.ini there, both by the full path
// and by the bare file name.
TEST(RunDirectory, ProgramInADirectoryWithSpacesAndChinese) {
  forms_test::TempDir dir;
  const std::string ini = dir.Write("视频 搜索 dir/system.ini", "[app]\nkeyword=\xC3\xA8\n");
  const std::filesystem::path folder = std::filesystem::path(ini).parent_path();
  const std::filesystem::path program = folder / "probe";
  std::filesystem::copy_file(RUN_DIRECTORY_PROBE, program);
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);

  int exitCode = -1;
  const std::string output = forms_test::RunProgram(program.string(), {}, &exitCode);
  const std::string canonical = std::filesystem::canonical(folder).string();
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(output, canonical + "\n" + canonical + "\n\xC3\xA8\n\xC3\xA8\n");
}

int cleanupRuns = 0;

// The clean-up writes how often it has run; stderr is what a death test sees.
void CountingCleanup() {
  ++cleanupRuns;
  std::fprintf(stderr, "cleanup %d;", cleanupRuns);
}

// Entering the clean-up again from within itself, as an exit handler that exits does.
void ReenteringCleanup() {
  CountingCleanup();
  platform::ExitWithCode(9);
}

// Armed only inside a death test's child, which must end without running it.
bool destructorArmed = false;
struct LoudAtDestruction {
  ~LoudAtDestruction() {
    if (destructorArmed) std::fprintf(stderr, "static destructor ran;");
  }
} loudAtDestruction;

TEST(ExitSequenceDeathTest, CleanupRunsOnceAndTheProcessEndsWithTheCode) {
  EXPECT_EXIT(
      {
        platform::RegisterExitCleanup(CountingCleanup);
        platform::RunExitCleanup();
        platform::RunExitCleanup();
        platform::ExitWithCode(3);
      },
      testing::ExitedWithCode(3), "^cleanup 1;$");
}

TEST(ExitSequenceDeathTest, CleanupThatExitsAgainRunsOnce) {
  EXPECT_EXIT(
      {
        platform::RegisterExitCleanup(ReenteringCleanup);
        platform::ExitWithCode(0);
      },
      testing::ExitedWithCode(9), "^cleanup 1;$");
}

TEST(ExitSequenceDeathTest, BufferedOutputIsFlushedAndNoStaticDestructorRuns) {
  EXPECT_EXIT(
      {
        destructorArmed = true;
        static char buffer[256];
        std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
        std::fprintf(stderr, "still buffered;");
        platform::ExitWithCode(0);
      },
      testing::ExitedWithCode(0), "^still buffered;$");
}

TEST(ExitSequenceDeathTest, WithoutARegisteredCleanupItJustEnds) {
  EXPECT_EXIT(platform::ExitWithCode(4), testing::ExitedWithCode(4), "^$");
}

}  // namespace
