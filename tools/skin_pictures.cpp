// The skin of the main window: the shade under the preview caption, the search, play and menu
// glyphs, and the faces of the page and exit buttons. Every picture is drawn from numbers
// fixed here, so a redraw gives the same bytes.
//
// Sections:
//   Pictures and PNG files   straight RGBA in memory; one writer for palette, grey and RGBA
//   Coverage                 cairo and pango drawing into 8-bit coverage masks
//   Caption shade            black, opacity rising row by row
//   Magnifying glass         the search button, plain and with its halo
//   Play and menu            a triangle and three squares, both half see-through
//   Button faces             translucent dark grey with softened corners and a text
//   WriteSkinPictures        the eleven files

#include "tools/skin_pictures.h"

#include <cairo.h>
#include <pango/pangocairo.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

// fontconfig (under pango) keeps its match caches for the life of the process and links
// them by offsets, so the leak checker of a sanitizer build takes them for leaks.
#if defined(__SANITIZE_ADDRESS__)
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
#endif

namespace {

namespace fs = std::filesystem;

// ---- Pictures and PNG files -----------------------------------------------------------------

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  auto Key() const { return std::tuple(a, r, g, b); }
  bool operator<(const Rgba& other) const { return Key() < other.Key(); }
};

// Straight (not premultiplied) colours, top row first.
struct Picture {
  int width = 0, height = 0;
  std::vector<Rgba> pixels;

