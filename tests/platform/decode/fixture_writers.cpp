/*
 * Builds small test files in memory: PNG, JPEG and GIF through the libpng, libjpeg and giflib
 * encoders, and BMP, icon and PCX byte by byte with the little-endian Bytes builder. Each library
 * writer hands its error to a callback that longjmps back to a setjmp in a helper, which returns
 * false, and the public wrapper turns that into std::runtime_error. Library output reaches a
 * std::string through write callbacks, or, for JPEG, a malloc'd buffer that is copied and freed.
 * The hand-built writers take rows, pixel data or coded scan lines exactly as stored and add only
 * headers, palettes and the BMP row padding.
 */
#include "fixture_writers.h"

#include <gif_lib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <jpeglib.h>

namespace decode_fixtures {
namespace {

// libpng write callback: the io pointer is the std::string given to png_set_write_fn, and each
// chunk of encoded bytes is appended to it.
void AppendPng(png_structp png, png_bytep data, size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))
      ->append(reinterpret_cast<const char*>(data), length);
}
// Nothing to flush, since the output is a string already in memory.
void FlushPng(png_structp) {}
// A libpng error handler must not return, so it jumps back to the setjmp in WritePngRows.
void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
// Warnings are dropped so that only errors end the write.
void OnPngWarning(png_structp, png_const_charp) {}

