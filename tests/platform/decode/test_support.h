#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/decode/decode.h"

namespace decode_fixtures {

// The expected pixel for straight (not premultiplied) alpha.
inline uint32_t Straight(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
  return a << 24 | mul(r) << 16 | mul(g) << 8 | mul(b);
}
inline uint32_t Opaque(uint32_t r, uint32_t g, uint32_t b) { return Straight(255, r, g, b); }
constexpr uint32_t kClear = 0;

inline std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", v);
  return text;
}

// Compares a whole picture and names the first pixels that differ.
inline ::testing::AssertionResult PixelsAre(const std::optional<platform::Pixels>& got, int width,
                                            int height, const std::vector<uint32_t>& expected) {
  if (!got) return ::testing::AssertionFailure() << "no picture";
  if (got->width != width || got->height != height)
    return ::testing::AssertionFailure() << "size " << got->width << "x" << got->height
                                         << ", expected " << width << "x" << height;
  if (got->argb.size() != expected.size())
    return ::testing::AssertionFailure() << got->argb.size() << " pixels";
  int shown = 0;
  auto failure = ::testing::AssertionFailure();
  for (size_t i = 0; i < expected.size(); ++i) {
    if (got->argb[i] != expected[i] && shown++ < 6)
      failure << "(" << i % width << "," << i / width << ") is " << Hex(got->argb[i])
              << ", expected " << Hex(expected[i]) << "; ";
  }
  return shown == 0 ? ::testing::AssertionSuccess() : failure;
}

// The bytes in a heap block of exactly their size, so that a read past the end is caught by
// AddressSanitizer instead of landing in the rest of a larger buffer.
inline std::optional<platform::Pixels> DecodeExact(std::string_view bytes) {
  std::unique_ptr<char[]> copy(new char[bytes.size() + (bytes.empty() ? 1 : 0)]);
  std::copy(bytes.begin(), bytes.end(), copy.get());
  return platform::DecodeImage(std::string_view(copy.get(), bytes.size()));
}

}  // namespace decode_fixtures
