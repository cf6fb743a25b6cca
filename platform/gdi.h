#pragma once
// Painting and drawing: update regions, BeginPaint/EndPaint, window and memory DCs,
// bitmaps, brushes, fonts, fills, block copies and GBK text drawn through pango.
// All windows of a top-level window draw into that top-level's one surface, so what a
// window DC reads back is what the screen shows.

#include <string_view>

#include "platform/types.h"

namespace platform {

// ---- Update regions ----------------------------------------------------------------------

enum class Erase { No, Yes };
// Adds the rectangle (client coordinates; null: the whole client area) to the window's update
// region. A window without WS_CLIPCHILDREN passes the area on to its children beneath it, so
// they paint again after it.
bool InvalidateRect(Hwnd window, const Rect* rect, Erase erase);
bool ValidateRect(Hwnd window, const Rect* rect);
// Bounding box of the update region; false when there is nothing to paint.
bool GetUpdateRect(Hwnd window, Rect* out);
// Paints every window with a pending update at once (parents before children), as the
// message loop would when idle.
bool UpdateWindow(Hwnd window);

struct PaintStruct {
  Hdc hdc = 0;
  bool erase = false;  // true when WM_ERASEBKGND did not erase
  Rect paint;          // bounding box of what is being painted
};
// Sends WM_ERASEBKGND when the update asked for erasing, empties the update region and
// gives a DC clipped to it.
Hdc BeginPaint(Hwnd window, PaintStruct* paint);
bool EndPaint(Hwnd window, const PaintStruct* paint);

// A DC on the window's client area, clipped as its styles say, for drawing outside WM_PAINT.
Hdc GetDC(Hwnd window);
bool ReleaseDC(Hwnd window, Hdc dc);

// ---- Memory DCs and drawing objects --------------------------------------------------------

// A DC drawing into whatever bitmap is selected into it (at first a 1 x 1 bitmap).
Hdc CreateCompatibleDC(Hdc dc);
bool DeleteDC(Hdc dc);
// A 32-bit bitmap, all pixels zero.
Hbitmap CreateCompatibleBitmap(Hdc dc, int width, int height);
Size GetBitmapSize(Hbitmap bitmap);

Hbrush CreateSolidBrush(Color color);
enum class StockObject { NullBrush, WhiteBrush, BlackBrush, DefaultGuiFont };
Hgdiobj GetStockObject(StockObject which);

struct FontSpec {
  std::string_view face;  // tried first, before the standard chain of CJK faces
  int height = -12;       // negative: character height in pixels; positive: cell height
  int weight = 400;       // 400 normal, 700 bold
  int charset = 134;
  bool italic = false;
  bool underline = false;
};
Hfont CreateFont(const FontSpec& request);

// Puts a bitmap, brush or font into the DC and returns the one it replaces (0 on failure).
// A bitmap can be selected into one memory DC at a time.
Hgdiobj SelectObject(Hdc dc, Hgdiobj object);
// Deletes a bitmap, brush or font. Stock objects and objects selected into a DC are refused.
bool DeleteObject(Hgdiobj object);

// ---- System colours ----------------------------------------------------------------------

enum : int {
  COLOR_SCROLLBAR = 0,
  COLOR_DESKTOP = 1,
  COLOR_WINDOW = 5,
  COLOR_WINDOWFRAME = 6,
  COLOR_MENU = 4,
  COLOR_MENUTEXT = 7,
  COLOR_WINDOWTEXT = 8,
  COLOR_HIGHLIGHT = 13,
  COLOR_HIGHLIGHTTEXT = 14,
  COLOR_BTNFACE = 15,
  COLOR_BTNSHADOW = 16,
  COLOR_GRAYTEXT = 17,
  COLOR_BTNTEXT = 18,
  COLOR_BTNHIGHLIGHT = 20,
  COLOR_3DDKSHADOW = 21,
  COLOR_3DLIGHT = 22,
  COLOR_INFOTEXT = 23,
  COLOR_INFOBK = 24,
  COLOR_HOTLIGHT = 26,
  COLOR_COUNT = 31,
};
Color GetSysColor(int index);
Hbrush GetSysColorBrush(int index);  // the value index + 1, usable wherever a brush is

// ---- Drawing -----------------------------------------------------------------------------

Color SetTextColor(Hdc dc, Color color);  // returns the previous value
Color GetTextColor(Hdc dc);
Color SetBkColor(Hdc dc, Color color);
enum class BkMode { Transparent = 1, Opaque = 2 };
BkMode SetBkMode(Hdc dc, BkMode mode);  // returns the previous mode
BkMode GetBkMode(Hdc dc);

bool FillRect(Hdc dc, const Rect& rect, Hbrush brush);
// A one-pixel frame inside the rectangle.
bool FrameRect(Hdc dc, const Rect& rect, Hbrush brush);

enum : uint32_t { SRCCOPY = 0x00CC0020u };
// Copies pixels as they are (alpha included) from the source DC to the destination DC.
bool BitBlt(Hdc destination, int x, int y, int width, int height, Hdc source, int sourceX,
            int sourceY, uint32_t rop);
bool StretchBlt(Hdc destination, int x, int y, int width, int height, Hdc source, int sourceX,
                int sourceY, int sourceWidth, int sourceHeight, uint32_t rop);

// Pixels read and written as colours; GetPixel gives CLR_INVALID outside the DC's area.
constexpr Color CLR_INVALID = 0xFFFFFFFFu;
Color GetPixel(Hdc dc, int x, int y);
bool SetPixel(Hdc dc, int x, int y, Color color);

// Text is GBK; it is converted for pango (an invalid sequence shows as a replacement mark).
enum : uint32_t {
  DT_LEFT = 0x0,
  DT_CENTER = 0x1,
  DT_RIGHT = 0x2,
  DT_VCENTER = 0x4,  // with DT_SINGLELINE
  DT_BOTTOM = 0x8,   // with DT_SINGLELINE
  DT_WORDBREAK = 0x10,
  DT_SINGLELINE = 0x20,
  DT_NOCLIP = 0x100,
  DT_CALCRECT = 0x400,  // only measure: the rectangle's right and bottom are set
  DT_NOPREFIX = 0x800,  // otherwise "&x" underlines x and "&&" shows one "&"
  DT_END_ELLIPSIS = 0x8000,
};
// Draws in the DC's font, text colour and background mode, clipped to the rectangle unless
// DT_NOCLIP. "\r\n" and "\n" break lines (dropped with DT_SINGLELINE). Returns the height
// of the text.
int DrawText(Hdc dc, std::string_view gbk, Rect* rect, uint32_t format);
bool TextOut(Hdc dc, int x, int y, std::string_view gbk);
Size GetTextExtent(Hdc dc, std::string_view gbk);

struct TextMetrics {
  int height = 0;  // ascent + descent: the standard line height of the font
  int ascent = 0;
  int descent = 0;
  int averageCharWidth = 0;
};
TextMetrics GetTextMetrics(Hdc dc);

}  // namespace platform
