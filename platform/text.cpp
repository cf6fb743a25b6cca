// GBK text drawn and measured through pango.

#include <pango/pangocairo.h>

#include <algorithm>

#include "core/encoding.h"
#include "platform/dc.h"
#include "platform/internal.h"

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
namespace internal {
namespace {

struct Prepared {
  std::string utf8;
  int underlineStart = -1;  // UTF-8 byte range of the mnemonic character
  int underlineEnd = -1;
};

// Line breaks become "\n" (or go, on one line), and "&x" marks x as the mnemonic while "&&"
// stands for "&". Works on whole GBK characters so a trail byte is never taken for "&".
Prepared Prepare(std::string_view gbk, uint32_t format) {
  std::string out;
  out.reserve(gbk.size());
  size_t mnemonic = std::string::npos, mnemonicLength = 0;
  bool prefix = !(format & DT_NOPREFIX);
  bool single = format & DT_SINGLELINE;
  for (size_t i = 0; i < gbk.size();) {
    unsigned char c = static_cast<unsigned char>(gbk[i]);
    if (core::IsLeadByte(char(c)) && i + 1 < gbk.size()) {
      out.append(gbk.substr(i, 2));
      i += 2;
      continue;
    }
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < gbk.size() && gbk[i + 1] == '\n') ++i;
      if (!single) out.push_back('\n');
      ++i;
      continue;
    }
    if (c == '&' && prefix) {
      if (i + 1 < gbk.size() && gbk[i + 1] == '&') {
        out.push_back('&');
        i += 2;
        continue;
      }
      if (i + 1 < gbk.size() && mnemonic == std::string::npos) {
        mnemonic = out.size();
        unsigned char next = static_cast<unsigned char>(gbk[i + 1]);
        mnemonicLength = core::IsLeadByte(char(next)) && i + 2 < gbk.size() ? 2 : 1;
      }
      ++i;
      continue;
    }
    out.push_back(char(c));
    ++i;
  }
  Prepared p;
  if (mnemonic == std::string::npos) {
    p.utf8 = core::GbkToUtf8Lossy(out);
    return p;
  }
  std::string before = core::GbkToUtf8Lossy(std::string_view(out).substr(0, mnemonic));
  std::string marked = core::GbkToUtf8Lossy(std::string_view(out).substr(mnemonic, mnemonicLength));
  std::string after = core::GbkToUtf8Lossy(std::string_view(out).substr(mnemonic + mnemonicLength));
  p.underlineStart = int(before.size());
  p.underlineEnd = int(before.size() + marked.size());
  p.utf8 = before + marked + after;
  return p;
}

PangoLayout* MakeLayout(DcData& dc, std::string_view gbk, uint32_t format) {
  GdiObject& font = DcFont(dc);
  PangoLayout* layout = pango_cairo_create_layout(ContextOf(dc));
  pango_layout_set_font_description(layout, font.font);
  Prepared text = Prepare(gbk, format);
  pango_layout_set_text(layout, text.utf8.data(), int(text.utf8.size()));
  PangoAttrList* attributes = pango_attr_list_new();
  if (font.underline) {
    pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  }
  if (text.underlineStart >= 0) {
    PangoAttribute* underline = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
    underline->start_index = unsigned(text.underlineStart);
    underline->end_index = unsigned(text.underlineEnd);
    pango_attr_list_insert(attributes, underline);
  }
  pango_layout_set_attributes(layout, attributes);
  pango_attr_list_unref(attributes);
  return layout;
}

}  // namespace
}  // namespace internal

using namespace internal;

int DrawText(Hdc dc, std::string_view gbk, Rect* rect, uint32_t format) {
  return OnGui([&]() -> int {
    DcData* d = FindDc(dc);
    if (!d || !rect || !ContextOf(*d)) return 0;
    PangoLayout* layout = MakeLayout(*d, gbk, format);
    int width = rect->Width(), height = rect->Height();
    bool single = format & DT_SINGLELINE;
    bool wrapped = (format & DT_WORDBREAK) && !single;
    PangoAlignment align = (format & DT_CENTER) ? PANGO_ALIGN_CENTER
                           : (format & DT_RIGHT) ? PANGO_ALIGN_RIGHT
                                                 : PANGO_ALIGN_LEFT;
    pango_layout_set_alignment(layout, align);
    if (wrapped) {
      pango_layout_set_width(layout, std::max(1, width) * PANGO_SCALE);
      pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    } else if ((format & DT_END_ELLIPSIS) && width > 0) {
      pango_layout_set_width(layout, width * PANGO_SCALE);
      pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    }
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    int x = rect->left, y = rect->top;
    if (!wrapped && pango_layout_get_width(layout) < 0) {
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
      g_object_unref(layout);
      return logical.height;
    }
    if (!d->dead) {
      cairo_t* cr = ContextOf(*d);
      cairo_save(cr);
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
      pango_cairo_show_layout(cr, layout);
      cairo_restore(cr);
      Rect drawn{std::min(x, rect->left), std::min(y, rect->top),
                 std::max(x + logical.width, rect->right), std::max(y + logical.height, rect->bottom)};
      MarkDrawn(*d, (format & DT_NOCLIP) ? &drawn : rect);
    }
    g_object_unref(layout);
    return logical.height;
  });
}

bool TextOut(Hdc dc, int x, int y, std::string_view gbk) {
  return OnGui([&] {
    DcData* d = FindDc(dc);
    if (!d || d->dead || !ContextOf(*d)) return false;
    PangoLayout* layout = MakeLayout(*d, gbk, DT_NOPREFIX | DT_SINGLELINE);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    cairo_t* cr = ContextOf(*d);
    cairo_save(cr);
    if (d->bkMode == BkMode::Opaque) {
      SetSourceColor(cr, d->bkColor);
      cairo_rectangle(cr, x, y, logical.width, logical.height);
      cairo_fill(cr);
    }
    SetSourceColor(cr, d->textColor);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    Rect drawn{x, y, x + logical.width, y + logical.height};
    MarkDrawn(*d, &drawn);
    g_object_unref(layout);
    return true;
  });
}

Size GetTextExtent(Hdc dc, std::string_view gbk) {
  return OnGui([&]() -> Size {
    DcData* d = FindDc(dc);
    if (!d || !ContextOf(*d)) return {};
    PangoLayout* layout = MakeLayout(*d, gbk, DT_NOPREFIX | DT_SINGLELINE);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    g_object_unref(layout);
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
