// Device contexts over cairo image surfaces, bitmaps, brushes, fonts, fills and block
// copies. Window DCs draw into their top-level window's surface and record what they
// changed for presenting.
//
// Sections (the first four inside the window system, the rest its public calls):
//   Object tables, fonts and stock objects
//   Saved drawing state               counted saves; what an imbalance does
//   Device contexts                   retargeting, freeing, one drawing step
//   Shared inside the window system   dc.h and internal.h
//   Memory DCs and drawing objects
//   System colours
//   Text colours, fills and frames
//   Block copies and pixels

#include <pango/pangocairo.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <utility>

#include "core/encoding.h"
#include "platform/dc.h"
#include "platform/internal.h"

namespace platform {
namespace internal {
namespace {

// ---- Object tables, fonts and stock objects -------------------------------------------------

// The faces tried after a font's own face: the CJK faces of the desktop this program was
// designed for, then what a Debian desktop has.
constexpr const char* kFaceChain =
    "Microsoft YaHei,WenQuanYi Micro Hei,Noto Sans CJK SC,sans-serif";

// One table of DCs and one of drawing objects, both keyed by the handles given out; DcData holds a
// DC's target, clip, origin and selections, and GdiObject holds a brush, font or bitmap.
struct GdiTables {
  std::unordered_map<Hdc, DcData> dcs;
  std::unordered_map<Hgdiobj, GdiObject> objects;
  // Starts at 1 so that a DC handle of 0 always means "no DC".
  Hdc nextDc = 1;
  // Object handles start above the system-colour brush values (index + 1).
  Hgdiobj nextObject = 0x100;
  // One lazily filled slot per StockObject value, indexed by the enum's value; 0 means not made
  // yet.
  Hgdiobj stock[4] = {};
  // The 1 x 1 bitmap every new memory DC starts with; it is shared, so its selectedIn is never
  // set.
  Hbitmap stockBitmap = 0;
};

GdiTables& Tables() {
  static auto* tables = new GdiTables;  // drawing objects live until the process ends
  return *tables;
}

// Handles only grow and are never reused, so a deleted object's handle finds nothing afterwards.
Hgdiobj AddObject(GdiObject object) {
  GdiTables& t = Tables();
  Hgdiobj handle = t.nextObject++;
  t.objects.emplace(handle, std::move(object));
  return handle;
}

// Builds a pango description from the GBK face plus the CJK chain; pango tries the families in
// order for each character.
Hgdiobj MakeFont(const FontSpec& request) {
  std::string family = core::GbkToUtf8Lossy(request.face);
  for (char& c : family) {
    if (c == ',') c = ' ';  // a face name is one entry of the chain
  }
  // With face "A,B" the family string becomes "A B,Microsoft YaHei,...", so the face stays one
  // entry ahead of the chain; an empty face uses the chain alone.
  family = family.empty() ? kFaceChain : family + "," + kFaceChain;
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, family.c_str());
  // A negative height is the character (em) height; a positive one the cell height, of which
  // the em is about 85% in the CJK faces of the chain.
  int px = request.height < 0   ? -request.height
           : request.height > 0 ? (request.height * 85 + 50) / 100
                                : 12;
  // Worked heights: -12 gives 12 px, 20 gives (1700 + 50) / 100 = 17 px, and 0 gives 12 px; the
  // max keeps a size of at least 1 px.
  pango_font_description_set_absolute_size(desc, double(std::max(1, px)) * PANGO_SCALE);
  // A weight of 0 means normal (400); others are held to pango's 100 to 1000 range.
  pango_font_description_set_weight(
      desc, PangoWeight(std::clamp(request.weight ? request.weight : 400, 100, 1000)));
  pango_font_description_set_style(desc, request.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  GdiObject font;
  font.kind = GdiObject::Kind::Font;
  font.font = desc;
  font.underline = request.underline;
  return AddObject(std::move(font));
}

// Stock objects are made on first request and cached, so every call for one kind returns the same
// handle.
Hgdiobj Stock(StockObject which) {
  GdiTables& t = Tables();
  Hgdiobj& slot = t.stock[int(which)];
  if (slot) return slot;
  if (which == StockObject::DefaultGuiFont) {
    slot = MakeFont(FontSpec{});
  } else {
    GdiObject brush;
    brush.kind = GdiObject::Kind::Brush;
    // NullBrush and BlackBrush both carry black; only the nullBrush flag tells them apart, and
    // BrushColor refuses a null brush, so nothing is drawn with it.
    brush.nullBrush = which == StockObject::NullBrush;
    brush.color = which == StockObject::WhiteBrush ? Rgb(255, 255, 255) : Rgb(0, 0, 0);
    slot = AddObject(std::move(brush));
  }
  // The stock mark makes DeleteObject report success without freeing the object.
  t.objects[slot].stock = true;
  return slot;
}

Hbitmap StockBitmap() {
  GdiTables& t = Tables();
  if (!t.stockBitmap) {
    GdiObject bitmap;
    bitmap.kind = GdiObject::Kind::Bitmap;
    // Being stock lets any number of memory DCs hold this bitmap at once, as SelectObject tracks
    // selectedIn only for non-stock bitmaps.
    bitmap.stock = true;
    bitmap.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    t.stockBitmap = AddObject(std::move(bitmap));
  }
  return t.stockBitmap;
}

// ---- Saved drawing state ------------------------------------------------------------------

void LogImbalance(const DcImbalance& imbalance) {
  // A negative count means a restore came with nothing saved; a positive one counts saves still
  // open when the context went.
  if (imbalance.unrestored < 0) {
    std::fprintf(stderr, "zeziziv: a device context (window %lu) was restored without a save\n",
                 static_cast<unsigned long>(imbalance.window));
  } else {
    std::fprintf(stderr,
                 "zeziziv: a device context (window %lu) went with %d save(s) not restored\n",
                 static_cast<unsigned long>(imbalance.window), imbalance.unrestored);
  }
  // Stops debug builds at the first imbalance; with NDEBUG only the message on stderr remains.
  assert(!"the saves and restores of a device context do not balance");
}

// The current reporter; SetDcImbalanceReport swaps it, mainly so the imbalance can be observed
// instead of asserted.
DcImbalanceReport imbalanceReport = LogImbalance;

// The context goes (the DC is freed or retargeted): its saves must all be restored.
void DropContext(DcData& dc) {
  // Without a context no save can have happened, so there is nothing to check or free.
  if (!dc.cr) return;
  if (dc.savedStates != 0) imbalanceReport({dc.window, dc.savedStates});
  // A restore too many never reaches cairo (RestoreState), so any error here is cairo's own.
  assert(cairo_status(dc.cr) == CAIRO_STATUS_SUCCESS);
  cairo_destroy(dc.cr);
  dc.cr = nullptr;
  dc.savedStates = 0;
}

// ---- Device contexts ----------------------------------------------------------------------

// Points the DC at a new target (a window surface or a bitmap). Its cairo context is made
// when it is first drawn with, as many memory DCs only change bitmaps before they draw.
void Retarget(DcData& dc, cairo_surface_t* target, cairo_region_t* clip) {
  // The old context is dropped first so its open saves are reported, and the next ContextOf builds
  // a context on the new target.
  DropContext(dc);
  // The DC holds its own reference to its target and owns the clip region it is given; both are
  // released here before the new ones are taken.
  if (dc.target) cairo_surface_destroy(dc.target);
  if (dc.clip) cairo_region_destroy(dc.clip);
  dc.target = cairo_surface_reference(target);
  dc.clip = clip;
}

// A region covering the whole image surface: the clip of a memory DC, which GetPixel also uses as
// its bounds test.
cairo_region_t* WholeSurface(cairo_surface_t* s) {
  cairo_rectangle_int_t r{0, 0, cairo_image_surface_get_width(s),
                          cairo_image_surface_get_height(s)};
  return cairo_region_create_rectangle(&r);
}

// Frees a DC of either kind; a bitmap selected into it is released so it can be deleted or
// selected elsewhere, but the bitmap itself is kept.
void FreeDc(Hdc handle) {
  GdiTables& t = Tables();
  auto it = t.dcs.find(handle);
  if (it == t.dcs.end()) return;
  DcData& dc = it->second;
  if (GdiObject* bitmap = FindObject(dc.bitmap); bitmap && bitmap->selectedIn == handle) {
    bitmap->selectedIn = 0;
  }
  DropContext(dc);
  if (dc.target) cairo_surface_destroy(dc.target);
  if (dc.clip) cairo_region_destroy(dc.clip);
  t.dcs.erase(it);
}

// Runs a drawing step between a save and a restore of the DC's context.
template <class F>
bool Draw(Hdc handle, F&& step) {
  DcData* dc = FindDc(handle);
  // A dead DC belongs to a destroyed window; its handle stays valid, but it draws nothing and the
  // call reports failure.
  if (!dc || dc->dead) return false;
  cairo_t* cr = ContextOf(*dc);
  if (!cr) return false;
  // The save undoes whatever the step changes (operator, fill rule, transform) once it ends, so
  // the next step starts from the DC's settings.
  SavedState saved(*dc);
  step(*dc, cr);
  return true;
}

}  // namespace

// ---- Shared inside the window system --------------------------------------------------------

cairo_t* ContextOf(DcData& dc) {
  // Lazy: the context is built once per target, and a DC without a target has none.
  if (dc.cr || !dc.target) return dc.cr;
  dc.cr = cairo_create(dc.target);
  if (dc.window) {
    // Memory DCs reach their whole bitmap; window DCs only their visible region.
    for (int i = 0, n = cairo_region_num_rectangles(dc.clip); i < n; ++i) {
      cairo_rectangle_int_t r;
      cairo_region_get_rectangle(dc.clip, i, &r);
      cairo_rectangle(dc.cr, r.x, r.y, r.width, r.height);
    }
    // The clip is set before the translation because the region's rectangles are in surface
    // coordinates; afterwards drawing uses the window's client coordinates.
    cairo_clip(dc.cr);  // an empty path clips everything away
    cairo_translate(dc.cr, dc.origin.x, dc.origin.y);
  }
  return dc.cr;
}

DcData* FindDc(Hdc dc) {
  GdiTables& t = Tables();
  auto it = t.dcs.find(dc);
  return it == t.dcs.end() ? nullptr : &it->second;
}

GdiObject* FindObject(Hgdiobj object) {
  GdiTables& t = Tables();
  auto it = t.objects.find(object);
  return it == t.objects.end() ? nullptr : &it->second;
}

// The raw context for the text code in other files; null for unknown or dead DCs, the same rule
// Draw applies.
cairo_t* DcCairo(Hdc handle) {
  DcData* dc = FindDc(handle);
  return dc && !dc->dead ? ContextOf(*dc) : nullptr;
}

void SaveState(DcData& dc) {
  cairo_t* cr = ContextOf(dc);
  // Without a context there is no count to raise, so RestoreState later finds nothing to restore
  // and reports it.
  if (!cr) return;
  cairo_save(cr);
  ++dc.savedStates;
}

void RestoreState(DcData& dc) {
  // An unmatched restore is only reported and never passed to cairo, which keeps the context's own
  // status clean for the check in DropContext.
  if (dc.savedStates == 0) {
    imbalanceReport({dc.window, -1});
    return;
  }
  cairo_restore(dc.cr);
  --dc.savedStates;
}

DcImbalanceReport SetDcImbalanceReport(DcImbalanceReport report) {
  // Returns the previous reporter; a null argument brings back the logging one.
  return std::exchange(imbalanceReport, report ? report : LogImbalance);
}

void MarkDrawn(DcData& dc, const Rect* area) {
  // Memory DCs mark nothing, since only a top-level surface is presented.
  if (!dc.window || dc.dead) return;
  Window* top = Find(dc.top);
  if (!top) return;
  cairo_rectangle_int_t extents;
  // The dirty area is the bounding box of the visible region, so it can cover more than the pixels
  // that changed.
  cairo_region_get_extents(dc.clip, &extents);
  if (area) {
    cairo_region_t* r = cairo_region_create_rectangle(&extents);
    // Converts the drawn rectangle to surface coordinates: with origin (10, 20), area {5, 5, 15,
    // 15} becomes x 15, y 25, 10 x 10, then it is clipped to the visible extents.
    cairo_rectangle_int_t drawn{area->left + dc.origin.x, area->top + dc.origin.y, area->Width(),
                                area->Height()};
    cairo_region_intersect_rectangle(r, &drawn);
    cairo_region_get_extents(r, &extents);
    cairo_region_destroy(r);
  }
  MarkDirty(*top, extents);
}

bool BrushColor(Hbrush brush, Color* out) {
  // Values 1 to COLOR_COUNT are system-colour brushes from GetSysColorBrush: brush 16 gives
  // GetSysColor(15), the button face (240, 240, 240).
  if (brush >= 1 && brush <= Hbrush(COLOR_COUNT)) {
    *out = GetSysColor(int(brush) - 1);
    return true;
  }
  GdiObject* b = FindObject(brush);
  // Unknown handles, non-brushes and the null brush give no colour; the fill calls then draw
  // nothing but still succeed.
  if (!b || b->kind != GdiObject::Kind::Brush || b->nullBrush) return false;
  *out = b->color;
  return true;
}

Hgdiobj DcFontHandle(DcData& dc) {
  GdiObject* font = FindObject(dc.font);
  // A font handle that was deleted after selection no longer finds an object, and the default GUI
  // font takes its place.
  if (font && font->kind == GdiObject::Kind::Font) return dc.font;
  return Stock(StockObject::DefaultGuiFont);
}

// The lookup always succeeds: DcFontHandle returns either a found font or the stock font, which
// DeleteObject never removes.
GdiObject& DcFont(DcData& dc) { return *FindObject(DcFontHandle(dc)); }

// Channels go from 0 to 255 onto cairo's 0 to 1 range; the source is opaque.
void SetSourceColor(cairo_t* cr, Color color) {
  cairo_set_source_rgb(cr, RedOf(color) / 255.0, GreenOf(color) / 255.0, BlueOf(color) / 255.0);
}

// Takes ownership of clip and destroys it when no DC is made; every window draws into its
// top-level's surface, offset by its own origin there.
Hdc MakeWindowDc(Hwnd window, cairo_region_t* clip) {
  Window* w = Find(window);
  Window* top = TopOf(window);
  if (!w || !top || !top->surface) {
    cairo_region_destroy(clip);
    return 0;
  }
  GdiTables& t = Tables();
  Hdc handle = t.nextDc++;
  DcData& dc = t.dcs[handle];
  dc.window = window;
  dc.top = top->handle;
  // The offset of the window's client area inside the top-level surface, applied as a translation
  // in ContextOf.
  dc.origin = SurfaceOrigin(*w);
  Retarget(dc, top->surface->pixels, clip);
  return handle;
}

void ForgetWindowDcs(Hwnd window) {
  for (auto& [handle, dc] : Tables().dcs) {
    // Marked dead rather than freed, so handles still held by painting code stay valid until
    // released; colour and mode setters still work on them.
    if (dc.window == window) dc.dead = true;
  }
}

bool DestroyWindowDc(Hdc dc) {
  DcData* d = FindDc(dc);
  // Refuses memory DCs, which are freed through DeleteDC instead.
  if (!d || !d->window) return false;
  FreeDc(dc);
  return true;
}

}  // namespace internal

using namespace internal;

// ---- Memory DCs and drawing objects ---------------------------------------------------------

Hdc CreateCompatibleDC(Hdc) {
  // The argument is ignored; each new DC starts on the shared stock bitmap with a clip covering
  // all of it.
  return OnGui([]() -> Hdc {
    GdiTables& t = Tables();
    Hbitmap stock = StockBitmap();
    Hdc handle = t.nextDc++;
    DcData& dc = t.dcs[handle];
    dc.bitmap = stock;
    cairo_surface_t* surface = FindObject(stock)->surface;
    Retarget(dc, surface, WholeSurface(surface));
    return handle;
  });
}

bool DeleteDC(Hdc dc) {
  return OnGui([=] {
    if (!FindDc(dc)) return false;
    FreeDc(dc);
    return true;
  });
}

// The DC argument is ignored: bitmaps are always 32-bit ARGB.
Hbitmap CreateCompatibleBitmap(Hdc, int width, int height) {
  return OnGui([=]() -> Hbitmap {
    // Bitmaps are bounded like decoded images: a nonsense size gives no bitmap.
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767 ||
        int64_t(width) * height > 50'000'000) {
      return 0;
    }
    // Both sides may be in range and still be refused: 10000 x 6000 is 60 million pixels, over the
    // limit.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // A surface cairo could not allocate is released and reported as no bitmap.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(surface);
      return 0;
    }
    GdiObject bitmap;
    bitmap.kind = GdiObject::Kind::Bitmap;
    bitmap.surface = surface;
    return AddObject(std::move(bitmap));
  });
}