  Picture(int w, int h, Rgba fill) : width(w), height(h), pixels(size_t(w) * h, fill) {}
  Rgba& At(int x, int y) { return pixels[size_t(y) * width + x]; }
  const Rgba& At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

enum class PngKind { PaletteWithTransparency, GreyWithAlpha, Rgba };

struct PngLayout {
  int width, height, colourType;
  const png_color* palette;  // palette files only
  int paletteSize;
  const png_byte* alphas;  // tRNS: the alpha of the first alphaCount palette entries
  int alphaCount;
};

void OnPngError(png_structp png, png_const_charp message) {
  std::fprintf(stderr, "make_pictures: libpng: %s\n", message);
  png_longjmp(png, 1);
}

// libpng leaves by longjmp on an error, so this frame holds plain data only. Always 8 bits
// a channel: libpng would keep a small palette at 1, 2 or 4 bits only if asked to.
bool WritePngRows(std::FILE* file, const PngLayout* layout, png_bytep* rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, png_uint_32(layout->width), png_uint_32(layout->height), 8,
               layout->colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (layout->colourType == PNG_COLOR_TYPE_PALETTE) {
    png_set_PLTE(png, info, layout->palette, layout->paletteSize);
    png_set_tRNS(png, info, layout->alphas, layout->alphaCount, nullptr);
  }
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The palette holds each colour of the picture once, ordered by alpha, so the opaque
// entries (none in this skin) would come last and the tRNS chunk could stop before them.
bool WritePng(const fs::path& path, const Picture& picture, PngKind kind) {
  std::vector<png_color> palette;
  std::vector<png_byte> alphas;
  std::vector<uint8_t> bytes;
  int colourType = PNG_COLOR_TYPE_RGBA;
  switch (kind) {
    case PngKind::PaletteWithTransparency: {
      colourType = PNG_COLOR_TYPE_PALETTE;
      std::map<Rgba, uint8_t> index;
      for (const Rgba& p : picture.pixels) index.emplace(p, 0);
      if (index.size() > 256) {
        std::fprintf(stderr, "make_pictures: %s has %zu colours, more than a palette holds\n",
                     path.c_str(), index.size());
        return false;
      }
      for (auto& [colour, entry] : index) {
        entry = uint8_t(palette.size());
        palette.push_back({colour.r, colour.g, colour.b});
        if (colour.a < 255) alphas.push_back(colour.a);
      }
      for (const Rgba& p : picture.pixels) bytes.push_back(index[p]);
      break;
    }
    case PngKind::GreyWithAlpha:
      colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
      for (const Rgba& p : picture.pixels) {
        if (p.r != p.g || p.g != p.b) {
          std::fprintf(stderr, "make_pictures: %s is not grey\n", path.c_str());
          return false;
        }
        bytes.insert(bytes.end(), {p.r, p.a});
      }
      break;
    case PngKind::Rgba:
      for (const Rgba& p : picture.pixels) bytes.insert(bytes.end(), {p.r, p.g, p.b, p.a});
      break;
  }
  const size_t rowBytes = bytes.size() / size_t(picture.height);
  std::vector<png_bytep> rows;
  for (int y = 0; y < picture.height; ++y) rows.push_back(bytes.data() + rowBytes * size_t(y));

  const PngLayout layout{picture.width,       picture.height, colourType,        palette.data(),
                         int(palette.size()), alphas.data(),  int(alphas.size())};
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = WritePngRows(file, &layout, rows.data());
  return std::fclose(file) == 0 && written;
}

// ---- Coverage -------------------------------------------------------------------------------

// How much of each pixel a drawing covers, 0 to 255, top row first.
struct Coverage {
  int width = 0, height = 0;
  std::vector<uint8_t> values;
  uint8_t At(int x, int y) const { return values[size_t(y) * width + x]; }
};

// Runs `draw` on an 8-bit alpha surface painted with an opaque source; cairo's coordinates
// put pixel (x, y) between x and x + 1, y and y + 1.
template <typename Draw>
Coverage DrawCoverage(int width, int height, Draw draw) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgba(cr, 1, 1, 1, 1);
  draw(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  Coverage coverage{width, height, std::vector<uint8_t>(size_t(width) * height)};
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y)
    std::copy_n(data + size_t(y) * stride, width, coverage.values.begin() + ptrdiff_t(y) * width);
  cairo_surface_destroy(surface);
  return coverage;
}

// One pass of a 3 x 3 box blur; pixels beyond the edge count as uncovered.
Coverage Blur(const Coverage& in) {
  Coverage out = in;
  for (int y = 0; y < in.height; ++y) {
    for (int x = 0; x < in.width; ++x) {
      int sum = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (x + dx >= 0 && x + dx < in.width && y + dy >= 0 && y + dy < in.height)
            sum += in.At(x + dx, y + dy);
      out.values[size_t(y) * in.width + x] = uint8_t((sum + 4) / 9);
    }
  }
  return out;
}

// value * numerator / 255, rounded.
uint8_t Scale255(int value, int numerator) { return uint8_t((value * numerator + 127) / 255); }

// ---- Caption shade --------------------------------------------------------------------------
// Black, the same in every column, opening clear at the top and darkening
// fastest in the upper half so the white title near the bottom always has a dark ground.

constexpr int kShadeWidth = 182;
constexpr std::array<uint8_t, 63> kShadeAlpha = {
    0,   3,   6,   10,  14,  18,  22,  28,  33,  38,  44,  50,  56,  62,  68,  74,
    81,  87,  94,  99,  106, 112, 118, 123, 130, 134, 140, 145, 150, 154, 158, 162,
    165, 168, 170, 173, 175, 178, 180, 182, 183, 186, 186, 188, 190, 190, 192, 193,
    194, 195, 196, 197, 198, 198, 198, 199, 200, 201, 201, 202, 202, 202, 203,
};

Picture DrawCaptionShade() {
  Picture shade(kShadeWidth, int(kShadeAlpha.size()), {});
  for (int y = 0; y < shade.height; ++y)
    for (int x = 0; x < shade.width; ++x) shade.At(x, y) = {0, 0, 0, kShadeAlpha[size_t(y)]};
  return shade;
}

// ---- Magnifying glass -----------------------------------------------------------------------
// 32 x 32: a ring of 20 pixels outer diameter in the upper left and a
// thicker handle on the diagonal to the lower right corner.

constexpr int kGlyphSide = 32;
constexpr double kRingCentre = 12;
constexpr double kRingRadius = 8.5;  // middle of the stroke: 10 outside, 7 inside
constexpr double kRingWidth = 3;
constexpr double kHandleWidth = 4.5;
constexpr double kHandleEnd = 28.5;  // with the round cap the handle reaches column 30
constexpr uint8_t kGlassGrey = 236;
constexpr uint8_t kGlassHoverGrey = 232;
constexpr int kHaloAlpha =
    24;  // before the blur: about 20 next to the glass, fading over four pixels
constexpr double kHaloReach = 2;  // the halo's full strength ends this far out, then fades

// `grow` widens every stroke on both sides, for the halo.
Coverage DrawGlass(double grow) {
  return DrawCoverage(kGlyphSide, kGlyphSide, [&](cairo_t* cr) {
    cairo_set_line_width(cr, kRingWidth + 2 * grow);
    cairo_arc(cr, kRingCentre, kRingCentre, kRingRadius, 0, 2 * M_PI);
    cairo_stroke(cr);
    // The handle starts inside the ring's stroke, so the two meet without a seam.
    const double start = kRingCentre + kRingRadius * std::sqrt(0.5);
    cairo_set_line_width(cr, kHandleWidth + 2 * grow);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, start, start);
    cairo_line_to(cr, kHandleEnd, kHandleEnd);
    cairo_stroke(cr);
  });
}

