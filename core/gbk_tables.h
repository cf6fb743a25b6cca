#pragma once
// GBK conversion tables, made at build time from the build machine's iconv by
// tools/make_gbk_tables and compiled in: converting looks characters up instead of opening a
// converter, and no table is built while the program runs. A 0 entry means "no character".

#include <cstdint>

namespace core::gbk_tables {

// The second byte of a two-byte character lies in 0x40-0xFE.
inline constexpr unsigned kFirstTrail = 0x40;
inline constexpr unsigned kLastTrail = 0xFE;
inline constexpr unsigned kTrails = kLastTrail - kFirstTrail + 1;

// GBK bytes of each code point of the Basic Multilingual Plane, packed in memory order (first
// byte in the low half), so a two-byte character is stored with one 16-bit write; the second
// byte of a GBK character is never zero, which tells one byte from two.
extern const uint16_t kFromUnicode[0x10000];

// The character of each single byte 0x80-0xFF (0x80 is the euro sign).
extern const char16_t kSingles[0x80];

// The character of each pair: lead byte 0x81-0xFE, second byte kFirstTrail-kLastTrail.
extern const char16_t kPairs[126 * kTrails];

}  // namespace core::gbk_tables
