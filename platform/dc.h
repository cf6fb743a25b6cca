#pragma once
// Device contexts and drawing objects as the code inside platform/ sees them: controls that
// draw with cairo directly take the DC's cairo context here and report what they drew, so
// the changed area reaches the screen. Not for use above platform/.

#include <cairo.h>
#include <pango/pango.h>

#include "platform/gdi.h"
#include "platform/types.h"

namespace platform::internal {

struct DcData {
  Hwnd window = 0;  // window DCs: the window drawn on; 0 for memory DCs
  Hwnd top = 0;     // window DCs: the top-level window whose surface is drawn on
  bool dead = false;  // the window is gone: drawing does nothing
  cairo_surface_t* target = nullptr;  // holds a reference
  cairo_t* cr = nullptr;  // clipped to `clip`, translated to the DC's (0, 0)
  cairo_region_t* clip = nullptr;  // device coordinates
  Point origin;  // the DC's (0, 0) in device coordinates
  Hbitmap bitmap = 0;  // memory DCs
  Hbrush brush = 0;
  Hfont font = 0;
  Color textColor = Rgb(0, 0, 0);
  Color bkColor = Rgb(255, 255, 255);
  BkMode bkMode = BkMode::Opaque;
};

struct GdiObject {
  enum class Kind { Bitmap, Brush, Font } kind = Kind::Brush;
  bool stock = false;
  Hdc selectedIn = 0;  // bitmaps: the memory DC holding it
  cairo_surface_t* surface = nullptr;  // bitmaps
  Color color = 0;  // brushes
  bool nullBrush = false;
  PangoFontDescription* font = nullptr;  // fonts
  bool underline = false;
  bool haveMetrics = false;
  TextMetrics metrics;
};

DcData* FindDc(Hdc dc);
// The DC's cairo context, made on first use (also for a dead DC, for measuring).
cairo_t* ContextOf(DcData& dc);
GdiObject* FindObject(Hgdiobj object);
// The DC's cairo context for direct drawing; null for a bad or dead DC. Pair every
// cairo_save on it with a cairo_restore.
cairo_t* DcCairo(Hdc dc);
// Reports an area drawn (logical coordinates of the DC; null: everything the DC may reach),
// so that a window DC's drawing gets presented.
void MarkDrawn(DcData& dc, const Rect* area);
// The colour of a brush or system-colour brush value; false for the null brush and bad
// handles.
bool BrushColor(Hbrush brush, Color* out);
// The font description the DC draws with (its selected font or the default GUI font).
GdiObject& DcFont(DcData& dc);
// The handle of that font. Font handles are never given out again, so the handle names one
// font for the life of the process.
Hgdiobj DcFontHandle(DcData& dc);
void SetSourceColor(cairo_t* cr, Color color);

}  // namespace platform::internal