Picture GreyPicture(const Coverage& alpha, uint8_t grey) {
  Picture picture(alpha.width, alpha.height, {});
  for (int y = 0; y < alpha.height; ++y)
    for (int x = 0; x < alpha.width; ++x)
      if (const uint8_t a = alpha.At(x, y)) picture.At(x, y) = {grey, grey, grey, a};
  return picture;
}

Picture DrawSearchNormal() { return GreyPicture(DrawGlass(0), kGlassGrey); }

// The glass over a faint copy of itself, grown and blurred. Both are the same grey, so the
// picture stays one grey and only the alpha says where the halo is.
Picture DrawSearchHover() {
  const Coverage glass = DrawGlass(0);
  const Coverage halo = Blur(Blur(DrawGlass(kHaloReach)));
  Coverage alpha = glass;
  for (size_t i = 0; i < alpha.values.size(); ++i) {
    const int g = glass.values[i], h = Scale255(halo.values[i], kHaloAlpha);
    alpha.values[i] = uint8_t(g + (h * (255 - g) + 127) / 255);
  }
  return GreyPicture(alpha, kGlassHoverGrey);
}

// ---- Play and menu --------------------------------------------------------------------------
// 32 x 32, white and half see-through so the preview shows through them.

constexpr int kTriangleAlpha = 191;
constexpr int kSquareAlpha = 128;
constexpr Rgba kClear = {255, 255, 255, 0};  // white, so a scaled edge never darkens

// Left edge on the boundary between columns 10 and 11, tip in column 22, rows 7 to 25.
Picture DrawPlay() {
  const Coverage triangle = DrawCoverage(kGlyphSide, kGlyphSide, [](cairo_t* cr) {
    cairo_move_to(cr, 11, 7);
    cairo_line_to(cr, 23, 16.5);
    cairo_line_to(cr, 11, 26);
    cairo_close_path(cr);
    cairo_fill(cr);
  });
  Picture play(kGlyphSide, kGlyphSide, kClear);
  for (int y = 0; y < kGlyphSide; ++y)
    for (int x = 0; x < kGlyphSide; ++x)
      if (const uint8_t c = triangle.At(x, y))
        play.At(x, y) = {255, 255, 255, Scale255(c, kTriangleAlpha)};
  return play;
}

constexpr int kSquareLeft = 13, kSquareSide = 6;
constexpr std::array<int, 3> kSquareTops = {5, 13, 21};

Picture DrawMenu() {
  Picture menu(kGlyphSide, kGlyphSide, kClear);
  for (int top : kSquareTops)
    for (int y = top; y < top + kSquareSide; ++y)
      for (int x = kSquareLeft; x < kSquareLeft + kSquareSide; ++x)
        menu.At(x, y) = {255, 255, 255, kSquareAlpha};
  return menu;
}

// ---- Button faces ---------------------------------------------------------------------------
// 64 x 27. The buttons are 60 x 28, so the texts are centred on the 60
// columns that show, and the face's right edge is cut off.