// libpng leaves by longjmp on error: plain data only in this frame.
bool WritePngRows(const PngPicture* picture, png_bytepp rows, std::string* out) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  png_infop info = png_create_info_struct(png);
  // A nonzero return means OnPngError jumped here; both structs are destroyed and the caller sees
  // false.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, AppendPng, FlushPng);
  // Width, height, bit depth and colour type are passed through unchecked; a combination libpng
  // refuses becomes an error and so a false return.
  png_set_IHDR(png, info, picture->width, picture->height, picture->bitDepth, picture->colorType,
               picture->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The palette is RGB bytes, three per entry, which matches png_color's layout: 12 bytes give 4
  // entries.
  if (!picture->palette.empty()) {
    png_set_PLTE(png, info, reinterpret_cast<png_const_colorp>(picture->palette.data()),
                 static_cast<int>(picture->palette.size() / 3));
  }
  // One alpha byte per palette entry, counted from entry 0; the list may be shorter than the
  // palette.
  if (!picture->paletteAlpha.empty()) {
    png_set_tRNS(png, info, picture->paletteAlpha.data(),
                 static_cast<int>(picture->paletteAlpha.size()), nullptr);
  }
  if (picture->hasTransparentColor) {
    // The brace list follows png_color_16's field order: index, red, green, blue, grey.
    png_color_16 color{0, picture->transparentRed, picture->transparentGreen,
                       picture->transparentBlue, picture->transparentGrey};
    png_set_tRNS(png, info, nullptr, 0, &color);
  }
  // Header chunks, then all rows, then the end chunk; libpng needs this order.
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// base must stay the first member: cinfo->err points at it, and OnJpegError casts that pointer
// back to the whole struct to reach jump.
struct JpegErrors {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};
// Replaces libjpeg's default error_exit, which would end the process, with a jump back to
// WriteJpegRows.
void OnJpegError(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}

// Room for the longest script: the DC scan and 63 AC scans for each of four components.
constexpr int kMaxScripted = 1 + 63 * 4;

// Fills scans with one DC scan over all components (the zeroed fields leave Ss = Se = 0) and then,
// for each component, 63 single-component scans, each with Ss = Se = k for one AC coefficient k.
// Returns 1 + 63 x components: 64 for grey, 190 for RGB, 253 for CMYK, which is kMaxScripted, so
// components must not exceed four.
int ScanPerCoefficient(int components, jpeg_scan_info* scans) {
  int count = 0;
  jpeg_scan_info& dc = scans[count++];
  dc = {};
  dc.comps_in_scan = components;
  for (int c = 0; c < components; ++c) dc.component_index[c] = c;
  for (int c = 0; c < components; ++c) {
    for (int k = 1; k < 64; ++k) {
      jpeg_scan_info& ac = scans[count++];
      ac = {};
      ac.comps_in_scan = 1;
      ac.component_index[0] = c;
      ac.Ss = ac.Se = k;
    }
  }
  return count;
}

// libjpeg leaves by longjmp on error: plain data only in this frame.
bool WriteJpegRows(const JpegPicture* picture, unsigned char** buffer, unsigned long* size) {
  // The script lives in this frame because cinfo.scan_info points into it until
  // jpeg_finish_compress.
  jpeg_scan_info script[kMaxScripted];
  jpeg_compress_struct cinfo;
  JpegErrors errors;
  cinfo.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = OnJpegError;
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, buffer, size);
  cinfo.image_width = static_cast<JDIMENSION>(picture->width);
  cinfo.image_height = static_cast<JDIMENSION>(picture->height);
  cinfo.input_components = picture->components;
  // Any count other than 1 or 3 is treated as CMYK.
  cinfo.in_color_space = picture->components == 1   ? JCS_GRAYSCALE
                         : picture->components == 3 ? JCS_RGB
                                                    : JCS_CMYK;
  // jpeg_set_defaults reads in_color_space, so it comes after it, and it overwrites the settings
  // below, so they come after it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 100, TRUE);
  // The defaults turn the Adobe marker on for CMYK; this may switch it off. The samples are
  // written as given either way, with no inversion.
  if (picture->components == 4) cinfo.write_Adobe_marker = picture->adobeMarker ? TRUE : FALSE;
  if (picture->progressive) jpeg_simple_progression(&cinfo);
  // A script set here replaces the one jpeg_simple_progression set above.
  if (picture->scanPerCoefficient) {
    cinfo.num_scans = ScanPerCoefficient(picture->components, script);
    cinfo.scan_info = script;
  }
  jpeg_start_compress(&cinfo, TRUE);
  // Bytes per row: samples must hold height x rowBytes bytes, row-major.
  const size_t rowBytes = static_cast<size_t>(picture->width) * picture->components;
  while (cinfo.next_scanline < cinfo.image_height) {
    auto* row = reinterpret_cast<JSAMPROW>(
        const_cast<char*>(picture->samples.data() + cinfo.next_scanline * rowBytes));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

// giflib output callback: UserData is the string passed to EGifOpen, and returning length reports
// every byte as written.
int AppendGif(GifFileType* gif, const GifByteType* data, int length) {
  static_cast<std::string*>(gif->UserData)
      ->append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
  return length;
}

}  // namespace

// The row pointers point into the picture's own strings; each row must already be as long as
// libpng expects for the width, depth and colour type, since nothing is padded.
std::string WritePng(const PngPicture& picture) {
  std::vector<png_bytep> rows;
  for (const std::string& row : picture.rows)
    rows.push_back(reinterpret_cast<png_bytep>(const_cast<char*>(row.data())));
  std::string out;
  if (!WritePngRows(&picture, rows.data(), &out))
    throw std::runtime_error("libpng could not write");
  return out;
}

std::string WriteJpeg(const JpegPicture& picture) {
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  bool ok = WriteJpegRows(&picture, &buffer, &size);
  // jpeg_mem_dest allocated the buffer with malloc, so the bytes are copied out and the buffer
  // freed before any throw.
  std::string out = ok ? std::string(reinterpret_cast<const char*>(buffer), size) : std::string();
  std::free(buffer);
  if (!ok) throw std::runtime_error("libjpeg could not write");
  return out;
}

std::string WriteGif(const GifPicture& picture) {
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, AppendGif, &error);
  if (!gif) throw std::runtime_error("giflib could not open");
  // Asks for the GIF89a header, which the graphics control extension written below needs.
  EGifSetGifVersion(gif, true);
  // Smallest power of two, at least 2, whose entries hold every given byte: 15 bytes (5 colours)
  // try 2 (6 bytes), 4 (12), then stop at 8 (24). The extra entries stay black.
  int count = 2;
  while (static_cast<size_t>(count) * 3 < picture.colors.size()) count *= 2;
  std::vector<GifColorType> colors(static_cast<size_t>(count), GifColorType{0, 0, 0});
  // Only whole triples are copied; one or two trailing bytes are ignored.
  for (size_t i = 0; i * 3 + 2 < picture.colors.size(); ++i)
    colors[i] =
        GifColorType{picture.colors[3 * i], picture.colors[3 * i + 1], picture.colors[3 * i + 2]};
  ColorMapObject* map = GifMakeMapObject(count, colors.data());
  // Colour resolution 8 and background index 0; the map goes here, as the global map, unless the
  // frame carries it.
  bool ok = EGifPutScreenDesc(gif, picture.screenWidth, picture.screenHeight, 8, 0,
                              picture.localColors ? nullptr : map) == GIF_OK;
  // The graphics control extension has to come before the image descriptor it applies to.
  if (ok && picture.transparent >= 0) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSAL_UNSPECIFIED;
    control.TransparentColor = picture.transparent;
    GifByteType extension[4];
    size_t length = EGifGCBToExtension(&control, extension);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) ==
         GIF_OK;
  }
  ok = ok && EGifPutImageDesc(gif, picture.left, picture.top, picture.width, picture.height,
                              picture.interlaced, picture.localColors ? map : nullptr) == GIF_OK;
  // giflib masks the line in place, so it gets a copy.
  std::vector<GifPixelType> line(static_cast<size_t>(picture.width));
  // Copies row y of indices into line, so indices must hold width x height entries.
  auto putRow = [&](int y) {
    for (int x = 0; x < picture.width; ++x)
      line[static_cast<size_t>(x)] =
          static_cast<GifPixelType>(picture.indices[static_cast<size_t>(y * picture.width + x)]);
    return EGifPutLine(gif, line.data(), picture.width) == GIF_OK;
  };
  if (picture.interlaced) {
    // Rows are written in the order of the four interlace passes: for height 9 that is 0, 8 | 4 |
    // 2, 6 | 1, 3, 5, 7.
    const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int y = start[pass]; ok && y < picture.height; y += step[pass]) ok = putRow(y);
  } else {
    for (int y = 0; ok && y < picture.height; ++y) ok = putRow(y);
  }
  // The file is closed even after a failed step, so the gif object is always released; both
  // results decide ok.
  ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
  GifFreeMapObject(map);
  if (!ok) throw std::runtime_error("giflib could not write");
  return out;
}

}  // namespace decode_fixtures

