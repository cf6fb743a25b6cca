// Writes the GBK conversion tables of core/gbk_tables.h as C++ source, asking the build
// machine's iconv about every character once, so that the program converts with plain table
// look-ups and never builds a table, or opens a converter, while it runs:
//
//   make_gbk_tables OUTPUT.cpp
//
// It stops with a message when iconv has no GBK converter or answers outside what the tables
// can hold (a character beyond the Basic Multilingual Plane, a single byte other than ASCII
// and 0x80, a pair whose second byte lies outside 0x40-0xFE).

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/gbk_tables.h"

namespace {

using core::gbk_tables::kFirstTrail;
using core::gbk_tables::kLastTrail;
using core::gbk_tables::kTrails;

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "make_gbk_tables: %s\n", why.c_str());
  std::exit(1);
}

iconv_t Open(const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    Fail(std::string("iconv cannot convert from ") + from + " to " + to);
  }
  return cd;
}

// The code point of the GBK bytes when iconv reads them as exactly one character; 0 when it
// finds them invalid or incomplete.
uint32_t DecodeOne(iconv_t cd, const unsigned char* bytes, size_t length) {
  char* in = reinterpret_cast<char*>(const_cast<unsigned char*>(bytes));
  size_t inLeft = length;
  unsigned char out[8];
  char* dst = reinterpret_cast<char*>(out);
  size_t dstLeft = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &in, &inLeft, &dst, &dstLeft) == static_cast<size_t>(-1) || inLeft != 0) return 0;
  if (sizeof out - dstLeft != 4) Fail("one GBK character gave more than one character");
  return uint32_t(out[0]) | uint32_t(out[1]) << 8 | uint32_t(out[2]) << 16 | uint32_t(out[3]) << 24;
}

// The GBK bytes of a code point packed first byte low; 0 when GBK cannot hold it.
uint16_t EncodeOne(iconv_t cd, uint32_t cp) {
  unsigned char src[4] = {static_cast<unsigned char>(cp), static_cast<unsigned char>(cp >> 8), 0,
                          0};
  char* in = reinterpret_cast<char*>(src);
  size_t inLeft = sizeof src;
  unsigned char out[4];
  char* dst = reinterpret_cast<char*>(out);
  size_t dstLeft = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &in, &inLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) return 0;
  switch (sizeof out - dstLeft) {
    case 1: return out[0];
    case 2: return static_cast<uint16_t>(out[0] | out[1] << 8);
    default: Fail("a character gave more than two GBK bytes");
  }
}

void CheckBmp(uint32_t cp, const char* what) {
  if (cp > 0xFFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    Fail(std::string(what) + " decodes outside the Basic Multilingual Plane");
  }
}

void WriteArray(FILE* out, const char* declaration, const std::vector<uint16_t>& values) {
  std::fprintf(out, "%s = {\n", declaration);
  for (size_t i = 0; i < values.size(); ++i) {
    std::fprintf(out, "0x%04x,%s", values[i], (i % 16 == 15 || i + 1 == values.size()) ? "\n" : "");
  }
  std::fprintf(out, "};\n\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) Fail("usage: make_gbk_tables OUTPUT.cpp");

  iconv_t decoder = Open("UTF-32LE", "GBK");
  std::vector<uint16_t> singles(0x80, 0);
  for (unsigned b = 0; b < 0x100; ++b) {
    const unsigned char byte = static_cast<unsigned char>(b);
    const uint32_t cp = DecodeOne(decoder, &byte, 1);
    if (b < 0x80) {
      if (cp != b && b != 0) Fail("GBK does not keep ASCII as it is");
      continue;
    }
    CheckBmp(cp, "a single byte");
    singles[b - 0x80] = static_cast<uint16_t>(cp);
  }
  if (singles[0] == 0) {
    // Accepted either way, but worth knowing: the tables then give 0x80 no character.
    std::fprintf(stderr, "make_gbk_tables: note: this iconv reads 0x80 as no character\n");
  }
  for (unsigned b = 0x81; b <= 0xFE; ++b) {
    if (singles[b - 0x80] != 0) Fail("a lead byte decodes on its own");
  }

  std::vector<uint16_t> pairs(size_t{126} * kTrails, 0);
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0; trail < 0x100; ++trail) {
      const unsigned char bytes[2] = {static_cast<unsigned char>(lead),
                                      static_cast<unsigned char>(trail)};
      const uint32_t cp = DecodeOne(decoder, bytes, 2);
      if (cp == 0) continue;
      if (trail < kFirstTrail || trail > kLastTrail)
        Fail("a pair has a second byte outside 0x40-0xFE");
      CheckBmp(cp, "a pair");
      pairs[(lead - 0x81) * kTrails + (trail - kFirstTrail)] = static_cast<uint16_t>(cp);
    }
  }
  iconv_close(decoder);

  iconv_t encoder = Open("GBK", "UTF-32LE");
  std::vector<uint16_t> fromUnicode(0x10000, 0);
  for (uint32_t cp = 1; cp < 0x10000; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    fromUnicode[cp] = EncodeOne(encoder, cp);
  }
  iconv_close(encoder);

  FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) Fail(std::string("cannot write ") + argv[1]);
  std::fprintf(
      out, "// Generated by tools/make_gbk_tables from the build machine's iconv. Do not edit.\n");
  std::fprintf(out, "#include \"core/gbk_tables.h\"\n\nnamespace core::gbk_tables {\n\n");
  WriteArray(out, "const uint16_t kFromUnicode[0x10000]", fromUnicode);
  WriteArray(out, "const char16_t kSingles[0x80]", singles);
  WriteArray(out, "const char16_t kPairs[126 * kTrails]", pairs);
  std::fprintf(out, "}  // namespace core::gbk_tables\n");
  if (std::fclose(out) != 0) Fail(std::string("cannot write ") + argv[1]);
  return 0;
}
