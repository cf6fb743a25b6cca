/*
 * Finds byte patterns, the first of three bytes, and leading ASCII runs in large buffers, with one
 * loop each for AVX-512, AVX2, SSE2 and plain C++, picked on every call from LevelInUse.
 * DetectedLevel asks the processor once, and LimitScanLevel can lower that level through an atomic
 * that every later call reads. FindBytes settles empty, oversized, one-byte and long needles
 * first. It hands the rest to a candidate loop that compares the pattern's two chosen bytes across
 * a whole vector and confirms each candidate with a full memcmp. The vector loops stop where a
 * full load would run past the end, and they finish with masked loads or a scalar loop.
 */
#include "core/byte_scan.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
// Defined only on x86-64. Elsewhere `#if CORE_X86` sees an undefined name, which counts as 0, so
// only the scalar paths are compiled.
#define CORE_X86 1
#endif

namespace core {
namespace {

// A candidate is where the pattern's two chosen bytes both match; only then is the whole
// needle compared. Loads never reach past the haystack: the vector loop stops where a
// full load would, and a plain loop takes the short rest.

const char* FindScalar(const char* s, size_t n, const BytePattern& pattern, size_t from) {
  // Tries every start from `from` while the whole needle still fits: with n = 10 and k = 3, that
  // is starts from..7. Testing the first chosen byte before memcmp keeps most starts to one
  // compare. The vector loops pass the index where they stopped, so this finishes their tail.
  std::string_view needle = pattern.bytes();
  const size_t k = needle.size();
  for (size_t i = from; i + k <= n; ++i)
    if (s[i + pattern.first()] == needle[pattern.first()] &&
        std::memcmp(s + i, needle.data(), k) == 0)
      return s + i;
  return nullptr;
}

#if CORE_X86
// The target attribute lets these functions use AVX-512 BW without compiling the whole file for
// it. They are reached only when DetectedLevel found that support.
#define CORE_AVX512 __attribute__((target("avx512bw")))

// Bit j is set when at[a + j] and at[b + j] both equal the needle's chosen bytes, which makes
// start at + j a candidate. It reads 64 bytes from at + a and 64 from at + b.
CORE_AVX512 inline uint64_t CandidatesAvx512(const char* at, __m512i atA, size_t a, __m512i atB,
                                             size_t b) {
  return _mm512_cmpeq_epi8_mask(atA, _mm512_loadu_si512(at + a)) &
         _mm512_cmpeq_epi8_mask(atB, _mm512_loadu_si512(at + b));
}

// Tries the candidates lowest bit first (ctz, then mask &= mask - 1 clears that bit), so the
// leftmost full match in the block is returned.
inline const char* Verify(const char* at, uint64_t mask, std::string_view needle) {
  for (; mask != 0; mask &= mask - 1) {
    const char* start = at + __builtin_ctzll(mask);
    if (std::memcmp(start, needle.data(), needle.size()) == 0) return start;
  }
  return nullptr;
}

// For a pattern with a byte that is rare in markup, four vectors a round are first
// filtered on that byte alone: most rounds then cost one compare per vector, like
// memchr. Otherwise both bytes are compared, two vectors a round.
CORE_AVX512 const char* FindAvx512(const char* s, size_t n, const BytePattern& pattern) {
  std::string_view needle = pattern.bytes();
  const size_t k = needle.size();
  const size_t a = pattern.first(), b = pattern.second();
  const __m512i atA = _mm512_set1_epi8(needle[a]);
  const __m512i atB = _mm512_set1_epi8(needle[b]);
  size_t i = 0;
  if (pattern.firstIsRare()) {
    // The farthest load in a round reads s + i + a + 255, and a is at most k - 1. With i + k - 1 +
    // 256 <= n, every load stays inside the haystack, and so does each k-byte memcmp from a start
    // at or below s + i + 255.
    for (; i + k - 1 + 256 <= n; i += 256) {
      const char* at = s + i + a;
      uint64_t m0 = _mm512_cmpeq_epi8_mask(atA, _mm512_loadu_si512(at));
      uint64_t m1 = _mm512_cmpeq_epi8_mask(atA, _mm512_loadu_si512(at + 64));
      uint64_t m2 = _mm512_cmpeq_epi8_mask(atA, _mm512_loadu_si512(at + 128));
      uint64_t m3 = _mm512_cmpeq_epi8_mask(atA, _mm512_loadu_si512(at + 192));
      // No rare byte in 256 positions: the round cost four compares and nothing else.
      if ((m0 | m1 | m2 | m3) == 0) continue;
      const uint64_t masks[4] = {m0, m1, m2, m3};
      for (size_t j = 0; j < 4; ++j) {
        if (masks[j] == 0) continue;
        // The second byte is compared only for the vectors that had a hit on the first.
        uint64_t both =
            masks[j] & _mm512_cmpeq_epi8_mask(atB, _mm512_loadu_si512(s + i + 64 * j + b));
        if (const char* hit = Verify(s + i + 64 * j, both, needle)) return hit;
      }
    }
  } else {
    // Two 64-start vectors a round, with the same bound reasoning as above for 128 starts.
    for (; i + k - 1 + 128 <= n; i += 128) {
      uint64_t low = CandidatesAvx512(s + i, atA, a, atB, b);
      uint64_t high = CandidatesAvx512(s + i + 64, atA, a, atB, b);
      if ((low | high) == 0) continue;
      // The low half is verified before the high half so the leftmost match wins.
      if (const char* hit = Verify(s + i, low, needle)) return hit;
      if (const char* hit = Verify(s + i + 64, high, needle)) return hit;
    }
  }
  // Whole vectors one at a time for what the wider rounds left.
  for (; i + k - 1 + 64 <= n; i += 64)
    if (const char* hit = Verify(s + i, CandidatesAvx512(s + i, atA, a, atB, b), needle))
      return hit;
  // The last starts, fewer than 64, with masked loads that do not touch bytes past the end.
  size_t starts = n - k + 1 - i;
  uint64_t keep = (uint64_t{1} << starts) - 1;
  uint64_t mask = _mm512_cmpeq_epi8_mask(atA, _mm512_maskz_loadu_epi8(keep, s + i + a)) &
                  _mm512_cmpeq_epi8_mask(atB, _mm512_maskz_loadu_epi8(keep, s + i + b)) & keep;
  return Verify(s + i, mask, needle);
}

// The same candidate search with 32 starts a vector. The starts that do not fill a whole vector go
// to FindScalar from i.
__attribute__((target("avx2"))) const char* FindAvx2(const char* s, size_t n,
                                                     const BytePattern& pattern) {
  std::string_view needle = pattern.bytes();
  const size_t k = needle.size();
  const size_t a = pattern.first(), b = pattern.second();
  const __m256i atA = _mm256_set1_epi8(needle[a]);
  const __m256i atB = _mm256_set1_epi8(needle[b]);
  size_t i = 0;
  for (; i + k - 1 + 32 <= n; i += 32) {
    __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + a));
    __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + b));
    // The AND is all ones in a byte only where both compares held; movemask packs those high bits
    // into bit j for start s + i + j.
    auto mask = static_cast<uint32_t>(_mm256_movemask_epi8(
        _mm256_and_si256(_mm256_cmpeq_epi8(atA, va), _mm256_cmpeq_epi8(atB, vb))));
    if (const char* hit = Verify(s + i, mask, needle)) return hit;
  }
  return FindScalar(s, n, pattern, i);
}

