// JPEG through libjpeg-turbo: greyscale and YCbCr/RGB straight into 32-bit pixels, CMYK and
// YCCK by our own conversion.
#include <bit>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE
#include <cstdlib>

#include <jerror.h>
#include <jpeglib.h>

#include "platform/decode/decode_internal.h"

namespace platform::decode {
namespace {

// Every scan of a progressive file passes over the whole picture again, so a small file with
// many scans of a large picture costs time without end. Real files have about ten scans. As
// libjpeg-turbo's own fuzzers do, the scans are counted by a progress monitor and a file
// with too many is refused: at most kMaxScans, and no more than kMaxScanPixels passed over in
// all, which still lets a picture of the full pixel budget have twenty scans.
constexpr long kMaxScans = 100;
constexpr int64_t kMaxScanPixels = int64_t{1} << 30;

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  bool reachedEnd;   // the data ran out and libjpeg went on with an invented end marker
  bool missingData;  // pixel data was needed past a marker and made up as zeros
};

void Fail(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// Warnings are kept quiet, except that a file cut off inside its pixel data is refused rather
// than shown with the missing part filled in grey. Running out of data alone is no reason: the
// reader looks ahead, so a file that only lacks its end marker runs out too.
void OnMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  auto* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
  if (cinfo->err->msg_code == JWRN_JPEG_EOF) errors->reachedEnd = true;
  if (cinfo->err->msg_code == JWRN_HIT_MARKER) errors->missingData = true;
  if (errors->reachedEnd && errors->missingData) Fail(cinfo);
}
void OnOutput(j_common_ptr) {}

void OnProgress(j_common_ptr cinfo) {
  const auto* input = reinterpret_cast<j_decompress_ptr>(cinfo);
  const int64_t scans = input->input_scan_number;
  if (scans > kMaxScans || scans * input->image_width * input->image_height > kMaxScanPixels) {
    Fail(cinfo);
  }
}

// CMYK as most writers store it in JPEG, inverted: 255 is no ink. Files with the Adobe marker
// are read that way; without it the values are plain ink amounts.
void CmykRowToArgb(const unsigned char* cmyk, uint32_t* out, size_t width, bool inverted) {
  for (size_t x = 0; x < width; ++x, cmyk += 4) {
    uint32_t c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
    if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    out[x] = OpaqueArgb(MultiplyAlpha(c, k), MultiplyAlpha(m, k), MultiplyAlpha(y, k));
  }
}

// libjpeg scales by n/8 while it decodes, which costs a fraction of decoding whole. The
// smallest n whose output still covers the area in both directions; 8 (whole) when none
// smaller does or no area is given.
unsigned CoveringEighths(JDIMENSION width, JDIMENSION height, int coverWidth, int coverHeight) {
  if (coverWidth <= 0 || coverHeight <= 0) return 8;
  for (unsigned eighths = 1; eighths < 8; ++eighths) {
    // libjpeg rounds the scaled size up.
    const uint64_t scaledWidth = (uint64_t{width} * eighths + 7) / 8;
    const uint64_t scaledHeight = (uint64_t{height} * eighths + 7) / 8;
    if (scaledWidth >= uint64_t(coverWidth) && scaledHeight >= uint64_t(coverHeight))
      return eighths;
  }
  return 8;
}

// libjpeg leaves this function by longjmp on any error, so it holds plain data only: no C++
// object with a destructor may live in the frames the jump skips.
bool ReadJpeg(const unsigned char* data, size_t size, int coverWidth, int coverHeight,
              PixelTarget* target) {
  jpeg_decompress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  ErrorManager errors;
  errors.reachedEnd = errors.missingData = false;
  cinfo.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = Fail;
  errors.base.emit_message = OnMessage;
  errors.base.output_message = OnOutput;
  jpeg_progress_mgr progress{};
  progress.progress_monitor = OnProgress;
  unsigned char* volatile scratch = nullptr;
  if (setjmp(errors.jump)) {
    std::free(scratch);
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.progress = &progress;
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  if (!WithinPixelBudget(cinfo.image_width, cinfo.image_height))
    Fail(reinterpret_cast<j_common_ptr>(&cinfo));

  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  const bool little = std::endian::native == std::endian::little;
  cinfo.out_color_space = cmyk ? JCS_CMYK : little ? JCS_EXT_BGRA : JCS_EXT_ARGB;
  cinfo.scale_num = CoveringEighths(cinfo.image_width, cinfo.image_height, coverWidth, coverHeight);
  cinfo.scale_denom = 8;
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_components != 4) Fail(reinterpret_cast<j_common_ptr>(&cinfo));

  const JDIMENSION width = cinfo.output_width;
  unsigned char* pixels = PixelTarget::Allocate(target, width, cinfo.output_height);
  if (!pixels) Fail(reinterpret_cast<j_common_ptr>(&cinfo));
  target->pixels->naturalWidth = static_cast<int>(cinfo.image_width);
  target->pixels->naturalHeight = static_cast<int>(cinfo.image_height);
  if (cmyk) {
    scratch = static_cast<unsigned char*>(std::malloc(size_t{width} * 4));
    if (!scratch) Fail(reinterpret_cast<j_common_ptr>(&cinfo));
  }
  while (cinfo.output_scanline < cinfo.output_height) {
    unsigned char* row = pixels + size_t{cinfo.output_scanline} * width * 4;
    JSAMPROW into = cmyk ? scratch : row;
    if (jpeg_read_scanlines(&cinfo, &into, 1) != 1) Fail(reinterpret_cast<j_common_ptr>(&cinfo));
    if (cmyk)
      CmykRowToArgb(scratch, reinterpret_cast<uint32_t*>(row), width, cinfo.saw_Adobe_marker);
  }
  // The trailing markers are not read: a picture whose pixel data is complete is shown.
  std::free(scratch);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

}  // namespace

std::optional<Pixels> DecodeJpeg(std::string_view bytes, int coverWidth, int coverHeight) {
  Pixels pixels;
  PixelTarget target{&pixels};
  if (!ReadJpeg(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), coverWidth,
                coverHeight, &target))
    return std::nullopt;
  return pixels;
}

}  // namespace platform::decode
