// Update regions, clipping by styles, paint order and presenting.
//
// Paint order is fixed: a window is painted before its children, and siblings from the
// bottom of the z-order to the top, so a child that does not clip its siblings or its
// parent's picture (the transparent kit controls) draws over what lies beneath it.
//
// A transparent window (WS_EX_TRANSPARENT, in a parent that does not clip its children)
// always paints whole and over a fresh picture of its parent: invalidating it invalidates the
// parent's area beneath it, erased, and an invalidation of the parent that touches it grows
// to cover all of it. Otherwise a window that copies what lies beneath it before drawing
// would copy its own previous picture, and a half-transparent face would darken with every
// repaint.

#include <cassert>
#include <utility>

#include "platform/dc.h"
#include "platform/gdi.h"
#include "platform/internal.h"

namespace platform {
namespace internal {
namespace {

cairo_rectangle_int_t ToCairo(const Rect& r) { return {r.left, r.top, r.Width(), r.Height()}; }

void Subtract(cairo_region_t* region, const Rect& r) {
  cairo_rectangle_int_t c = ToCairo(r);
  cairo_region_subtract_rectangle(region, &c);
}

void Intersect(cairo_region_t* region, const Rect& r) {
  cairo_rectangle_int_t c = ToCairo(r);
  cairo_region_intersect_rectangle(region, &c);
}

Rect Offset(const Rect& r, Point by) {
  return {r.left + by.x, r.top + by.y, r.right + by.x, r.bottom + by.y};
}

bool HasUpdate(const Window& w) { return w.update && !cairo_region_is_empty(w.update); }

bool ShowsParentThrough(const Window& w) {
  if (!(w.exStyle & WS_EX_TRANSPARENT) || !(w.style & WS_VISIBLE)) return false;
  const Window* parent = Find(w.parent);
  return parent && !(parent->style & WS_CLIPCHILDREN);
}

// Grows the area (the window's client coordinates) until every transparent child it touches
// lies inside it whole.
void CoverTransparentChildren(const Window& w, cairo_rectangle_int_t& area) {
  const cairo_rectangle_int_t client{0, 0, w.rect.Width(), w.rect.Height()};
  for (bool grown = true; grown;) {
    grown = false;
    for (Hwnd child : w.children) {
      const Window* c = Find(child);
      if (!c || !ShowsParentThrough(*c)) continue;
      // The part of the child inside this window: a child may reach past its parent's edges.
      cairo_region_t* inside = cairo_region_create_rectangle(&client);
      const cairo_rectangle_int_t childArea = ToCairo(c->rect);
      cairo_region_intersect_rectangle(inside, &childArea);
      cairo_rectangle_int_t visible;
      cairo_region_get_extents(inside, &visible);
      cairo_region_destroy(inside);
      cairo_region_t* region = cairo_region_create_rectangle(&area);
      if (cairo_region_contains_rectangle(region, &visible) == CAIRO_REGION_OVERLAP_PART) {
        cairo_region_union_rectangle(region, &visible);
        cairo_region_get_extents(region, &area);
        grown = true;
      }
      cairo_region_destroy(region);
    }
  }
}

Hwnd FirstToPaint(const Window& w) {
  if (!(w.style & WS_VISIBLE)) return 0;
  if (HasUpdate(w) || w.ncPaintNeeded) return w.handle;
  for (auto it = w.children.rbegin(); it != w.children.rend(); ++it) {
    if (Window* child = Find(*it)) {
      if (Hwnd h = FirstToPaint(*child)) return h;
    }
  }
  return 0;
}

}  // namespace

bool IsVisible(const Window& w) {
  for (const Window* v = &w; v; v = Find(v->parent)) {
    if (!(v->style & WS_VISIBLE)) return false;
  }
  return true;
}

Point SurfaceOrigin(const Window& w) {
  Point at;
  for (const Window* v = &w; v && v->parent; v = Find(v->parent)) {
    at.x += v->rect.left;
    at.y += v->rect.top;
  }
  return at;
}

cairo_region_t* VisibleRegion(const Window& w) {
  cairo_region_t* region = cairo_region_create();
  if (!IsVisible(w)) return region;
  Point origin = SurfaceOrigin(w);
  cairo_rectangle_int_t all{origin.x, origin.y, w.rect.Width(), w.rect.Height()};
  cairo_region_union_rectangle(region, &all);
  // Children always stay inside their parents; siblings above are cut out only where the
  // window (or an ancestor on the way up) asks for it. A transparent sibling is not cut
  // out: it paints after this window and shows it through where it draws nothing.
  for (const Window* v = &w; v->parent;) {
    const Window* p = Find(v->parent);
    Point parentOrigin = SurfaceOrigin(*p);
    Intersect(region, {parentOrigin.x, parentOrigin.y, parentOrigin.x + p->rect.Width(),
                       parentOrigin.y + p->rect.Height()});
    if (v->style & WS_CLIPSIBLINGS) {
      for (Hwnd sibling : p->children) {
        if (sibling == v->handle) break;
        const Window* s = Find(sibling);
        if (s && (s->style & WS_VISIBLE) && !(s->exStyle & WS_EX_TRANSPARENT)) {
          Subtract(region, Offset(s->rect, parentOrigin));
        }
      }
    }
    v = p;
  }
  if (w.style & WS_CLIPCHILDREN) {
    for (Hwnd child : w.children) {
      const Window* c = Find(child);
      if (c && (c->style & WS_VISIBLE)) Subtract(region, Offset(c->rect, origin));
    }
  }
  return region;
}

void Invalidate(Window& w, const cairo_rectangle_int_t* rect, bool erase, bool allChildren) {
  cairo_rectangle_int_t area{0, 0, w.rect.Width(), w.rect.Height()};
  if (rect) {
    cairo_region_t* clipped = cairo_region_create_rectangle(&area);
    cairo_region_intersect_rectangle(clipped, rect);
    cairo_region_get_extents(clipped, &area);
    bool empty = cairo_region_is_empty(clipped);
    cairo_region_destroy(clipped);
    if (empty) return;
  }
  if (area.width <= 0 || area.height <= 0) return;
  if (allChildren || !(w.style & WS_CLIPCHILDREN)) CoverTransparentChildren(w, area);
  if (!w.update) w.update = cairo_region_create();
  cairo_region_union_rectangle(w.update, &area);
  if (erase) w.eraseNeeded = true;
  if (!allChildren && (w.style & WS_CLIPCHILDREN)) return;
  for (Hwnd child : w.children) {
    Window* c = Find(child);
    if (!c || !(c->style & WS_VISIBLE)) continue;
    cairo_rectangle_int_t inChild{area.x - c->rect.left, area.y - c->rect.top, area.width,
                                  area.height};
    Invalidate(*c, &inChild, erase, allChildren);
  }
}

void Expose(Window& parent, const Rect& area) {
  cairo_rectangle_int_t r = ToCairo(area);
  Invalidate(parent, &r, true, true);
}

void MarkDirty(Window& top, const cairo_rectangle_int_t& surfaceArea) {
  if (!top.surface || surfaceArea.width <= 0 || surfaceArea.height <= 0) return;
  if (!top.surface->dirty) top.surface->dirty = cairo_region_create();
  cairo_region_union_rectangle(top.surface->dirty, &surfaceArea);
}

Hwnd NextToPaint() {
  for (Hwnd top : Ctx()->topLevels) {
    if (Window* w = Find(top)) {
      if (Hwnd h = FirstToPaint(*w)) return h;
    }
  }
  return 0;
}

void PaintWindow(Hwnd window) {
  Window* w = Find(window);
  if (!w) return;
  if (w->ncPaintNeeded) {
    w->ncPaintNeeded = false;
    w->procedure(window, WM_NCPAINT, 1, 0);
    if (!(w = Find(window))) return;
  }
  if (!HasUpdate(*w)) return;
  w->procedure(window, WM_PAINT, 0, 0);
  // A procedure that did not begin a paint would be asked again for ever; what it left is
  // taken as painted.
  if ((w = Find(window)) && w->update) {
    cairo_region_destroy(w->update);
    w->update = nullptr;
    w->eraseNeeded = false;
  }
}

void PresentDirty() {
  Context& c = *Ctx();
  for (Hwnd top : c.topLevels) {
    Window* w = Find(top);
    if (!w || !w->surface || !(w->style & WS_VISIBLE)) continue;
    TopSurface& s = *w->surface;
    std::vector<Rect> areas;
    if (s.presentAll) {
      areas.push_back({0, 0, cairo_image_surface_get_width(s.pixels),
                       cairo_image_surface_get_height(s.pixels)});
    } else if (s.dirty && !cairo_region_is_empty(s.dirty)) {
      for (int i = 0, n = cairo_region_num_rectangles(s.dirty); i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(s.dirty, i, &r);
        areas.push_back({r.x, r.y, r.x + r.width, r.y + r.height});
      }
    }
    s.presentAll = false;
    if (s.dirty) {
      cairo_region_destroy(s.dirty);
      s.dirty = nullptr;
    }
    if (areas.empty()) continue;
    cairo_surface_flush(s.pixels);
    display::PixelView view{
        reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s.pixels)),
        cairo_image_surface_get_width(s.pixels), cairo_image_surface_get_height(s.pixels),
        cairo_image_surface_get_stride(s.pixels) / 4};
    c.display->Present(s.id, view, areas.data(), int(areas.size()));
  }
}

