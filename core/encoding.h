#pragma once
// Conversions between GBK (the code page of every text in the program) and UTF-8.
// The search core builds request addresses and decodes pages with them; the platform
// layer draws GBK texts through pango and turns typed UTF-8 into GBK with them.

#include <optional>
#include <string>
#include <string_view>

namespace core {

// Whether the byte begins a two-byte GBK character: only 0x81 to 0xFE do. 0x80 (the euro
// sign) and 0xFF stand alone.
constexpr bool IsLeadByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 0x81 && b <= 0xFE;
}

// GBK to UTF-8; no value when the input holds an invalid or incomplete GBK sequence.
std::optional<std::string> GbkToUtf8Strict(std::string_view gbk);

// GBK to UTF-8 for display: an invalid or incomplete sequence becomes U+FFFD.
std::string GbkToUtf8Lossy(std::string_view gbk);

// UTF-8 to GBK: a malformed UTF-8 sequence becomes U+FFFD, every character GBK cannot
// hold (U+FFFD included) becomes '?', and the result stops at the first NUL character.
std::string Utf8ToGbk(std::string_view utf8);

}  // namespace core
