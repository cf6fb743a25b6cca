/*
 * Paints each thumbnail as an RGB card in memory and encodes it as JPEG or PNG into a std::string.
 * Card holds kThumbnailWidth by kThumbnailHeight pixels and fills clipped rectangles; DrawNumber
 * and CardColour build on it. Encode hands the finished pixels to libjpeg or libpng, which both
 * write through callbacks into a ByteSink that Encode frees afterwards. A failed encoding yields
 * an empty string rather than an error.
 */
#include "service/thumbnail.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

namespace service {
namespace {

// libjpeg and libpng report errors with longjmp, so the two encoders below are plain C:
// no C++ object with a destructor lives across their setjmp.

// A growing malloc'd buffer both encoders write into.
struct ByteSink {
  // data is realloc'd storage, size the bytes written so far, and capacity the bytes allocated.
  unsigned char* data;
  size_t size;
  size_t capacity;
};

// Returns 1 when `extra` more bytes fit, growing by doubling from 16384. With size 20000 and
// capacity 16384, a request for 30000 more doubles to 32768 and then to 65536. On failure the old
// buffer stays valid and still belongs to the sink.
int SinkReserve(ByteSink* sink, size_t extra) {
  if (sink->size + extra <= sink->capacity) return 1;
  size_t capacity = sink->capacity ? sink->capacity * 2 : 16384;
  while (capacity < sink->size + extra) capacity *= 2;
  unsigned char* grown = static_cast<unsigned char*>(realloc(sink->data, capacity));
  if (!grown) return 0;
  sink->data = grown;
  sink->capacity = capacity;
  return 1;
}

// manager comes first, so the jpeg_error_mgr pointer that libjpeg passes back can be cast to the
// whole struct; JpegSink relies on the same layout.
struct JpegError {
  jpeg_error_mgr manager;
  jmp_buf jump;
};

struct JpegSink {
  jpeg_destination_mgr manager;
  ByteSink* bytes;
};

// The free stretch offered to libjpeg is at least this big each time.
constexpr size_t kJpegChunk = 16384;

// Replaces libjpeg's default handler, which ends the process, with a jump back to EncodeJpeg's
// setjmp.
void JpegErrorExit(j_common_ptr info) { longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }

// Warnings and trace messages are dropped instead of printed.
void JpegQuiet(j_common_ptr, int) {}

// Offers libjpeg all the free space after the bytes written so far; if growing fails, the error
// path longjmps out.
void JpegInitDestination(j_compress_ptr info) {
  JpegSink* sink = reinterpret_cast<JpegSink*>(info->dest);
  if (!SinkReserve(sink->bytes, kJpegChunk)) ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
  sink->manager.next_output_byte = sink->bytes->data + sink->bytes->size;
  sink->manager.free_in_buffer = sink->bytes->capacity - sink->bytes->size;
}

boolean JpegEmptyBuffer(j_compress_ptr info) {
  // Called when the whole free stretch is full.
  JpegSink* sink = reinterpret_cast<JpegSink*>(info->dest);
  // The stretch is full, so every allocated byte has been written and size becomes capacity before
  // more is reserved.
  sink->bytes->size = sink->bytes->capacity;
  JpegInitDestination(info);
  return TRUE;
}

void JpegTermDestination(j_compress_ptr info) {
  JpegSink* sink = reinterpret_cast<JpegSink*>(info->dest);
  // The final size comes from how far libjpeg's cursor got in the last stretch.
  sink->bytes->size = static_cast<size_t>(sink->manager.next_output_byte - sink->bytes->data);
}

// Encodes tightly packed RGB rows into `out`; returns 0 on failure.
int EncodeJpeg(const unsigned char* rgb, int width, int height, ByteSink* out) {
  jpeg_compress_struct info;
  JpegError error;
  JpegSink sink;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegErrorExit;
  error.manager.emit_message = JpegQuiet;
  // Returns a second time, with 1, when JpegErrorExit jumps; the partly written sink is left for
  // Encode to free.
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&info);
    return 0;
  }
  jpeg_create_compress(&info);
  sink.manager.init_destination = JpegInitDestination;
  sink.manager.empty_output_buffer = JpegEmptyBuffer;
  sink.manager.term_destination = JpegTermDestination;
  sink.bytes = out;
  info.dest = &sink.manager;
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 88, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // Row y starts y*width*3 bytes in: with width 100, row 2 starts at byte 600.
    JSAMPROW row = const_cast<JSAMPROW>(rgb + static_cast<size_t>(info.next_scanline) * width * 3);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return 1;
}

void PngWrite(png_structp png, png_bytep bytes, png_size_t length) {
  ByteSink* sink = static_cast<ByteSink*>(png_get_io_ptr(png));
  // png_error longjmps to EncodePng's setjmp, so a failed reserve never reaches the memcpy.
  if (!SinkReserve(sink, length)) png_error(png, "out of memory");
  memcpy(sink->data + sink->size, bytes, length);
  sink->size += length;
}

// Nothing to flush, since the bytes land in memory at once.
void PngFlush(png_structp) {}

// Encodes tightly packed RGB rows into `out`; returns 0 on failure.
int EncodePng(const unsigned char* rgb, int width, int height, ByteSink* out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return 0;
  png_infop info = png_create_info_struct(png);
  // When info is null, the || skips setjmp and goes straight to cleanup.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return 0;
  }
  png_set_write_fn(png, out, PngWrite, PngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(rgb + static_cast<size_t>(y) * width * 3));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return 1;
}