constexpr int kFaceWidth = 64, kFaceHeight = 27;
constexpr Rgba kFace = {86, 87, 89, 150};
// Alphas of the first three and the last three pixels of the top and bottom rows.
constexpr std::array<uint8_t, 3> kLeftCorner = {60, 90, 120};
constexpr std::array<uint8_t, 3> kRightCorner = {120, 90, 0};

// The hover face is the normal one darkened. 0.913 rather than a rounder factor gives the
// face exactly RGB(79, 79, 81) and the text RGB(176, 176, 177).
constexpr double kHoverDarkening = 0.913;

constexpr const char* kFaceFont = "WenQuanYi Micro Hei";
constexpr int kFaceFontPixels = 13;  // ink of 12 or 13 rows for these glyphs

struct TextBox {
  int left, top, right, bottom;  // inclusive
};

struct Face {
  const char* file;
  const char* hoverFile;
  const char* text;
  TextBox box;  // where the ink may lie; it is centred across and sits on the bottom row
};

constexpr std::array<Face, 3> kFaces = {{
    {"prev_page_normal.png", "prev_page_hover.png", "上一页", {10, 7, 49, 19}},
    {"next_page_normal.png", "next_page_hover.png", "下一页", {10, 8, 49, 19}},
    {"exit_normal.png", "exit_hover.png", "退出", {18, 7, 43, 19}},
}};

// Coverage maps onto tones rather than onto a blend with the face: from the faintest
// fringe kept (grey 148 at alpha 157) up to the lightest edge (228 at 249), back down to
// the body colour (193 at 203), which every pixel at least half covered gets. The unhinted
// strokes of 12-pixel glyphs are little more than a pixel wide, and a plain blend would
// leave them a dim blur on the translucent face. Fainter fringes stay face, or every
// glyph would grow a grey halo of its own.
struct TextTone {
  int coverage, grey, alpha;
};
constexpr std::array<TextTone, 3> kTextTones = {{{24, 148, 157}, {80, 228, 249}, {128, 193, 203}}};
constexpr int kMinTextCoverage = kTextTones.front().coverage;

Rgba TextPixel(int coverage) {
  int grey = kTextTones.back().grey, alpha = kTextTones.back().alpha;
  for (size_t i = 1; i < kTextTones.size(); ++i) {
    const TextTone& low = kTextTones[i - 1];
    const TextTone& high = kTextTones[i];
    if (coverage >= high.coverage) continue;
    const int span = high.coverage - low.coverage, into = coverage - low.coverage;
    grey = low.grey + ((high.grey - low.grey) * into + span / 2) / span;
    alpha = low.alpha + ((high.alpha - low.alpha) * into + span / 2) / span;
    break;
  }
  return {uint8_t(grey), uint8_t(grey), uint8_t(grey + 1), uint8_t(alpha)};
}

// True when pango fell back to no other font for any part of the text.
bool EveryRunIn(PangoLayout* layout, std::string_view family) {
  bool same = true;
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  do {
    PangoLayoutRun* run = pango_layout_iter_get_run(iter);
    if (!run) continue;
    PangoFontDescription* used = pango_font_describe(run->item->analysis.font);
    same = same && std::string_view(pango_font_description_get_family(used)) == family;
    pango_font_description_free(used);
  } while (pango_layout_iter_next_run(iter));
  pango_layout_iter_free(iter);
  return same;
}

// The text's outline filled, its origin `eighthsX` and `eighthsY` eighths of a pixel past
// whole pixels.
Coverage FillText(PangoLayout* layout, int eighthsX, int eighthsY) {
  return DrawCoverage(kFaceWidth * 2, kFaceHeight * 2, [&](cairo_t* cr) {
    cairo_move_to(cr, kFaceWidth / 2 + eighthsX / 8.0, kFaceHeight / 2 + eighthsY / 8.0);
    pango_cairo_layout_path(cr, layout);
    cairo_fill(cr);
  });
}