Size GetBitmapSize(Hbitmap bitmap) {
  return OnGui([=]() -> Size {
    GdiObject* b = FindObject(bitmap);
    // Any handle that is not a bitmap gives an empty size.
    if (!b || b->kind != GdiObject::Kind::Bitmap) return {};
    return {cairo_image_surface_get_width(b->surface), cairo_image_surface_get_height(b->surface)};
  });
}

Hbrush CreateSolidBrush(Color color) {
  return OnGui([=]() -> Hbrush {
    GdiObject brush;
    brush.kind = GdiObject::Kind::Brush;
    // Keeps the low 24 bits, so 0xFF112233 is stored as 0x112233; the same mask is applied by the
    // text and background colour setters.
    brush.color = color & 0xFFFFFF;
    return AddObject(std::move(brush));
  });
}

Hgdiobj GetStockObject(StockObject which) {
  return OnGui([=] { return Stock(which); });
}

Hfont CreateFont(const FontSpec& request) {
  // The request is taken by reference, so its face view must stay valid until the call returns.
  return OnGui([&] { return MakeFont(request); });
}

Hgdiobj SelectObject(Hdc dc, Hgdiobj object) {
  return OnGui([=]() -> Hgdiobj {
    DcData* d = FindDc(dc);
    if (!d) return 0;
    // System-colour brushes are not in the object table and are selected by value.
    if (object >= 1 && object <= Hgdiobj(COLOR_COUNT)) {
      return std::exchange(d->brush, object);  // a system-colour brush
    }
    GdiObject* o = FindObject(object);
    if (!o) return 0;
    switch (o->kind) {
      case GdiObject::Kind::Brush: return std::exchange(d->brush, object);
      case GdiObject::Kind::Font: return std::exchange(d->font, object);
      case GdiObject::Kind::Bitmap: {
        // Window DCs draw into their window's surface and cannot take a bitmap.
        if (d->window) return 0;
        // A bitmap already held by another DC is refused; selecting it again into the same DC
        // passes.
        if (!o->stock && o->selectedIn && o->selectedIn != dc) return 0;
        Hbitmap old = d->bitmap;
        // The replaced bitmap is released only when this DC held it; the stock bitmap never
        // records a holder.
        if (GdiObject* previous = FindObject(old); previous && previous->selectedIn == dc) {
          previous->selectedIn = 0;
        }
        if (!o->stock) o->selectedIn = dc;
        d->bitmap = object;
        // Retargeting drops the current context, so saves still open at this point are reported as
        // an imbalance.
        Retarget(*d, o->surface, WholeSurface(o->surface));
        return old;
      }
    }
    return 0;
  });
}

