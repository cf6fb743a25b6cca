#pragma once
// Reading one value from an INI file, the way the program reads its configuration.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The value is read into a buffer of this many bytes, terminating zero included, so a
// longer value is cut to kIniValueBuffer - 1 bytes.
constexpr size_t kIniValueBuffer = 10240;

// The value of key in [section] of the file at path, or "" when the file, the section or
// the key is missing. There is no default. Leading bytes up to and including 0x20 are
// skipped in path, section and key; when one is empty after that, nothing is read.
// Section and key names match without regard to ASCII case. The file is read as bytes
// (GBK) and the value comes back as those bytes, cut short where the buffer ends but
// never inside a two-byte character. The path is handed to the file system as it is.
// Memory stays bounded whatever the file holds: a line is kept only as far as it can
// matter and the rest of it skipped. Anything but a regular file (a link to a device, a
// FIFO) reads as no file, and no more than the first GiB of a file is read.
std::string ReadIniValue(std::string_view path, std::string_view section, std::string_view key);

}  // namespace platform
