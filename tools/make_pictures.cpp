// Draws the program's pictures and writes them into a folder (normally app/assets/):
//
//   colour_bars.jpg               placeholder of the preview picture, 1027 x 768 JPEG
//   program_icon.ico              program icon: 48/32/16, each in 32-bit with alpha and in 256 colours
//   about_logo.png                48 x 48 RGBA logo of the about window
//   hicolor/NxN/apps/zeziziv.png  desktop icons, N = 16, 32, 48
//   skin/                         the main window's skin (skin_pictures.cpp):
//     caption_shade.png           182 x 63 palette PNG: black shade under the preview caption
//     search_normal.png           32 x 32 grey + alpha: light grey magnifying glass
//     search_hover.png            32 x 32 grey + alpha: the glass a little darker, with a faint halo
//     play_normal.png             32 x 32 palette PNG: white triangle pointing right
//     menu_normal.png             32 x 32 palette PNG: three white squares, one above the other
//     prev_page_normal.png        64 x 27 RGBA: translucent dark face with the text 上一页
//     next_page_normal.png        64 x 27 RGBA: the same face with 下一页
//     exit_normal.png             64 x 27 RGBA: the same face with 退出
//     *_hover.png                 each face darkened, for the mouse over the button
//
// The skin's texts need the font WenQuanYi Micro Hei (package fonts-wqy-microhei).
//
// The build embeds the committed files and never runs this program. To redraw them:
//
//   cmake -S . -B build -G Ninja && cmake --build build --target make_pictures
//   build/tools/make_pictures app/assets
//
// The output is byte-for-byte the same on every run, so a redraw without a change of
// this file leaves git clean.
//
// Sections:
//   Colour bars
//   The icon picture
//   256 colours
//   Icon file
//   Writing every picture

#include "tools/skin_pictures.h"

#include <cairo.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>  // before jpeglib.h, which uses FILE and size_t without including them
#include <jpeglib.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Rgb {
  uint8_t r, g, b;
};

// ---- Colour bars ----------------------------------------------------------------------------

constexpr int kBarsWidth = 1027;
constexpr int kBarsHeight = 768;
constexpr std::array<Rgb, 7> kBarColours = {{
    {255, 255, 255},  // white
    {255, 255, 0},    // yellow
    {0, 255, 255},    // cyan
    {0, 255, 0},      // green
    {255, 0, 255},    // magenta
    {255, 0, 0},      // red
    {0, 0, 255},      // blue
}};

// 1027 pixels do not split into seven equal bars. Every edge sits at the pixel nearest
// to its exact position i * 1027 / 7, so the bars are 147, 146, 147, 147, 147, 146, 147
// pixels wide: none differs from another by more than one pixel, and the two narrow ones
// are spread out instead of piled up at one end.
int BarEdge(int i) { return (i * kBarsWidth + 7 / 2) / 7; }

std::vector<uint8_t> DrawColourBars() {
  std::vector<uint8_t> rgb(size_t{kBarsWidth} * kBarsHeight * 3);
  for (int bar = 0; bar < 7; ++bar) {
    for (int x = BarEdge(bar); x < BarEdge(bar + 1); ++x) {
      for (int y = 0; y < kBarsHeight; ++y) {
        uint8_t* p = &rgb[(size_t{static_cast<size_t>(y)} * kBarsWidth + x) * 3];
        p[0] = kBarColours[bar].r;
        p[1] = kBarColours[bar].g;
        p[2] = kBarColours[bar].b;
      }
    }
  }
  return rgb;
}

struct JpegErrorTrap {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void OnJpegError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegErrorTrap*>(info->err)->jump, 1);
}

// libjpeg reports errors by longjmp, so no C++ object lives in this frame across it.
bool WriteJpegFile(const char* path, const uint8_t* rgb, int width, int height) {
  std::FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  jpeg_compress_struct info;
  JpegErrorTrap trap;
  info.err = jpeg_std_error(&trap.manager);
  trap.manager.error_exit = OnJpegError;
  if (setjmp(trap.jump)) {
    jpeg_destroy_compress(&info);
    std::fclose(file);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 92, TRUE);
  // Full-resolution colour: with the default halved chroma the bar edges bleed.
  for (int c = 0; c < info.num_components; ++c) {
    info.comp_info[c].h_samp_factor = 1;
    info.comp_info[c].v_samp_factor = 1;
  }
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb + size_t{info.next_scanline} * width * 3);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return std::fclose(file) == 0;
}

// ---- The icon picture -----------------------------------------------------------------------
// A blue rounded square holding a white magnifying glass.

// Straight (not premultiplied) RGBA, row by row from the top.
struct RgbaImage {
  int size = 0;
  std::vector<uint8_t> rgba;
  const uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * size + x) * 4]; }
};