bool DeleteObject(Hgdiobj object) {
  return OnGui([=] {
    GdiObject* o = FindObject(object);
    if (!o) return false;
    // Stock objects report success and stay.
    if (o->stock) return true;
    // Only bitmaps record where they are selected; brushes and fonts can be deleted while
    // selected, and their handle then finds nothing.
    if (o->selectedIn) return false;
    if (o->surface) cairo_surface_destroy(o->surface);
    if (o->font) pango_font_description_free(o->font);
    Tables().objects.erase(object);
    return true;
  });
}

// ---- System colours -------------------------------------------------------------------------

// The classic desktop colours the standard controls were drawn in.
Color GetSysColor(int index) {
  switch (index) {
    case COLOR_SCROLLBAR: return Rgb(200, 200, 200);
    case COLOR_DESKTOP: return Rgb(0, 0, 0);
    case COLOR_MENU: return Rgb(240, 240, 240);
    case COLOR_WINDOW: return Rgb(255, 255, 255);
    case COLOR_WINDOWFRAME: return Rgb(100, 100, 100);
    case COLOR_MENUTEXT: return Rgb(0, 0, 0);
    case COLOR_WINDOWTEXT: return Rgb(0, 0, 0);
    case COLOR_HIGHLIGHT: return Rgb(51, 153, 255);
    case COLOR_HIGHLIGHTTEXT: return Rgb(255, 255, 255);
    case COLOR_BTNFACE: return Rgb(240, 240, 240);
    case COLOR_BTNSHADOW: return Rgb(160, 160, 160);
    case COLOR_GRAYTEXT: return Rgb(109, 109, 109);
    case COLOR_BTNTEXT: return Rgb(0, 0, 0);
    case COLOR_BTNHIGHLIGHT: return Rgb(255, 255, 255);
    case COLOR_3DDKSHADOW: return Rgb(105, 105, 105);
    case COLOR_3DLIGHT: return Rgb(227, 227, 227);
    case COLOR_INFOTEXT: return Rgb(0, 0, 0);
    case COLOR_INFOBK: return Rgb(255, 255, 225);
    case COLOR_HOTLIGHT: return Rgb(0, 102, 204);
    // Indices without a listed colour, such as 2, 3 or 19, give black.
    default: return Rgb(0, 0, 0);
  }
}

