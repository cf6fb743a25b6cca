// PNG through libpng's full reader, so every colour type, bit depth, transparency chunk and
// interlacing is libpng's work. No gamma correction: pixels are shown as stored.
#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstdlib>

#include "platform/decode/decode_internal.h"

namespace platform::decode {
namespace {

struct MemoryInput {
  const unsigned char* data;
  size_t size;
  size_t position;
};

void ReadFromMemory(png_structp png, png_bytep out, size_t length) {
  auto* input = static_cast<MemoryInput*>(png_get_io_ptr(png));
  if (length > input->size - input->position) png_error(png, "truncated");
  std::memcpy(out, input->data + input->position, length);
  input->position += length;
}

// libpng's default handlers print to stderr; a broken picture is not worth a message.
void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

// libpng leaves this function by longjmp on any error, so it holds plain data only: no C++
// object with a destructor may live in the frames the jump skips.
bool ReadPng(MemoryInput* input, PixelTarget* target) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  png_bytep* volatile rows = nullptr;
  if (setjmp(png_jmpbuf(png))) {
    std::free(rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_user_limits(png, kMaxSide, kMaxSide);
  png_set_read_fn(png, input, ReadFromMemory);
  png_read_info(png, info);

  png_uint_32 width = 0, height = 0;
  int depth = 0, colorType = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colorType, nullptr, nullptr, nullptr);
  if (!WithinPixelBudget(width, height)) png_error(png, "too large");

  // Everything becomes 8-bit B, G, R, A in memory, which on a little-endian machine is the
  // 32-bit word 0xAARRGGBB; a big-endian machine wants A, R, G, B.
  const bool little = std::endian::native == std::endian::little;
  const bool transparencyChunk = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (depth == 16) png_set_scale_16(png);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (transparencyChunk) png_set_tRNS_to_alpha(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(png);
  if (little) png_set_bgr(png);
  if ((colorType & PNG_COLOR_MASK_ALPHA) == 0 && !transparencyChunk)
    png_set_filler(png, 0xFF, little ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
  else if (!little) png_set_swap_alpha(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t{width} * 4) png_error(png, "unexpected layout");

  unsigned char* pixels = PixelTarget::Allocate(target, width, height);
  if (!pixels) png_error(png, "out of memory");
  rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
  if (!rows) png_error(png, "out of memory");
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels + size_t{y} * width * 4;
  // Reading stops at the last row: a file cut off after its pixel data still shows.
  png_read_image(png, rows);

  std::free(rows);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

std::optional<Pixels> DecodePng(std::string_view bytes) {
  MemoryInput input{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0};
  Pixels pixels;
  PixelTarget target{&pixels};
  if (!ReadPng(&input, &target)) return std::nullopt;
  PremultiplyInPlace(pixels);
  return pixels;
}

}  // namespace platform::decode