void RoundedRectangle(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// Where the glass lies, in pixels of one size.
struct GlassLayout {
  int size;
  double centre;  // of the ring, on both axes
  double radius;  // of the ring's middle line
  double ringWidth;
  double handleWidth;
  double handleEnd;  // on both axes
};

// Drawn anew at every size, not scaled down from the largest one, so that the small ones
// stay crisp: at 16 pixels the ring sits on whole pixels and its strokes are heavier than
// plain scaling would give, or the glass would thin into grey.
constexpr std::array<GlassLayout, 3> kGlassLayouts = {{
    {48, 20.5, 9.5, 4.0, 6.0, 35.5},
    {32, 13.5, 6.5, 3.0, 4.5, 23.5},
    {16, 7.0, 3.5, 2.0, 2.5, 12.25},
}};

RgbaImage DrawIcon(int size) {
  const GlassLayout& glass = *std::find_if(kGlassLayouts.begin(), kGlassLayouts.end(),
                                           [&](const GlassLayout& l) { return l.size == size; });
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);

  // The square: a margin of one pixel per 16 and corners of about a fifth of its side.
  const double margin = std::floor(size / 16.0);
  const double side = size - 2 * margin;
  RoundedRectangle(cr, margin, margin, side, side, side * 0.2);
  cairo_pattern_t* blue = cairo_pattern_create_linear(0, margin, 0, margin + side);
  cairo_pattern_add_color_stop_rgb(blue, 0, 0x3d / 255.0, 0x8e / 255.0, 0xf0 / 255.0);
  cairo_pattern_add_color_stop_rgb(blue, 1, 0x14 / 255.0, 0x55 / 255.0, 0xc4 / 255.0);
  cairo_set_source(cr, blue);
  cairo_fill(cr);
  cairo_pattern_destroy(blue);

  // The glass: a ring up and to the left, the handle down to the lower right corner.
  const double c = glass.centre;
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, glass.ringWidth);
  cairo_arc(cr, c, c, glass.radius, 0, 2 * M_PI);
  cairo_stroke(cr);

  // A faint tint inside the ring reads as glass.
  cairo_set_source_rgba(cr, 1, 1, 1, 0.18);
  cairo_arc(cr, c, c, glass.radius - glass.ringWidth / 2, 0, 2 * M_PI);
  cairo_fill(cr);

  // The handle starts just inside the ring's outer edge so the two join without a seam.
  const double diagonal = std::sqrt(0.5);
  const double handleStart = (glass.radius + glass.ringWidth / 2 - 0.5) * diagonal;
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, glass.handleWidth);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, c + handleStart, c + handleStart);
  cairo_line_to(cr, glass.handleEnd, glass.handleEnd);
  cairo_stroke(cr);

  cairo_destroy(cr);
  cairo_surface_flush(surface);

  // cairo keeps premultiplied native-endian ARGB words; the files want straight RGBA.
  RgbaImage image;
  image.size = size;
  image.rgba.resize(size_t(size) * size * 4);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < size; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
    for (int x = 0; x < size; ++x) {
      const uint32_t argb = row[x];
      const uint32_t a = argb >> 24;
      uint8_t* out = &image.rgba[(size_t(y) * size + x) * 4];
      for (int c = 0; c < 3; ++c) {
        const uint32_t premultiplied = (argb >> (16 - 8 * c)) & 0xff;
        out[c] =
            a ? static_cast<uint8_t>(std::min<uint32_t>(255, (premultiplied * 255 + a / 2) / a))
              : 0;
      }
      out[3] = static_cast<uint8_t>(a);
    }
  }
  cairo_surface_destroy(surface);
  return image;
}

bool WritePngFile(const fs::path& path, const RgbaImage& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.size);
  png.height = static_cast<png_uint_32>(image.size);
  png.format = PNG_FORMAT_RGBA;
  const bool ok = png_image_write_to_file(&png, path.c_str(), 0, image.rgba.data(), 0, nullptr);
  png_image_free(&png);
  return ok;
}

// ---- 256 colours ----------------------------------------------------------------------------
// Median cut over the opaque pixels. Palette entry 0 is black and stays
// reserved for the transparent pixels, whose colour must be 0 under the AND mask.

struct Box {
  std::vector<Rgb> colours;
  int Channel(const Rgb& c, int k) const { return k == 0 ? c.r : k == 1 ? c.g : c.b; }
  // Widest channel and its range.
  std::pair<int, int> Widest() const {
    int best = 0, range = -1;
    for (int k = 0; k < 3; ++k) {
      int lo = 255, hi = 0;
      for (const Rgb& c : colours) {
        lo = std::min(lo, Channel(c, k));
        hi = std::max(hi, Channel(c, k));
      }
      if (hi - lo > range) best = k, range = hi - lo;
    }
    return {best, range};
  }
  Rgb Mean() const {
    uint64_t sum[3] = {0, 0, 0};
    for (const Rgb& c : colours) sum[0] += c.r, sum[1] += c.g, sum[2] += c.b;
    const uint64_t n = colours.size();
    return {uint8_t((sum[0] + n / 2) / n), uint8_t((sum[1] + n / 2) / n),
            uint8_t((sum[2] + n / 2) / n)};
  }
};