// Index 15 gives brush 16; an index outside 0 to COLOR_COUNT - 1 gives 0, which BrushColor
// refuses.
Hbrush GetSysColorBrush(int index) {
  return index >= 0 && index < COLOR_COUNT ? Hbrush(index + 1) : 0;
}

// ---- Text colours, fills and frames ---------------------------------------------------------

Color SetTextColor(Hdc dc, Color color) {
  return OnGui([=]() -> Color {
    DcData* d = FindDc(dc);
    // An unknown DC gives CLR_INVALID, which the 24-bit mask keeps apart from any colour stored.
    return d ? std::exchange(d->textColor, color & 0xFFFFFF) : CLR_INVALID;
  });
}

Color GetTextColor(Hdc dc) {
  return OnGui([=]() -> Color {
    DcData* d = FindDc(dc);
    return d ? d->textColor : CLR_INVALID;
  });
}

Color SetBkColor(Hdc dc, Color color) {
  return OnGui([=]() -> Color {
    DcData* d = FindDc(dc);
    return d ? std::exchange(d->bkColor, color & 0xFFFFFF) : CLR_INVALID;
  });
}

BkMode SetBkMode(Hdc dc, BkMode mode) {
  return OnGui([=]() -> BkMode {
    DcData* d = FindDc(dc);
    // An unknown DC gives BkMode{}, the value 0, which is neither mode.
    return d ? std::exchange(d->bkMode, mode) : BkMode{};
  });
}