const char* FindSse2(const char* s, size_t n, const BytePattern& pattern) {
  std::string_view needle = pattern.bytes();
  const size_t k = needle.size();
  const size_t a = pattern.first(), b = pattern.second();
  const __m128i atA = _mm_set1_epi8(needle[a]);
  const __m128i atB = _mm_set1_epi8(needle[b]);
  size_t i = 0;
  for (; i + k - 1 + 16 <= n; i += 16) {
    __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + a));
    __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + b));
    auto mask = static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(atA, va), _mm_cmpeq_epi8(atB, vb))));
    if (const char* hit = Verify(s + i, mask, needle)) return hit;
  }
  return FindScalar(s, n, pattern, i);
}

// Returns how many leading bytes were in 0x01..0x7F, after copying exactly that many into t.
__attribute__((target("avx2"))) size_t CopyAsciiAvx2(unsigned char* t, const unsigned char* s,
                                                     size_t n) {
  const __m256i zero = _mm256_setzero_si256();
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    // High bit set, or zero: either ends the run.
    auto stop = static_cast<uint32_t>(_mm256_movemask_epi8(v)) |
                static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, zero)));
    if (stop != 0) {
      // For example, stop = 0b1000 means the fourth byte of this block ends the run: 3 bytes are
      // copied and i + 3 is returned.
      unsigned run = static_cast<unsigned>(__builtin_ctz(stop));
      std::memcpy(t + i, s + i, run);
      return i + run;
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(t + i), v);
  }
  // Fewer than 32 bytes left: byte by byte with the same stop rule.
  for (; i < n && s[i] != 0 && s[i] < 0x80; ++i) t[i] = s[i];
  return i;
}