void ResizeSurface(Window& top) {
  TopSurface& s = *top.surface;
  int width = std::max(1, top.rect.Width()), height = std::max(1, top.rect.Height());
  cairo_surface_t* pixels = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (s.pixels) {
    cairo_t* cr = cairo_create(pixels);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, s.pixels, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(s.pixels);
  }
  s.pixels = pixels;
  s.presentAll = true;
}

}  // namespace internal

using namespace internal;

bool InvalidateRect(Hwnd window, const Rect* rect, Erase erase) {
  return OnGui([&] {
    Window* w = Find(window);
    if (!w) return false;
    // A transparent window hands the request to the nearest ancestor it does not show
    // through, as the area it covers there; that invalidation comes back down to it whole.
    if (ShowsParentThrough(*w)) {
      Window* target = w;
      cairo_rectangle_int_t beneath;
      while (ShowsParentThrough(*target)) {
        beneath = ToCairo(target->rect);
        target = Find(target->parent);
      }
      Invalidate(*target, &beneath, true, false);
      return true;
    }
    cairo_rectangle_int_t r;
    if (rect) r = ToCairo(*rect);
    Invalidate(*w, rect ? &r : nullptr, erase == Erase::Yes, false);
    return true;
  });
}

bool ValidateRect(Hwnd window, const Rect* rect) {
  return OnGui([&] {
    Window* w = Find(window);
    if (!w) return false;
    if (!w->update) return true;
    if (rect) {
      Subtract(w->update, *rect);
    } else {
      cairo_region_destroy(w->update);
      w->update = nullptr;
      w->eraseNeeded = false;
    }
    return true;
  });
}