BkMode GetBkMode(Hdc dc) {
  return OnGui([=]() -> BkMode {
    DcData* d = FindDc(dc);
    return d ? d->bkMode : BkMode{};
  });
}

bool FillRect(Hdc dc, const Rect& rect, Hbrush brush) {
  return OnGui([&] {
    Color color;
    // A null brush or an empty rectangle draws nothing and still succeeds on a known DC.
    if (!BrushColor(brush, &color)) return FindDc(dc) != nullptr;
    if (rect.Empty()) return FindDc(dc) != nullptr;
    return Draw(dc, [&](DcData& d, cairo_t* cr) {
      SetSourceColor(cr, color);
      // SOURCE replaces the pixels, alpha included, instead of blending over them, so a fill
      // leaves them opaque.
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_rectangle(cr, rect.left, rect.top, rect.Width(), rect.Height());
      cairo_fill(cr);
      MarkDrawn(d, &rect);
    });
  });
}

bool FrameRect(Hdc dc, const Rect& rect, Hbrush brush) {
  return OnGui([&] {
    Color color;
    if (!BrushColor(brush, &color) || rect.Empty()) return FindDc(dc) != nullptr;
    return Draw(dc, [&](DcData& d, cairo_t* cr) {
      SetSourceColor(cr, color);
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_rectangle(cr, rect.left, rect.top, rect.Width(), rect.Height());
      // With the even-odd rule the inner rectangle cuts a hole, leaving a ring one pixel wide: {0,
      // 0, 10, 10} fills all but {1, 1, 9, 9}.
      cairo_rectangle(cr, rect.left + 1, rect.top + 1, rect.Width() - 2, rect.Height() - 2);
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
      cairo_fill(cr);
      MarkDrawn(d, &rect);
    });
  });
}

