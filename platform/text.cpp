// GBK text drawn and measured through pango.

#include <pango/pangocairo.h>

#include <algorithm>

#include "platform/dc.h"
#include "platform/internal.h"
#include "platform/text_layouts.h"

// fontconfig (under pango) keeps its match caches for the life of the process and links
// them by offsets instead of pointers, so the leak checker of sanitizer builds cannot see
// they are still reachable. Only fontconfig's own allocations are exempted.
#if defined(__SANITIZE_ADDRESS__)
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
#endif
// pango starts fontconfig on a thread of its own; fontconfig's own atomics are not built for
// the thread checker, which then takes the hand-over for a race.
#if defined(__SANITIZE_THREAD__)
extern "C" __attribute__((used, visibility("default"))) const char* __tsan_default_suppressions() {
  return "race:libfontconfig.so\n";
}
#endif

namespace platform {

using namespace internal;

int DrawText(Hdc dc, std::string_view gbk, Rect* rect, uint32_t format) {
  return OnGui([&]() -> int {
    DcData* d = FindDc(dc);
    if (!d || !rect || !ContextOf(*d)) return 0;
    int width = rect->Width(), height = rect->Height();
    const LaidOutText& text = LayOutText(*d, gbk, format, width);
    const PangoRectangle& logical = text.logical;
    bool single = format & DT_SINGLELINE;
    bool wrapped = (format & DT_WORDBREAK) && !single;
    int x = rect->left, y = rect->top;
    if (text.placeBlock) {
      // Without a layout width pango aligns lines only against the widest one; the block
      // itself is placed here.
      if (format & DT_CENTER) x += (width - logical.width) / 2;
      else if (format & DT_RIGHT) x += width - logical.width;
    }
    if (single && (format & DT_VCENTER)) y += (height - logical.height) / 2;
    else if (single && (format & DT_BOTTOM)) y += height - logical.height;
    if (format & DT_CALCRECT) {
      rect->right = rect->left + (wrapped ? std::min(width, logical.width) : logical.width);
      rect->bottom = rect->top + logical.height;
      return logical.height;
    }
    if (!d->dead) {
      cairo_t* cr = ContextOf(*d);
      SavedState saved(*d);
      if (!(format & DT_NOCLIP)) {
        cairo_rectangle(cr, rect->left, rect->top, width, height);
        cairo_clip(cr);
      }
      if (d->bkMode == BkMode::Opaque) {
        SetSourceColor(cr, d->bkColor);
        cairo_rectangle(cr, x + logical.x, y, logical.width, logical.height);
        cairo_fill(cr);
      }
      SetSourceColor(cr, d->textColor);
      cairo_move_to(cr, x, y);
      pango_cairo_show_layout(cr, text.layout);
      Rect drawn{std::min(x, rect->left), std::min(y, rect->top),
                 std::max(x + logical.width, rect->right),
                 std::max(y + logical.height, rect->bottom)};
      MarkDrawn(*d, (format & DT_NOCLIP) ? &drawn : rect);
    }
    return logical.height;
  });
}

bool TextOut(Hdc dc, int x, int y, std::string_view gbk) {
  return OnGui([&] {
    DcData* d = FindDc(dc);
    if (!d || d->dead || !ContextOf(*d)) return false;
    const LaidOutText& text = LayOutText(*d, gbk, DT_NOPREFIX | DT_SINGLELINE, 0);
    const PangoRectangle& logical = text.logical;
    cairo_t* cr = ContextOf(*d);
    SavedState saved(*d);
    if (d->bkMode == BkMode::Opaque) {
      SetSourceColor(cr, d->bkColor);
      cairo_rectangle(cr, x, y, logical.width, logical.height);
      cairo_fill(cr);
    }
    SetSourceColor(cr, d->textColor);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, text.layout);
    Rect drawn{x, y, x + logical.width, y + logical.height};
    MarkDrawn(*d, &drawn);
    return true;
  });
}

Size GetTextExtent(Hdc dc, std::string_view gbk) {
  return OnGui([&]() -> Size {
    DcData* d = FindDc(dc);
    if (!d || !ContextOf(*d)) return {};
    const PangoRectangle& logical = LayOutText(*d, gbk, DT_NOPREFIX | DT_SINGLELINE, 0).logical;
    return {logical.width, logical.height};
  });
}

TextMetrics GetTextMetrics(Hdc dc) {
  return OnGui([=]() -> TextMetrics {
    DcData* d = FindDc(dc);
    if (!d || !ContextOf(*d)) return {};
    GdiObject& font = DcFont(*d);
    if (!font.haveMetrics) {
      PangoLayout* layout = pango_cairo_create_layout(ContextOf(*d));
      PangoFontMetrics* metrics =
          pango_context_get_metrics(pango_layout_get_context(layout), font.font, nullptr);
      auto px = [](int units) { return (units + PANGO_SCALE - 1) / PANGO_SCALE; };
      font.metrics.ascent = px(pango_font_metrics_get_ascent(metrics));
      font.metrics.descent = px(pango_font_metrics_get_descent(metrics));
      font.metrics.height = font.metrics.ascent + font.metrics.descent;
      font.metrics.averageCharWidth = px(pango_font_metrics_get_approximate_char_width(metrics));
      pango_font_metrics_unref(metrics);
      g_object_unref(layout);
      font.haveMetrics = true;
    }
    return font.metrics;
  });
}

}  // namespace platform