namespace decode_fixtures {

// headerSize 12 writes the core header with 16-bit width and height and 3-byte palette entries.
// Other sizes write the 40-byte fields (planes 1, image size 0, fixed resolution, colorsUsed,
// important 0), then four masks from size 56 on, then zeros up to headerSize: 124 gets 68 zero
// bytes after the masks. Each row, and then each AND-mask row, is padded to four bytes, so a
// 6-byte row gains 2 zeros.
std::string WriteBitmapInfo(const BitmapPicture& p) {
  Bytes b;
  if (p.headerSize == 12) {
    b.U32(12)
        .U16(static_cast<uint32_t>(p.width))
        .U16(static_cast<uint32_t>(p.height))
        .U16(1)
        .U16(p.bitsPerPixel);
  } else {
    b.U32(p.headerSize).U32(static_cast<uint32_t>(p.width)).U32(static_cast<uint32_t>(p.height));
    b.U16(1).U16(p.bitsPerPixel).U32(p.compression).U32(0).U32(2835).U32(2835);
    b.U32(p.colorsUsed).U32(0);
    if (p.headerSize >= 56) {
      for (size_t i = 0; i < 4; ++i) b.U32(i < p.masks.size() ? p.masks[i] : 0);
    }
    if (b.size() < p.headerSize) b.Zeros(p.headerSize - b.size());
  }
  if (p.headerSize == 40) {
    // With the 40-byte header the masks follow the header instead of sitting inside it.
    for (uint32_t mask : p.masks) b.U32(mask);
  }
  for (uint32_t color : p.palette) {
    // 0x00RRGGBB is written blue, green, red, plus a zero byte except in the core format.
    b.U8(color).U8(color >> 8).U8(color >> 16);
    if (p.headerSize != 12) b.U8(0);
  }
  for (const std::string& row : p.rows) {
    b.Raw(row).Zeros((4 - row.size() % 4) % 4);
  }
  for (const std::string& row : p.andMask) {
    b.Raw(row).Zeros((4 - row.size() % 4) % 4);
  }
  return b.str();
}

std::string WriteBmp(const BitmapPicture& picture) {
  std::string info = WriteBitmapInfo(picture);
  size_t pixelsAt = info.size();
  // The pixels start where the padded image rows begin: the size of info minus the rows' padded
  // lengths.
  for (const std::string& row : picture.rows) pixelsAt -= row.size() + (4 - row.size() % 4) % 4;
  Bytes b;
  // The 14-byte file header: signature, whole file size, a reserved zero, and the offset of the
  // pixels from the start of the file.
  b.Raw("BM")
      .U32(static_cast<uint32_t>(14 + info.size()))
      .U32(0)
      .U32(static_cast<uint32_t>(14 + pixelsAt));
  return b.Raw(info).str();
}

std::string WriteIcon(uint16_t type, const std::vector<IconImage>& images) {
  Bytes b;
  b.U16(0).U16(type).U16(static_cast<uint32_t>(images.size()));
  // The images follow the 6-byte header and the 16-byte directory entries: one image starts at 22.
  size_t offset = 6 + 16 * images.size();
  for (const IconImage& image : images) {
    // Colour count and reserved are zero, planes 1 and bit count 32 for every entry, whatever the
    // image holds.
    b.U8(image.directoryWidth).U8(image.directoryHeight).U8(0).U8(0).U16(1).U16(32);
    b.U32(static_cast<uint32_t>(image.data.size())).U32(static_cast<uint32_t>(offset));
    offset += image.data.size();
  }
  for (const IconImage& image : images) b.Raw(image.data);
  return b.str();
}

std::string WritePcx(const PcxPicture& p) {
  Bytes b;
  b.U8(0x0A).U8(5).U8(p.encoding).U8(p.bitsPerPixel);
  // The window corners are inclusive, hence width - 1 and height - 1; both resolutions are 72.
  b.U16(0).U16(0).U16(p.width - 1).U16(p.height - 1).U16(72).U16(72);
  std::vector<uint8_t> palette = p.headerPalette;
  // The 16-colour header palette always takes 48 bytes: shorter lists are zero-filled, longer ones
  // cut.
  palette.resize(48, 0);
  for (uint8_t v : palette) b.U8(v);
  // Reserved byte, planes, bytes per line, palette info 1, screen size 0 x 0 and 54 zero bytes of
  // filler end the header at 128 bytes.
  b.U8(0).U8(p.planes).U16(p.bytesPerLine).U16(1).U16(0).U16(0).Zeros(54);
  // The scan lines are written as given, already run-length coded by the caller.
  b.Raw(p.coded);
  if (!p.endPalette.empty()) {
    // The end palette goes after a 0x0C byte; its length is not checked.
    b.U8(0x0C);
    for (uint8_t v : p.endPalette) b.U8(v);
  }
  return b.str();
}

}  // namespace decode_fixtures