// ---- Block copies and pixels ----------------------------------------------------------------

namespace {

// Copies the source area onto the destination rectangle, scaling when the sizes differ; both
// BitBlt and StretchBlt end here.
bool Blit(Hdc destination, int x, int y, int width, int height, Hdc source, int sourceX,
          int sourceY, int sourceWidth, int sourceHeight, uint32_t rop) {
  DcData* src = FindDc(source);
  // Only plain copies are done; an unknown DC, a dead source or any other raster operation fails.
  if (!src || src->dead || rop != SRCCOPY || !FindDc(destination)) return false;
  // A zero or negative size copies nothing but counts as success.
  if (width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return true;
  cairo_surface_t* pixels = src->target;
  // Source coordinates become surface coordinates by the source's origin, since the source surface
  // is read directly and not through its context.
  double fromX = sourceX + src->origin.x, fromY = sourceY + src->origin.y;
  cairo_surface_t* copy = nullptr;
  // Two window DCs of one top-level window, or a DC copying onto itself, share one surface.
  if (pixels == FindDc(destination)->target) {
    // Overlapping copies within one surface read from a snapshot of the source area.
    copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sourceWidth, sourceHeight);
    cairo_t* cr = cairo_create(copy);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, pixels, -fromX, -fromY);
    cairo_paint(cr);
    cairo_destroy(cr);
    pixels = copy;
    fromX = fromY = 0;
  }
  // A dead or unknown destination makes Draw fail, and the result is false.
  bool ok = Draw(destination, [&](DcData& d, cairo_t* cr) {
    cairo_rectangle(cr, x, y, width, height);
    // Same size: the source is placed so that its point (sourceX, sourceY) lands on (x, y).
    if (width == sourceWidth && height == sourceHeight) {
      cairo_set_source_surface(cr, pixels, x - fromX, y - fromY);
    } else {
      cairo_translate(cr, x, y);
      // The scale maps the source area onto the destination: 100 source pixels onto 200 give a
      // factor of 2.
      cairo_scale(cr, double(width) / sourceWidth, double(height) / sourceHeight);
      cairo_set_source_surface(cr, pixels, -fromX, -fromY);
      // Padding repeats the pixels at the source surface's edges where scaling samples beyond
      // them, instead of fading to transparent.
      cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    }
    // SOURCE writes the source pixels, alpha included, as they are, as the header promises for
    // block copies.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_fill(cr);
    Rect drawn{x, y, x + width, y + height};
    MarkDrawn(d, &drawn);
  });
  // The snapshot is freed after the fill, which has already read it.
  if (copy) cairo_surface_destroy(copy);
  return ok;
}

}  // namespace

