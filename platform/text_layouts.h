#pragma once
// Laid-out texts, kept for reuse. Not for use above platform/.
//
// Laying a text out (GBK to UTF-8, itemizing, shaping, breaking lines) costs many times what
// drawing the laid-out glyphs costs, and the same texts are drawn over and over: every list
// entry on every repaint of the list, a label beneath a transparent child each time the
// child repaints, the caption under every new thumbnail. So a layout is kept while its text,
// font, width and flags stay the same. GUI thread only.

#include <pango/pango.h>

#include <cstdint>
#include <string_view>

#include "platform/dc.h"

namespace platform::internal {

struct LaidOutText {
  PangoLayout* layout = nullptr;
  PangoRectangle logical{};  // pixels
  bool placeBlock = false;   // no layout width: the caller aligns the block itself
};

// The layout of the text in the DC's font for the DT_ format and the rectangle's width,
// made on first use. Holds until the next call.
const LaidOutText& LayOutText(DcData& dc, std::string_view gbk, uint32_t format, int width);

// Kept layouts at most, and the longest text kept (longer ones are laid out every time).
inline constexpr size_t kKeptLayouts = 512;
inline constexpr size_t kLongestKeptText = 1024;

size_t KeptLayoutCount();
// Lets every kept layout go; the window system does so when it stops.
void ForgetLaidOutTexts();

}  // namespace platform::internal