// The sink is always freed, whether encoding worked or not; on failure the empty string is what
// Site::Thumbnail answers with 404.
std::string Encode(const std::vector<unsigned char>& rgb, ThumbnailKind kind) {
  ByteSink sink = {nullptr, 0, 0};
  int encoded = kind == ThumbnailKind::Png
                    ? EncodePng(rgb.data(), kThumbnailWidth, kThumbnailHeight, &sink)
                    : EncodeJpeg(rgb.data(), kThumbnailWidth, kThumbnailHeight, &sink);
  std::string out;
  if (encoded) out.assign(reinterpret_cast<const char*>(sink.data), sink.size);
  free(sink.data);
  return out;
}

struct Rgb {
  unsigned char r, g, b;
};

class Card {
 public:
  // Starts as a solid background, and all later drawing paints over it.
  explicit Card(Rgb background)
      : pixels_(static_cast<size_t>(kThumbnailWidth) * kThumbnailHeight * 3) {
    Fill(0, 0, kThumbnailWidth, kThumbnailHeight, background);
  }
  void Fill(int x0, int y0, int width, int height, Rgb colour) {
    // Clipped to the card, so a rectangle partly or wholly off the edge draws only its visible
    // part, or nothing.
    for (int y = std::max(0, y0); y < std::min(kThumbnailHeight, y0 + height); ++y)
      for (int x = std::max(0, x0); x < std::min(kThumbnailWidth, x0 + width); ++x) {
        unsigned char* p = &pixels_[(static_cast<size_t>(y) * kThumbnailWidth + x) * 3];
        p[0] = colour.r;
        p[1] = colour.g;
        p[2] = colour.b;
      }
  }
  const std::vector<unsigned char>& Pixels() const { return pixels_; }

 private:
  std::vector<unsigned char> pixels_;
};

// 5 x 7 digits, one row a byte, the leftmost column in bit 4.
constexpr unsigned char kDigits[10][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
};

void DrawNumber(Card& card, const std::string& digits, int top, int scale, Rgb colour) {
  // A glyph is 5 columns plus a 1-column gap, and the last gap is left out of the width: "42" at
  // scale 4 has advance 24 and width 2*24-4 = 44, centred by `left`.
  const int advance = 6 * scale;
  const int width = static_cast<int>(digits.size()) * advance - scale;
  const int left = (kThumbnailWidth - width) / 2;
  for (size_t i = 0; i < digits.size(); ++i) {
    // Indexed by digit value: '7' - '0' = 7.
    const unsigned char* glyph = kDigits[digits[i] - '0'];
    for (int row = 0; row < 7; ++row)
      for (int column = 0; column < 5; ++column)
        if (glyph[row] & (0x10 >> column))
          card.Fill(left + static_cast<int>(i) * advance + column * scale, top + row * scale, scale,
                    scale, colour);
  }
}

// A colour per number, spread round the hue circle so neighbours differ.
Rgb CardColour(int number) {
  // Hues step by 47 degrees: 1 gives 47, 2 gives 94, and 8 gives 376 mod 360 = 16.
  const int hue = (number * 47) % 360;
  const double value = 0.78, saturation = 0.55;
  // HSV to RGB: chroma is the top channel's share above m and x the middle one's, and the sextant
  // h decides which channel takes which. Number 1 has h about 0.78, so r=0.429, g=0.336, b=0, and
  // with m=0.351 that yields (199, 175, 90).
  const double chroma = value * saturation;
  const double h = hue / 60.0;
  const double x = chroma * (1 - std::abs(std::fmod(h, 2.0) - 1));
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(h)) {
    case 0:
      r = chroma;
      g = x;
      break;
    case 1:
      r = x;
      g = chroma;
      break;
    case 2:
      g = chroma;
      b = x;
      break;
    case 3:
      g = x;
      b = chroma;
      break;
    case 4:
      r = x;
      b = chroma;
      break;
    default:
      r = chroma;
      b = x;
      break;
  }
  const double m = value - chroma;
  // Adding 0.5 before truncating rounds to the nearest value.
  auto channel = [m](double c) { return static_cast<unsigned char>((c + m) * 255 + 0.5); };
  return {channel(r), channel(g), channel(b)};
}

}  // namespace

std::string MakeThumbnail(int number, ThumbnailKind kind) {
  Card card(CardColour(number));
  const Rgb band = {20, 20, 28};
  // The program lays its caption over the lower part of the picture, so the number
  // sits in the upper part, and a play mark fills the rest.
  card.Fill(0, kThumbnailHeight - 8, kThumbnailWidth, 8, band);
  const std::string digits = std::to_string(number);
  // The number is drawn dark 2 pixels lower first, so the white digits on top of it get a shadow.
  DrawNumber(card, digits, 10, 4, {30, 30, 30});
  DrawNumber(card, digits, 8, 4, {255, 255, 255});
  // A right-pointing triangle 24 rows tall from y=56: row widths grow from 1 to 12, then shrink
  // from 12 to 1, starting 8 pixels left of centre.
  for (int row = 0; row < 24; ++row) {
    int half = row < 12 ? row : 23 - row;
    card.Fill(kThumbnailWidth / 2 - 8, 56 + row, half + 1, 1, {250, 250, 250});
  }
  return Encode(card.Pixels(), kind);
}

std::string MakePlaceholderThumbnail() {
  Card card({128, 128, 128});
  // Two light diagonals 2 pixels thick cross the card: row i puts one at x = i*width/height and
  // its mirror image measured from the right edge.
  for (int i = 0; i < kThumbnailHeight; ++i) {
    int x = i * kThumbnailWidth / kThumbnailHeight;
    card.Fill(x, i, 2, 1, {170, 170, 170});
    card.Fill(kThumbnailWidth - 2 - x, i, 2, 1, {170, 170, 170});
  }
  // Always PNG, so Site::Thumbnail serves it under "nopic.png" as image/png.
  return Encode(card.Pixels(), ThumbnailKind::Png);
}

}  // namespace service
