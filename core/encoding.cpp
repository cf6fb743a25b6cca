#include "core/encoding.h"

#include "core/byte_scan.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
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
// 0 means GBK cannot hold the character. The bytes are packed in memory order (first
// byte in the low half), so a two-byte character is stored with one 16-bit write; the
// second byte of a GBK character is never zero, which tells one byte from two.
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
      else if (n == 2) table[cp] = static_cast<uint16_t>(static_cast<unsigned char>(dst[0]) | (static_cast<unsigned char>(dst[1]) << 8));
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
    // Too few bytes left for the whole sequence: the lead byte alone is malformed.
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

bool IsAscii(std::string_view bytes) {
  for (char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

// ASCII is the same in GBK and UTF-8, so an all-ASCII text needs no converter.
std::optional<std::string> GbkToUtf8Strict(std::string_view gbk) {
  if (IsAscii(gbk)) return std::string(gbk);
  return IconvGbkToUtf8(gbk, false);
}

std::string GbkToUtf8Lossy(std::string_view gbk) {
  if (IsAscii(gbk)) return std::string(gbk);
  return IconvGbkToUtf8(gbk, true).value_or(std::string());
}

// Pages are mostly ASCII markup, so runs of ASCII are copied as they stand; everything
// else goes through the table that iconv filled, which gives iconv's bytes.
std::string Utf8ToGbk(std::string_view utf8) {
  std::string out;
  if (utf8.empty()) return out;
  const GbkTable& table = EncodeTable();
  // Every input character gives no more GBK bytes than it has UTF-8 bytes (a one-byte
  // malformed sequence gives one "?", a character outside the BMP gives one "?"); one
  // byte more takes the second half of a 16-bit write behind the last character.
  out.resize(utf8.size() + 1);
  auto* const first = reinterpret_cast<unsigned char*>(out.data());
  unsigned char* dst = first;
  auto p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto end = p + utf8.size();
  const AsciiRunCopier copyAsciiRun = ChooseAsciiRunCopier();
  while (p < end) {
    if (*p < 0x80) {
      size_t run = copyAsciiRun(dst, p, static_cast<size_t>(end - p));
      p += run;
      dst += run;
      if (p == end || *p == 0) break;
    }
    // A run of other characters. Three-byte ones (all of Chinese) are decoded inline;
    // the rest, and every malformed sequence, by the general decoder.
    do {
      // The three bytes are read as one little-endian word: lead 1110xxxx, then two
      // 10xxxxxx bytes; overlong forms and surrogates go to the general decoder.
      char32_t cp = 0;
      bool decoded = false;
      if (end - p >= 4) {
        uint32_t word;
        std::memcpy(&word, p, 4);
        cp = ((word & 0x0Fu) << 12) | ((word & 0x3F00u) >> 2) | ((word & 0x3F0000u) >> 16);
        decoded = ((word & 0xC0C0F0u) == 0x8080E0u) & (cp >= 0x800) & (cp - 0xD800 >= 0x800);
      }
      if (decoded) p += 3;
      else cp = DecodeUtf8(p, end);
      uint16_t g = cp < 0x10000 ? table[cp] : 0;
      if (g == 0) g = '?';
      std::memcpy(dst, &g, 2);
      dst += (g >> 8) != 0 ? 2 : 1;
    } while (p < end && *p >= 0x80);
  }
  out.resize(static_cast<size_t>(dst - first));
  return out;
}

}  // namespace core
