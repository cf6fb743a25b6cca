#pragma once
// A fresh directory under the system's temporary folder, removed with everything in it.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace forms_test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // Writes the bytes to a file below the directory (folders made as needed); its full path.
  std::string Write(std::string_view relative, std::string_view bytes) const;

 private:
  std::filesystem::path path_;
};

// Runs a program with arguments (no shell) and returns what it wrote to its standard
// output; *exitCode gets its exit status. Fails the current test when it runs longer than
// the deadline (the program is then killed).
std::string RunProgram(const std::string& program, const std::vector<std::string>& args,
                       int* exitCode, int deadlineMs = 30000);

}  // namespace forms_test
