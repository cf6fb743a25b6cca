#include "core/encoding.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <mutex>

namespace core {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// One iconv conversion over the whole input. With `lossy`, an invalid or incomplete
// sequence yields U+FFFD and the conversion goes on one byte further; without it, the
// whole conversion fails.
std::optional<std::string> IconvGbkToUtf8(std::string_view gbk, bool lossy) {
  iconv_t cd = iconv_open("UTF-8", "GBK");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  out.resize(gbk.size() * 3 + 4);
  char* in = const_cast<char*>(gbk.data());
  size_t inLeft = gbk.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  bool failed = false;
  while (inLeft > 0) {
    if (iconv(cd, &in, &inLeft, &dst, &dstLeft) != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {  // cannot happen with 3 bytes of room per input byte; be safe
      size_t used = dst - out.data();
      out.resize(out.size() * 2);
      dst = out.data() + used;
      dstLeft = out.size() - used;
      continue;
    }
    if (!lossy) { failed = true; break; }
    if (dstLeft < 3) {
      size_t used = dst - out.data();
      out.resize(out.size() + 16);
      dst = out.data() + used;
      dstLeft = out.size() - used;
    }
    *dst++ = static_cast<char>(0xEF); *dst++ = static_cast<char>(0xBF); *dst++ = static_cast<char>(0xBD);
    dstLeft -= 3;
    ++in;
    --inLeft;
  }
  iconv_close(cd);
  if (failed) return std::nullopt;
  out.resize(dst - out.data());
  return out;
}

// GBK bytes of every code point of the Basic Multilingual Plane, built from iconv once:
// 0 means GBK cannot hold the character. One or two bytes, packed high byte first.
using GbkTable = std::array<uint16_t, 0x10000>;

const GbkTable& EncodeTable() {
  static GbkTable table;
  static std::once_flag once;
  std::call_once(once, [] {
    table.fill(0);
    iconv_t cd = iconv_open("GBK", "UTF-32LE");
    if (cd == reinterpret_cast<iconv_t>(-1)) return;
    for (uint32_t cp = 1; cp < 0x10000; ++cp) {
      if (cp < 0x80) { table[cp] = static_cast<uint16_t>(cp); continue; }
      if (cp >= 0xD800 && cp <= 0xDFFF) continue;
      unsigned char src[4] = {static_cast<unsigned char>(cp), static_cast<unsigned char>(cp >> 8), 0, 0};
      char dst[4];
      char* in = reinterpret_cast<char*>(src);
      size_t inLeft = 4;
      char* out = dst;
      size_t outLeft = sizeof dst;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1)) continue;
      size_t n = out - dst;
      if (n == 1) table[cp] = static_cast<unsigned char>(dst[0]);
      else if (n == 2) table[cp] = static_cast<uint16_t>((static_cast<unsigned char>(dst[0]) << 8) | static_cast<unsigned char>(dst[1]));
    }
    iconv_close(cd);
  });
  return table;
}

// Decodes one UTF-8 character at `p`; a malformed sequence yields U+FFFD for its first
// byte only, so decoding resumes at the next byte.
char32_t DecodeUtf8(const unsigned char*& p, const unsigned char* end) {
  unsigned char b = *p;
  if (b < 0x80) { ++p; return b; }
  int extra;
  char32_t cp;
  char32_t min;
  if (b >= 0xC2 && b <= 0xDF) { extra = 1; cp = b & 0x1F; min = 0x80; }
  else if (b >= 0xE0 && b <= 0xEF) { extra = 2; cp = b & 0x0F; min = 0x800; }
  else if (b >= 0xF0 && b <= 0xF4) { extra = 3; cp = b & 0x07; min = 0x10000; }
  else { ++p; return kReplacement; }
  if (end - p <= extra) {
    // Not enough bytes left: check what is there, then give up on the lead byte.
    ++p;
    return kReplacement;
  }
  for (int i = 1; i <= extra; ++i) {
    unsigned char c = p[i];
    if ((c & 0xC0) != 0x80) { ++p; return kReplacement; }
    cp = (cp << 6) | (c & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { ++p; return kReplacement; }
  p += extra + 1;
  return cp;
}

}  // namespace

std::optional<std::string> GbkToUtf8Strict(std::string_view gbk) {
  return IconvGbkToUtf8(gbk, false);
}

std::string GbkToUtf8Lossy(std::string_view gbk) {
  return IconvGbkToUtf8(gbk, true).value_or(std::string());
}

std::string Utf8ToGbk(std::string_view utf8) {
  const GbkTable& table = EncodeTable();
  std::string out;
  out.reserve(utf8.size());
  auto p = reinterpret_cast<const unsigned char*>(utf8.data());
  auto end = p + utf8.size();
  while (p < end) {
    char32_t cp = DecodeUtf8(p, end);
    if (cp == 0) break;
    uint16_t g = cp < 0x10000 ? table[cp] : 0;
    if (g == 0) out.push_back('?');
    else if (g < 0x100) out.push_back(static_cast<char>(g));
    else { out.push_back(static_cast<char>(g >> 8)); out.push_back(static_cast<char>(g & 0xFF)); }
  }
  return out;
}

}  // namespace core