// The text in kFaceFont in grey levels; nullopt when the font is missing, since another
// font would change every face. The outline is filled unhinted, the same on any desktop,
// so it is placed at the fraction of a pixel that lands its strokes most squarely on whole
// pixels (the largest sum of squared coverage).
std::optional<Coverage> DrawText(const char* text) {
  PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
  // Whole-pixel advances whatever the desktop asks for, so every machine spaces alike.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, kFaceFont);
  pango_font_description_set_absolute_size(description, kFaceFontPixels * PANGO_SCALE);
  PangoLayout* layout = pango_layout_new(context);
  pango_layout_set_font_description(layout, description);
  pango_layout_set_text(layout, text, -1);

  std::optional<Coverage> best;
  if (pango_layout_get_unknown_glyphs_count(layout) == 0 && EveryRunIn(layout, kFaceFont)) {
    int64_t bestScore = -1;
    for (int eighthsY = 0; eighthsY < 8; ++eighthsY) {
      for (int eighthsX = 0; eighthsX < 8; ++eighthsX) {
        Coverage coverage = FillText(layout, eighthsX, eighthsY);
        int64_t score = 0;
        for (uint8_t c : coverage.values) score += int64_t(c) * c;
        if (score > bestScore) bestScore = score, best = std::move(coverage);
      }
    }
  }
  g_object_unref(layout);
  pango_font_description_free(description);
  g_object_unref(context);
  return best;
}

std::optional<Picture> DrawFace(const Face& face) {
  Picture picture(kFaceWidth, kFaceHeight, kFace);
  for (int y : {0, kFaceHeight - 1}) {
    for (int i = 0; i < 3; ++i) {
      picture.At(i, y).a = kLeftCorner[size_t(i)];
      picture.At(kFaceWidth - 3 + i, y).a = kRightCorner[size_t(i)];
    }
  }

  const std::optional<Coverage> text = DrawText(face.text);
  if (!text) {
    std::fprintf(stderr, "make_pictures: the font \"%s\" is missing or lacks a glyph of %s\n",
                 kFaceFont, face.text);
    return std::nullopt;
  }
  int left = text->width, right = -1, top = text->height, bottom = -1;
  for (int y = 0; y < text->height; ++y) {
    for (int x = 0; x < text->width; ++x) {
      if (text->At(x, y) < kMinTextCoverage) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  // Whole-pixel moves keep the hinted strokes on the pixel grid.
  const TextBox& box = face.box;
  const int dx = box.left + ((box.right - box.left) - (right - left)) / 2 - left;
  const int dy = box.bottom - bottom;
  if (right < 0 || right - left > box.right - box.left || bottom - top > box.bottom - box.top) {
    std::fprintf(stderr, "make_pictures: %s does not fit columns %d-%d, rows %d-%d\n", face.text,
                 box.left, box.right, box.top, box.bottom);
    return std::nullopt;
  }
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x)
      if (const int c = text->At(x, y); c >= kMinTextCoverage)
        picture.At(x + dx, y + dy) = TextPixel(c);
  return picture;
}

Picture Darken(Picture picture) {
  auto scale = [](uint8_t v) { return uint8_t(std::lround(v * kHoverDarkening)); };
  for (Rgba& p : picture.pixels) p = {scale(p.r), scale(p.g), scale(p.b), p.a};
  return picture;
}

}  // namespace

// ---- WriteSkinPictures ----------------------------------------------------------------------

bool WriteSkinPictures(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  bool ok = true;
  auto write = [&](const char* name, const Picture& picture, PngKind kind) {
    const fs::path path = folder / name;
    if (WritePng(path, picture, kind)) return;
    std::fprintf(stderr, "make_pictures: cannot write %s\n", path.c_str());
    ok = false;
  };
  write("caption_shade.png", DrawCaptionShade(), PngKind::PaletteWithTransparency);
  write("search_normal.png", DrawSearchNormal(), PngKind::GreyWithAlpha);
  write("search_hover.png", DrawSearchHover(), PngKind::GreyWithAlpha);
  write("play_normal.png", DrawPlay(), PngKind::PaletteWithTransparency);
  write("menu_normal.png", DrawMenu(), PngKind::PaletteWithTransparency);
  for (const Face& face : kFaces) {
    const std::optional<Picture> normal = DrawFace(face);
    if (!normal) {
      ok = false;
      continue;
    }
    write(face.file, *normal, PngKind::Rgba);
    write(face.hoverFile, Darken(*normal), PngKind::Rgba);
  }
  return ok;
}