// A BitBlt is a copy whose source area has the destination's size.
bool BitBlt(Hdc destination, int x, int y, int width, int height, Hdc source, int sourceX,
            int sourceY, uint32_t rop) {
  return OnGui([=] {
    return Blit(destination, x, y, width, height, source, sourceX, sourceY, width, height, rop);
  });
}

bool StretchBlt(Hdc destination, int x, int y, int width, int height, Hdc source, int sourceX,
                int sourceY, int sourceWidth, int sourceHeight, uint32_t rop) {
  return OnGui([=] {
    return Blit(destination, x, y, width, height, source, sourceX, sourceY, sourceWidth,
                sourceHeight, rop);
  });
}

Color GetPixel(Hdc dc, int x, int y) {
  return OnGui([=]() -> Color {
    DcData* d = FindDc(dc);
    if (!d || d->dead) return CLR_INVALID;
    int px = x + d->origin.x, py = y + d->origin.y;
    // Points outside the visible region, or outside the bitmap for a memory DC, give CLR_INVALID.
    if (!cairo_region_contains_point(d->clip, px, py)) return CLR_INVALID;
    // Flushing lets the raw bytes read below include drawing cairo has not yet written out.
    cairo_surface_flush(d->target);
    const unsigned char* data = cairo_image_surface_get_data(d->target);
    int stride = cairo_image_surface_get_stride(d->target);
    // Each ARGB32 pixel is one native 32-bit word at the row's stride offset.
    uint32_t argb = reinterpret_cast<const uint32_t*>(data + py * stride)[px];
    // The alpha is dropped; cairo stores colour premultiplied by alpha, so a half-transparent
    // pixel reads darker than it was drawn.
    return Rgb(uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb));
  });
}

bool SetPixel(Hdc dc, int x, int y, Color color) {
  return OnGui([=] {
    // A point outside the clip is dropped by cairo, yet the call still reports success.
    return Draw(dc, [&](DcData& d, cairo_t* cr) {
      SetSourceColor(cr, color);
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_rectangle(cr, x, y, 1, 1);
      cairo_fill(cr);
      Rect drawn{x, y, x + 1, y + 1};
      MarkDrawn(d, &drawn);
    });
  });
}

}  // namespace platform
