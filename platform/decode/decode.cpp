/*
 * Recognises a picture's format from its first bytes and passes it to that format's decoder, so an
 * allocation failure anywhere inside becomes nullopt. It then fills in the natural size, gives the
 * C library readers pixel memory only within the budget, and premultiplies straight-alpha pixels.
 */
#include "platform/decode/decode.h"

#include <new>

#include "platform/decode/decode_internal.h"

namespace platform {

ImageKind DetectImageKind(std::string_view bytes) {
  using decode::ReadU16;
  if (bytes.size() < 8) return ImageKind::None;
  if (bytes.substr(0, 2) == "BM") return ImageKind::Bmp;
  if (bytes.substr(0, 2) == "\xFF\xD8") return ImageKind::Jpeg;
  if (bytes.substr(0, 4) == "\x89PNG") return ImageKind::Png;
  if (bytes.substr(0, 6) == "GIF87a" || bytes.substr(0, 6) == "GIF89a") return ImageKind::Gif;
  // Bytes 2 to 5 are readable because anything under 8 bytes has already returned None.
  uint32_t type = ReadU16(bytes, 2);
  if (ReadU16(bytes, 0) == 0 && (type == 1 || type == 2) && ReadU16(bytes, 4) != 0)
    return ImageKind::Icon;
  // This test looks at one byte only, so it runs after every other signature.
  if (bytes[0] == '\x0A') return ImageKind::Pcx;
  return ImageKind::None;
}

namespace {

std::optional<Pixels> DecodeKind(std::string_view bytes, int coverWidth, int coverHeight) {
  // Pixel memory within the budget can still be more than the machine has; that is one more
  // picture that does not decode, not a reason to end the program.
  try {
    switch (DetectImageKind(bytes)) {
      case ImageKind::None: return std::nullopt;
      case ImageKind::Bmp: return decode::DecodeBmp(bytes);
      case ImageKind::Jpeg: return decode::DecodeJpeg(bytes, coverWidth, coverHeight);
      case ImageKind::Png: return decode::DecodePng(bytes);
      case ImageKind::Gif: return decode::DecodeGif(bytes);
      case ImageKind::Icon: return decode::DecodeIcon(bytes);
      case ImageKind::Pcx: return decode::DecodePcx(bytes);
    }
  } catch (const std::bad_alloc&) {}
  // Reached after a bad_alloc, or for a kind value outside the switch.
  return std::nullopt;
}

}  // namespace

std::optional<Pixels> DecodeImage(std::string_view bytes) { return DecodeImage(bytes, 0, 0); }

std::optional<Pixels> DecodeImage(std::string_view bytes, int coverWidth, int coverHeight) {
  std::optional<Pixels> pixels = DecodeKind(bytes, coverWidth, coverHeight);
  // A natural width of zero means the decoder did not reduce the picture, so the decoded size is
  // the natural size.
  if (pixels && pixels->naturalWidth == 0) {
    pixels->naturalWidth = pixels->width;
    pixels->naturalHeight = pixels->height;
  }
  return pixels;
}

namespace decode {

unsigned char* PixelTarget::Allocate(PixelTarget* target, uint32_t width, uint32_t height) {
  // Refuse before resize, so a huge claimed size takes no memory.
  if (!WithinPixelBudget(width, height)) return nullptr;
  try {
    target->pixels->argb.resize(size_t{width} * height);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  target->pixels->width = static_cast<int>(width);
  target->pixels->height = static_cast<int>(height);
  return reinterpret_cast<unsigned char*>(target->pixels->argb.data());
}

void PremultiplyInPlace(Pixels& pixels) {
  for (uint32_t& p : pixels.argb) {
    uint32_t a = p >> 24;
    // Opaque pixels stay as they are. For example, a=128, r=255 gives t=32768 and then
    // (32768+128)>>8=128.
    if (a != 255) p = PremultipliedArgb(a, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
}

}  // namespace decode
}  // namespace platform