std::vector<Rgb> MedianCut(std::vector<Rgb> pixels, size_t maxColours) {
  std::vector<Box> boxes;
  if (pixels.empty()) return {};
  boxes.push_back({std::move(pixels)});
  while (boxes.size() < maxColours) {
    // Split the box with the most pixels times colour spread; stop when all are flat.
    size_t pick = boxes.size();
    uint64_t pickScore = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
      const uint64_t score = uint64_t(boxes[i].Widest().second) * boxes[i].colours.size();
      if (score > pickScore) pick = i, pickScore = score;
    }
    if (pick == boxes.size()) break;
    Box& box = boxes[pick];
    const int k = box.Widest().first;
    std::sort(box.colours.begin(), box.colours.end(),
              [&](const Rgb& a, const Rgb& b) { return box.Channel(a, k) < box.Channel(b, k); });
    // Cut at the median, moved off a run of equal values so both halves stay distinct.
    size_t cut = box.colours.size() / 2;
    const int value = box.Channel(box.colours[cut], k);
    while (cut > 0 && box.Channel(box.colours[cut - 1], k) == value) --cut;
    if (cut == 0) {
      cut = box.colours.size() / 2;
      while (cut < box.colours.size() && box.Channel(box.colours[cut], k) == value) ++cut;
    }
    Box upper{{box.colours.begin() + cut, box.colours.end()}};
    box.colours.resize(cut);
    boxes.push_back(std::move(upper));
  }
  std::vector<Rgb> palette;
  for (const Box& box : boxes) palette.push_back(box.Mean());
  return palette;
}

constexpr int kOpaqueAlpha = 128;  // 1-bit transparency: at least half covered is shown

struct PalettedImage {
  std::vector<Rgb> palette;      // 256 entries
  std::vector<uint8_t> indices;  // size * size, top row first
};

PalettedImage Quantise(const RgbaImage& image) {
  std::vector<Rgb> opaque;
  for (int y = 0; y < image.size; ++y)
    for (int x = 0; x < image.size; ++x)
      if (const uint8_t* p = image.At(x, y); p[3] >= kOpaqueAlpha)
        opaque.push_back({p[0], p[1], p[2]});
  std::vector<Rgb> colours = MedianCut(std::move(opaque), 255);

  PalettedImage out;
  out.palette.assign(256, Rgb{0, 0, 0});
  std::copy(colours.begin(), colours.end(), out.palette.begin() + 1);
  out.indices.assign(size_t(image.size) * image.size, 0);
  for (int y = 0; y < image.size; ++y) {
    for (int x = 0; x < image.size; ++x) {
      const uint8_t* p = image.At(x, y);
      if (p[3] < kOpaqueAlpha) continue;
      int best = 1, bestDistance = INT32_MAX;
      for (size_t i = 0; i < colours.size(); ++i) {
        const int dr = p[0] - colours[i].r, dg = p[1] - colours[i].g, db = p[2] - colours[i].b;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) best = int(i) + 1, bestDistance = distance;
      }
      out.indices[size_t(y) * image.size + x] = static_cast<uint8_t>(best);
    }
  }
  return out;
}

// ---- Icon file ------------------------------------------------------------------------------
// A directory of entries, each a bottom-up BMP (header with doubled height,
// colour data, then the 1-bit AND mask with rows padded to four bytes).

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xffff);
  Put16(out, v >> 16);
}

std::vector<uint8_t> AndMask(const RgbaImage& image) {
  const size_t rowBytes = ((size_t(image.size) + 31) / 32) * 4;
  std::vector<uint8_t> mask(rowBytes * image.size, 0);
  for (int y = 0; y < image.size; ++y) {
    uint8_t* row = &mask[size_t(image.size - 1 - y) * rowBytes];
    for (int x = 0; x < image.size; ++x)
      if (image.At(x, y)[3] < kOpaqueAlpha) row[x / 8] |= uint8_t(0x80 >> (x % 8));
  }
  return mask;
}

std::vector<uint8_t> BitmapHeader(int size, int bitCount, uint32_t imageBytes,
                                  uint32_t coloursUsed) {
  std::vector<uint8_t> out;
  Put32(out, 40);
  Put32(out, uint32_t(size));
  Put32(out, uint32_t(size) * 2);  // colour rows plus mask rows
  Put16(out, 1);
  Put16(out, uint32_t(bitCount));
  Put32(out, 0);  // uncompressed
  Put32(out, imageBytes);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, coloursUsed);
  Put32(out, 0);
  return out;
}

