#include "core/encoding.h"

#include "core/byte_scan.h"
#include "core/gbk_tables.h"

#include <cstdint>
#include <cstring>

namespace core {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// One pass over the GBK bytes through the tables iconv filled at build time, so the result is
// iconv's. With `lossy`, an invalid or incomplete sequence yields U+FFFD and decoding goes on
// one byte further (a second byte that made a pair invalid is read again on its own);
// without it, the whole conversion fails.
std::optional<std::string> DecodeGbk(std::string_view gbk, bool lossy) {
  std::string out;
  out.reserve(gbk.size() + gbk.size() / 2);
  const auto* p = reinterpret_cast<const unsigned char*>(gbk.data());
  const auto* const end = p + gbk.size();
  while (p < end) {
    const unsigned char b = *p;
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++p;
      continue;
    }
    char16_t cp = 0;
    size_t length = 1;
    if (IsLeadByte(static_cast<char>(b))) {
      if (end - p >= 2 && p[1] >= gbk_tables::kFirstTrail && p[1] <= gbk_tables::kLastTrail) {
        cp =
            gbk_tables::kPairs[(b - 0x81) * gbk_tables::kTrails + (p[1] - gbk_tables::kFirstTrail)];
        length = 2;
      }
    } else {
      cp = gbk_tables::kSingles[b - 0x80];
    }
    if (cp == 0) {
      if (!lossy) return std::nullopt;
      AppendUtf8(out, kReplacement);
      ++p;
      continue;
    }
    AppendUtf8(out, cp);
    p += length;
  }
  return out;
}

// Decodes one UTF-8 character at `p`; a malformed sequence yields U+FFFD for its first
// byte only, so decoding resumes at the next byte.
char32_t DecodeUtf8(const unsigned char*& p, const unsigned char* end) {
  unsigned char b = *p;
  if (b < 0x80) {
    ++p;
    return b;
  }
  int extra;
  char32_t cp;
  char32_t min;
  if (b >= 0xC2 && b <= 0xDF) {
    extra = 1;
    cp = b & 0x1F;
    min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    extra = 2;
    cp = b & 0x0F;
    min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    extra = 3;
    cp = b & 0x07;
    min = 0x10000;
  } else {
    ++p;
    return kReplacement;
  }
  if (end - p <= extra) {
    // Too few bytes left for the whole sequence: the lead byte alone is malformed.
    ++p;
    return kReplacement;
  }
  for (int i = 1; i <= extra; ++i) {
    unsigned char c = p[i];
    if ((c & 0xC0) != 0x80) {
      ++p;
      return kReplacement;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++p;
    return kReplacement;
  }
  p += extra + 1;
  return cp;
}

}  // namespace

std::optional<std::string> GbkToUtf8Strict(std::string_view gbk) { return DecodeGbk(gbk, false); }

std::string GbkToUtf8Lossy(std::string_view gbk) { return *DecodeGbk(gbk, true); }

// Pages are mostly ASCII markup, so runs of ASCII are copied as they stand; everything
// else goes through the table that iconv filled at build time, which gives iconv's bytes.
std::string Utf8ToGbk(std::string_view utf8) {
  std::string out;
  if (utf8.empty()) return out;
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
      uint16_t g = cp < 0x10000 ? gbk_tables::kFromUnicode[cp] : 0;
      if (g == 0) g = '?';
      dst[0] = static_cast<unsigned char>(g);
      dst[1] = static_cast<unsigned char>(g >> 8);
      dst += (g >> 8) != 0 ? 2 : 1;
    } while (p < end && *p >= 0x80);
  }
  out.resize(static_cast<size_t>(dst - first));
  return out;
}

}  // namespace core
