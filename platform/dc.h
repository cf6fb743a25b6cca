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
  Hwnd window = 0;                    // window DCs: the window drawn on; 0 for memory DCs
  Hwnd top = 0;                       // window DCs: the top-level window whose surface is drawn on
  bool dead = false;                  // the window is gone: drawing does nothing
  cairo_surface_t* target = nullptr;  // holds a reference
  cairo_t* cr = nullptr;              // clipped to `clip`, translated to the DC's (0, 0)
  cairo_region_t* clip = nullptr;     // device coordinates
  Point origin;                       // the DC's (0, 0) in device coordinates
  Hbitmap bitmap = 0;                 // memory DCs
  Hbrush brush = 0;
  Hfont font = 0;
  Color textColor = Rgb(0, 0, 0);
  Color bkColor = Rgb(255, 255, 255);
  BkMode bkMode = BkMode::Opaque;
  int savedStates = 0;  // saves of `cr` not yet restored
};

struct GdiObject {
  enum class Kind { Bitmap, Brush, Font } kind = Kind::Brush;
  bool stock = false;
  Hdc selectedIn = 0;                  // bitmaps: the memory DC holding it
  cairo_surface_t* surface = nullptr;  // bitmaps
  Color color = 0;                     // brushes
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
// The DC's cairo context for direct drawing; null for a bad or dead DC. Save and restore it
// only through SavedState below.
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

// ---- Saved drawing state -------------------------------------------------------------------

// Every save of a DC's cairo context goes through these, never through cairo_save and
// cairo_restore directly, so that the DC counts them: the count must be back at zero when the
// context goes (the DC is released, ended or deleted, or a memory DC is given another
// bitmap). cairo itself reports a restore too many, never one missing.
// SaveState makes the context if the DC has none yet.
void SaveState(DcData& dc);
// A restore without a save is reported and not passed on: cairo would put the context into
// an error state and every later drawing on the DC would do nothing.
void RestoreState(DcData& dc);

// A save for the length of a scope.
class SavedState {
 public:
  explicit SavedState(DcData& dc) : dc_(dc) { SaveState(dc_); }
  ~SavedState() { RestoreState(dc_); }
  SavedState(const SavedState&) = delete;
  SavedState& operator=(const SavedState&) = delete;

 private:
  DcData& dc_;
};

// Saves and restores that do not balance are a programmer error. By default a debug build
// stops at an assert; a release build writes one line on stderr and goes on, since the
// context goes with its saves all the same and what was drawn stays right: a drawing slip
// must never end the program in the user's hands.
struct DcImbalance {
  Hwnd window = 0;     // the window of a window DC; 0 for a memory DC
  int unrestored = 0;  // saves left when the context went; -1 for a restore without a save
};
using DcImbalanceReport = void (*)(const DcImbalance& imbalance);
// Replaces how an imbalance is reported; returns the report it replaces, and null puts the
// default back. Tests record it: the project's builds, sanitizer builds included, are release
// builds with debug information, in which the default only logs.
DcImbalanceReport SetDcImbalanceReport(DcImbalanceReport report);

}  // namespace platform::internal