bool GetUpdateRect(Hwnd window, Rect* out) {
  return OnGui([&] {
    Window* w = Find(window);
    if (!w || !HasUpdate(*w)) {
      if (out) *out = {};
      return false;
    }
    cairo_rectangle_int_t r;
    cairo_region_get_extents(w->update, &r);
    if (out) *out = {r.x, r.y, r.x + r.width, r.y + r.height};
    return true;
  });
}

bool UpdateWindow(Hwnd window) {
  return OnGui([=] {
    Window* w = Find(window);
    if (!w) return false;
    for (;;) {
      w = Find(window);
      if (!w) return true;
      Hwnd next = FirstToPaint(*w);
      if (!next) return true;
      PaintWindow(next);
    }
  });
}

Hdc BeginPaint(Hwnd window, PaintStruct* paint) {
  return OnGui([&]() -> Hdc {
    Window* w = Find(window);
    if (!w) return 0;
    cairo_region_t* update = w->update ? w->update : cairo_region_create();
    w->update = nullptr;
    bool erase = std::exchange(w->eraseNeeded, false);
    Point origin = SurfaceOrigin(*w);
    cairo_rectangle_int_t extents;
    cairo_region_get_extents(update, &extents);
    cairo_region_translate(update, origin.x, origin.y);
    cairo_region_t* clip = VisibleRegion(*w);
    cairo_region_intersect(clip, update);
    cairo_region_destroy(update);
    Hdc dc = MakeWindowDc(window, clip);
    PaintStruct ps;
    ps.hdc = dc;
    ps.paint = {extents.x, extents.y, extents.x + extents.width, extents.y + extents.height};
    if (erase && dc) ps.erase = w->procedure(window, WM_ERASEBKGND, WParam(dc), 0) == 0;
    if (paint) *paint = ps;
    return dc;
  });
}

bool EndPaint(Hwnd window, const PaintStruct* paint) {
  return OnGui([&] {
    DcData* d = paint ? FindDc(paint->hdc) : nullptr;
    return d && d->window == window && DestroyWindowDc(paint->hdc);
  });
}

Hdc GetDC(Hwnd window) {
  return OnGui([=]() -> Hdc {
    Window* w = Find(window);
    if (!w) return 0;
    return MakeWindowDc(window, VisibleRegion(*w));
  });
}

bool ReleaseDC(Hwnd window, Hdc dc) {
  return OnGui([=] {
    DcData* d = FindDc(dc);
    return d && d->window == window && DestroyWindowDc(dc);
  });
}

}  // namespace platform
