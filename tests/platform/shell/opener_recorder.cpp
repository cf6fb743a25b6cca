// A stand-in for the desktop's opener: writes down what it was asked to open instead of
// starting a browser.
//
// ZEZIZIV_OPENER_LOG    file to which one line per run is appended: the one argument, or
//                       "<N arguments>" when there is not exactly one
// ZEZIZIV_OPENER_FDS    file to which "stdin=TARGET others=FD,FD,..." is appended: where
//                       standard input leads and which descriptors above 2 were inherited
// ZEZIZIV_OPENER_HOLD   a path; the run ends only once it exists (at most 60 s), so a
//                       test can tell whether the caller waited for it

#include <dirent.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

void Append(const char* path, const std::string& line) {
  const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  // One write per line: runs that overlap append whole lines.
  const std::string text = line + "\n";
  (void)!write(fd, text.data(), text.size());
  close(fd);
}

std::string Descriptors() {
  char target[4096] = {};
  const ssize_t length = readlink("/proc/self/fd/0", target, sizeof target - 1);
  std::string line = "stdin=" + std::string(target, length > 0 ? size_t(length) : 0) + " others=";
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return line + "?";
  std::string others;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const int fd = std::atoi(entry->d_name);
    if (fd <= 2 || fd == dirfd(dir)) continue;
    others += (others.empty() ? "" : ",") + std::to_string(fd);
  }
  closedir(dir);
  return line + others;
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* fds = std::getenv("ZEZIZIV_OPENER_FDS")) Append(fds, Descriptors());
  if (const char* log = std::getenv("ZEZIZIV_OPENER_LOG")) {
    Append(log, argc == 2 ? std::string(argv[1]) : "<" + std::to_string(argc - 1) + " arguments>");
  }
  if (const char* hold = std::getenv("ZEZIZIV_OPENER_HOLD")) {
    for (int i = 0; i < 6000 && access(hold, F_OK) != 0; ++i) {
      const timespec pause{0, 10 * 1000 * 1000};
      nanosleep(&pause, nullptr);
    }
  }
  return 0;
}
