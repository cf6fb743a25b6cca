#include "platform/profile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/platform/forms/temp_dir.h"

namespace {

using platform::kIniValueBuffer;
using platform::ReadIniValue;

struct IniCase {
  const char* name;
  std::string file;  // contents of the INI file
  std::string section, key;
  std::string expected;
};

// "中文" in GBK; "\xD6\xD0" is 中.
const std::string kGbkWord = "\xD6\xD0\xCE\xC4";

class IniValue : public testing::TestWithParam<IniCase> {};

TEST_P(IniValue, ReadsAsTheProgramExpects) {
  const IniCase& c = GetParam();
  forms_test::TempDir dir;
  const std::string path = dir.Write("system.ini", c.file);
  EXPECT_EQ(ReadIniValue(path, c.section, c.key), c.expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, IniValue,
    testing::Values(
        IniCase{"Plain", "[app]\nkeyword=cats\n", "app", "keyword", "cats"},
        IniCase{"CrLfLines", "[app]\r\nkeyword=cats\r\nother=x\r\n", "app", "keyword", "cats"},
        IniCase{"NoFinalNewline", "[app]\nkeyword=cats", "app", "keyword", "cats"},
        IniCase{"MissingSection", "[other]\nkeyword=cats\n", "app", "keyword", ""},
        IniCase{"MissingKey", "[app]\nkey=cats\n", "app", "keyword", ""},
        IniCase{"KeyOfAnotherSection", "[other]\nkeyword=dogs\n[app]\nx=1\n", "app", "keyword", ""},
        IniCase{"KeyAfterAnotherSection", "[other]\nkeyword=dogs\n[app]\nkeyword=cats\n", "app",
                "keyword", "cats"},
        IniCase{"EmptyValue", "[app]\nkeyword=\n", "app", "keyword", ""},
        IniCase{"FirstOfTwoKeys", "[app]\nkeyword=one\nkeyword=two\n", "app", "keyword", "one"},
        IniCase{"NamesIgnoreCase", "[APP]\nKeyWord=cats\n", "app", "keyword", "cats"},
        IniCase{"SpacesAroundNamesAndValue", "  [ app ]  \n  keyword  =  big cats  \n", "app",
                "keyword", "big cats"},
        IniCase{"QuotesRemoved", "[app]\nkeyword=\"cats \"\n", "app", "keyword", "cats "},
        IniCase{"CommentLineSkipped", "[app]\n;keyword=no\nkeyword=yes\n", "app", "keyword", "yes"},
        IniCase{"LeadingBlanksOfArgumentsSkipped", "[app]\nkeyword=cats\n", " \t app", "\x01 keyword",
                "cats"},
        IniCase{"BlankSection", "[app]\nkeyword=cats\n", " \t", "keyword", ""},
        IniCase{"BlankKey", "[app]\nkeyword=cats\n", "app", "   ", ""},
        IniCase{"GbkValueAsBytes", "[app]\nkeyword=" + kGbkWord + "\n", "app", "keyword", kGbkWord},
        // 0xC4 0x5D is one GBK character whose trail byte is ']'; the section is not cut there.
        IniCase{"GbkTrailByteLikeBracket", "[\xC4\x5D" "a]\nkeyword=cats\n", "\xC4\x5D" "a", "keyword",
                "cats"},
        // 0xC4 0x41 and 0xC4 0x61 are different characters: no case folding of trail bytes.
        IniCase{"GbkTrailByteNotFolded", "[app]\n\xC4\x41=cats\n", "app", "\xC4\x61", ""}),
    [](const testing::TestParamInfo<IniCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST(IniValueFile, MissingFileAndBlankPathReadEmpty) {
  forms_test::TempDir dir;
  EXPECT_EQ(ReadIniValue((dir.Path() / "none.ini").string(), "app", "keyword"), "");
  EXPECT_EQ(ReadIniValue("  \t", "app", "keyword"), "");
  EXPECT_EQ(ReadIniValue(dir.Path().string(), "app", "keyword"), "") << "a directory";
}

TEST(IniValueFile, PathWithSpacesAndChineseAndLeadingBlanks) {
  forms_test::TempDir dir;
  const std::string path = dir.Write("程序 目录/system.ini", "[app]\nkeyword=cats\n");
  EXPECT_EQ(ReadIniValue(path, "app", "keyword"), "cats");
  EXPECT_EQ(ReadIniValue("  " + path, "app", "keyword"), "cats");
}

TEST(IniValueFile, LongValueIsCutWhereTheBufferEnds) {
  forms_test::TempDir dir;
  const size_t kept = kIniValueBuffer - 1;
  struct Case {
    const char* what;
    std::string value;
    std::string expected;
  } cases[] = {
      {"exactly fits", std::string(kept, 'a'), std::string(kept, 'a')},
      {"one byte too long", std::string(kept + 1, 'b'), std::string(kept, 'b')},
      {"far too long", std::string(50000, 'c'), std::string(kept, 'c')},
      // The last kept byte would be the lead byte of 中: the character goes as a whole.
      {"two-byte character across the end", std::string(kept - 1, 'd') + "\xD6\xD0" + "zz",
       std::string(kept - 1, 'd')},
      {"two-byte character ends at the end", std::string(kept - 2, 'e') + "\xD6\xD0" + "zz",
       std::string(kept - 2, 'e') + "\xD6\xD0"},
      // 0x80 (the euro sign) stands alone: it is no lead byte and is kept.
      {"euro sign as the last kept byte", std::string(kept - 1, 'f') + "\x80" + "zz",
       std::string(kept - 1, 'f') + "\x80"},
      {"quoted, closing quote far away", "\"" + std::string(30000, 'g') + "\"   ",
       std::string(kept, 'g')},
      {"quoted, never closed", "\"" + std::string(30000, 'h'), "\"" + std::string(kept - 1, 'h')},
      {"quoted, blanks after the closing quote",
       "\"" + std::string(kept, 'i') + "\"" + std::string(30000, ' '), std::string(kept, 'i')},
      {"blanks inside are kept", std::string(kept - 3, 'j') + std::string(30000, ' ') + "k",
       std::string(kept - 3, 'j') + "   "},
  };
  for (const Case& c : cases) {
    const std::string path = dir.Write("long.ini", "[app]\nkeyword=" + c.value + "\nnext=1\n");
    const std::string got = ReadIniValue(path, "app", "keyword");
    EXPECT_EQ(got.size(), c.expected.size()) << c.what;
    EXPECT_TRUE(got == c.expected) << c.what;
  }
}

// A line far longer than the buffer is skipped past, not held: neither an endless "file"
// nor a sparse 600 MB one with 300 MB lines may cost memory that grows with it.
TEST(IniValueFile, HugeAndEndlessFilesCostBoundedMemory) {
  forms_test::TempDir dir;
  const std::string zeroLink = (dir.Path() / "zero.ini").string();
  ASSERT_EQ(symlink("/dev/zero", zeroLink.c_str()), 0);
  const std::string fifo = (dir.Path() / "fifo.ini").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(ReadIniValue(zeroLink, "app", "keyword"), "") << "a link to a device is no file";
  EXPECT_EQ(ReadIniValue(fifo, "app", "keyword"), "") << "a FIFO without a writer";

  // A 300 MB comment line, then the section, whose value line runs 300 MB as well. The
  // stretches of zero bytes are holes, so the file takes no room on the disk.
  constexpr off_t kLine = 300 << 20;
  const std::string path = (dir.Path() / "huge.ini").string();
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  auto append = [fd](std::string_view bytes) {
    return write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  };
  auto hole = [fd](off_t length) { return lseek(fd, length, SEEK_CUR) >= 0; };
  ASSERT_TRUE(append(";") && hole(kLine) && append("\n[app]\r\nkeyword=") &&
              append(std::string(20000, 'v')) && hole(kLine) && append("w\r\n"));
  close(fd);

  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  EXPECT_EQ(ReadIniValue(path, "app", "keyword"), std::string(kIniValueBuffer - 1, 'v'));
  getrusage(RUSAGE_SELF, &after);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "peak memory grew in KiB";
}

}  // namespace
