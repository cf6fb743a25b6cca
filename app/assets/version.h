#pragma once
// Version and product texts of the program. They are UTF-8 here like every source file;
// a window that shows one converts it to GBK (core::Utf8ToGbk) when it sets the text.

#include <array>
#include <string_view>

namespace app::version {

inline constexpr std::array<int, 4> Numbers = {1, 1, 0, 0};
inline constexpr std::string_view FileVersion = "1.1.0.0";
inline constexpr std::string_view ProductVersion = "1.1.0.0";
inline constexpr std::string_view FileDescription = "Pelorazeziziv索服务";
inline constexpr std::string_view ProductName = "Pelora视频快搜";
inline constexpr std::string_view Comments = "Pelorazeziziv索服务";
inline constexpr std::string_view CompanyName = "Pelora";
// No "©": GBK has no such character.
inline constexpr std::string_view LegalCopyright = "Copyright (C) 2026 Pelora";

}  // namespace app::version