__attribute__((target("avx2"))) const char* FindAnyAvx2(const char* s, size_t n, char a, char b,
                                                        char c) {
  const __m256i va = _mm256_set1_epi8(a), vb = _mm256_set1_epi8(b), vc = _mm256_set1_epi8(c);
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    // A byte is a hit if it equals any of the three; the lowest set bit of the mask is the first
    // such byte.
    __m256i hit =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, va), _mm256_cmpeq_epi8(v, vb)),
                        _mm256_cmpeq_epi8(v, vc));
    auto mask = static_cast<uint32_t>(_mm256_movemask_epi8(hit));
    if (mask != 0) return s + i + __builtin_ctz(mask);
  }
  for (; i < n; ++i)
    if (s[i] == a || s[i] == b || s[i] == c) return s + i;
  return nullptr;
}

CORE_AVX512 size_t CopyAsciiAvx512(unsigned char* t, const unsigned char* s, size_t n) {
  size_t i = 0;
  // This loop ends only through the return. A round with fewer than 64 bytes left always returns.
  // For example, with n = 70 and no stop byte, round 0 stores 64 bytes and round 64 keeps 6 and
  // returns 70. With n = 64, the second round keeps 0 bytes and returns 64.
  for (;; i += 64) {
    // The last round loads only the bytes left, with the others masked off as zero.
    uint64_t keep = n - i >= 64 ? ~uint64_t{0} : (uint64_t{1} << (n - i)) - 1;
    __m512i v = _mm512_maskz_loadu_epi8(keep, s + i);
    // High bit set, or zero: either ends the run.
    uint64_t stop = (_mm512_movepi8_mask(v) | _mm512_testn_epi8_mask(v, v)) & keep;
    if (stop != 0 || keep != ~uint64_t{0}) {
      uint64_t run = stop != 0 ? static_cast<uint64_t>(__builtin_ctzll(stop)) : n - i;
      // The masked store writes only the run's bytes, so target bytes beyond the run are left as
      // they were.
      _mm512_mask_storeu_epi8(t + i, run == 64 ? ~uint64_t{0} : (uint64_t{1} << run) - 1, v);
      return i + run;
    }
    _mm512_storeu_si512(t + i, v);
  }
}

CORE_AVX512 const char* FindAnyAvx512(const char* s, size_t n, char a, char b, char c) {
  const __m512i va = _mm512_set1_epi8(a), vb = _mm512_set1_epi8(b), vc = _mm512_set1_epi8(c);
  for (size_t i = 0; i < n; i += 64) {
    // As in CopyAsciiAvx512, the last round loads only the bytes left. Masking the hits with keep
    // stops a zero a, b or c from matching lanes that were never read.
    uint64_t keep = n - i >= 64 ? ~uint64_t{0} : (uint64_t{1} << (n - i)) - 1;
    __m512i v = _mm512_maskz_loadu_epi8(keep, s + i);
    uint64_t hit = (_mm512_cmpeq_epi8_mask(v, va) | _mm512_cmpeq_epi8_mask(v, vb) |
                    _mm512_cmpeq_epi8_mask(v, vc)) &
                   keep;
    if (hit != 0) return s + i + __builtin_ctzll(hit);
  }
  return nullptr;
}

#endif

size_t CopyAsciiWords(unsigned char* t, const unsigned char* s, size_t n) {
  // A word passes when no byte has its high bit set and none is zero (a zero byte turns
  // into 0xFF when one is subtracted from it).
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHighBits = 0x8080808080808080ULL;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, s + i, 8);
    // 0x41 becomes 0x40 with no high bit, 0x00 becomes 0xFF, and 0x90 already has its high bit
    // set. A failing word is left whole to the byte loop below, which finds the exact stop.
    if ((word | (word - kOnes)) & kHighBits) break;
    std::memcpy(t + i, &word, 8);
  }
  for (; i < n && s[i] != 0 && s[i] < 0x80; ++i) t[i] = s[i];
  return i;
}