std::vector<uint8_t> TrueColourEntry(const RgbaImage& image) {
  const std::vector<uint8_t> mask = AndMask(image);
  std::vector<uint8_t> pixels;
  for (int y = image.size - 1; y >= 0; --y) {
    for (int x = 0; x < image.size; ++x) {
      const uint8_t* p = image.At(x, y);
      pixels.insert(pixels.end(), {p[2], p[1], p[0], p[3]});
    }
  }
  std::vector<uint8_t> out = BitmapHeader(image.size, 32, uint32_t(pixels.size() + mask.size()), 0);
  out.insert(out.end(), pixels.begin(), pixels.end());
  out.insert(out.end(), mask.begin(), mask.end());
  return out;
}

std::vector<uint8_t> PalettedEntry(const RgbaImage& image) {
  const PalettedImage paletted = Quantise(image);
  const std::vector<uint8_t> mask = AndMask(image);
  const size_t rowBytes = (size_t(image.size) + 3) / 4 * 4;
  std::vector<uint8_t> pixels(rowBytes * image.size, 0);
  for (int y = 0; y < image.size; ++y)
    std::copy_n(&paletted.indices[size_t(y) * image.size], image.size,
                &pixels[size_t(image.size - 1 - y) * rowBytes]);
  std::vector<uint8_t> out =
      BitmapHeader(image.size, 8, uint32_t(pixels.size() + mask.size()), 256);
  for (const Rgb& c : paletted.palette) out.insert(out.end(), {c.b, c.g, c.r, 0});
  out.insert(out.end(), pixels.begin(), pixels.end());
  out.insert(out.end(), mask.begin(), mask.end());
  return out;
}

struct IconEntry {
  int size;
  int bitCount;
  std::vector<uint8_t> bitmap;
};

std::vector<uint8_t> IconFile(const std::vector<IconEntry>& entries) {
  std::vector<uint8_t> out;
  Put16(out, 0);  // reserved
  Put16(out, 1);  // icon, not cursor
  Put16(out, uint32_t(entries.size()));
  uint32_t offset = 6 + 16 * uint32_t(entries.size());
  for (const IconEntry& e : entries) {
    out.push_back(uint8_t(e.size));  // 48, 32 and 16 fit; 0 would mean 256
    out.push_back(uint8_t(e.size));
    out.push_back(0);  // colour count: 0 for 256 colours and more
    out.push_back(0);
    Put16(out, 1);  // planes
    Put16(out, uint32_t(e.bitCount));
    Put32(out, uint32_t(e.bitmap.size()));
    Put32(out, offset);
    offset += uint32_t(e.bitmap.size());
  }
  for (const IconEntry& e : entries) out.insert(out.end(), e.bitmap.begin(), e.bitmap.end());
  return out;
}

bool WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(file.flush());
}

}  // namespace

// ---- Writing every picture ------------------------------------------------------------------

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder, normally app/assets>\n", argv[0]);
    return 2;
  }
  const fs::path dir = argv[1];
  bool ok = true;
  auto report = [&](const fs::path& path, bool written) {
    if (!written) std::fprintf(stderr, "make_pictures: cannot write %s\n", path.c_str());
    ok = ok && written;
  };

  const std::vector<uint8_t> bars = DrawColourBars();
  const fs::path barsPath = dir / "colour_bars.jpg";
  report(barsPath, WriteJpegFile(barsPath.c_str(), bars.data(), kBarsWidth, kBarsHeight));

  const std::array<int, 3> sizes = {48, 32, 16};
  std::vector<RgbaImage> icons;
  for (int size : sizes) icons.push_back(DrawIcon(size));

  // 32-bit entries first: readers that take the first entry get the best picture.
  std::vector<IconEntry> entries;
  for (const RgbaImage& icon : icons) entries.push_back({icon.size, 32, TrueColourEntry(icon)});
  for (const RgbaImage& icon : icons) entries.push_back({icon.size, 8, PalettedEntry(icon)});
  report(dir / "program_icon.ico", WriteBytes(dir / "program_icon.ico", IconFile(entries)));

  report(dir / "about_logo.png", WritePngFile(dir / "about_logo.png", icons[0]));
  for (const RgbaImage& icon : icons) {
    const std::string name = std::to_string(icon.size) + "x" + std::to_string(icon.size);
    const fs::path folder = dir / "hicolor" / name / "apps";
    std::error_code error;
    fs::create_directories(folder, error);
    report(folder / "zeziziv.png", WritePngFile(folder / "zeziziv.png", icon));
  }
  ok = WriteSkinPictures(dir / "skin") && ok;
  return ok ? 0 : 1;
}