// The function-local static is worked out once, on the first call. AVX-512 is used only with its
// byte-and-word (BW) part, which the byte masks here need.
ScanLevel DetectedLevel() {
#if CORE_X86
  static const ScanLevel level = __builtin_cpu_supports("avx512bw") ? ScanLevel::Avx512
                                 : __builtin_cpu_supports("avx2")   ? ScanLevel::Avx2
                                                                    : ScanLevel::Sse2;
  return level;
#else
  return ScanLevel::Scalar;
#endif
}

// The level in use once a test has lowered it, -1 before. Constant-initialised, so a
// scan made while other files' statics are set up finds it ready.
std::atomic<int> limitedLevel{-1};

// Read on every call, so a level set by LimitScanLevel applies from the next scan on.
ScanLevel LevelInUse() {
  int limited = limitedLevel.load(std::memory_order_relaxed);
  return limited < 0 ? DetectedLevel() : static_cast<ScanLevel>(limited);
}

}  // namespace

// std::min follows the enum's order, so the level can only fall below what the processor has.
// Asking for Avx512 on an AVX2 machine stores and returns Avx2, and asking for the top level puts
// the detected level back.
ScanLevel LimitScanLevel(ScanLevel level) {
  ScanLevel used = std::min(level, DetectedLevel());
  limitedLevel.store(static_cast<int>(used), std::memory_order_relaxed);
  return used;
}

// border_[0] stays 0. For "abab" the borders are 0, 0, 1, 2; for "aaa" they are 0, 1, 2.
NeedleBorders::NeedleBorders(std::string_view needle) : needle_(needle), border_(needle.size()) {
  for (size_t i = 1, length = 0; i < needle.size(); ++i) {
    while (length > 0 && needle[i] != needle[length]) length = border_[length - 1];
    if (needle[i] == needle[length]) ++length;
    border_[i] = static_cast<uint32_t>(length);
  }
}

const char* FindBytes(const char* haystack, size_t size, const BytePattern& pattern) {
  std::string_view needle = pattern.bytes();
  // An empty needle matches at the start, even in an empty haystack.
  if (needle.empty()) return haystack;
  if (needle.size() > size) return nullptr;
  if (needle.size() == 1) return static_cast<const char*>(std::memchr(haystack, needle[0], size));
  if (needle.size() > kLongNeedle) {
    // An accept that takes every offer makes Find return the first occurrence.
    size_t at = NeedleBorders(needle).Find({haystack, size}, 0, [](size_t) { return true; });
    return at == std::string_view::npos ? nullptr : haystack + at;
  }
  switch (LevelInUse()) {
#if CORE_X86
    case ScanLevel::Avx512: return FindAvx512(haystack, size, pattern);
    case ScanLevel::Avx2: return FindAvx2(haystack, size, pattern);
    case ScanLevel::Sse2: return FindSse2(haystack, size, pattern);
#endif
    default: return FindScalar(haystack, size, pattern, 0);
  }
}

const char* FindAnyByte(const char* s, size_t size, char a, char b, char c) {
  // The SSE2 level has no loop of its own here and takes the scalar default.
  switch (LevelInUse()) {
#if CORE_X86
    case ScanLevel::Avx512: return FindAnyAvx512(s, size, a, b, c);
    case ScanLevel::Avx2: return FindAnyAvx2(s, size, a, b, c);
#endif
    default:
      for (size_t i = 0; i < size; ++i)
        if (s[i] == a || s[i] == b || s[i] == c) return s + i;
      return nullptr;
  }
}

// The pointer reflects the level at the time of this call; a caller holding it keeps that loop
// even if the level is lowered later.
AsciiRunCopier ChooseAsciiRunCopier() {
  switch (LevelInUse()) {
#if CORE_X86
    case ScanLevel::Avx512: return &CopyAsciiAvx512;
    case ScanLevel::Avx2: return &CopyAsciiAvx2;
#endif
    default: return &CopyAsciiWords;
  }
}

size_t CopyAsciiRun(unsigned char* target, const unsigned char* source, size_t size) {
  // Chooses the loop on every call, unlike a pointer held from ChooseAsciiRunCopier.
  return ChooseAsciiRunCopier()(target, source, size);
}

}  // namespace core
