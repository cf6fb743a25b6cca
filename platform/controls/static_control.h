#pragma once
// The static control ("Static"): a label or a picture.
//
// A label fills its client area with the brush its parent gives for WM_CTLCOLORSTATIC and
// draws its text in the text colour the parent set on the DC. A transparent label
// (WS_EX_TRANSPARENT, or a parent answering with the null brush) draws only its text over
// whatever lies beneath; when its text changes, the area beneath it is repainted first so
// the old text does not stay. Text is word-wrapped from the top, or with SS_CENTERIMAGE one
// line centred vertically; SS_CENTER and SS_RIGHT align it.
//
// A picture (SS_BITMAP) draws its image over the background: at natural size from the
// top-left corner, or with SS_REALSIZECONTROL stretched to the whole client area without
// keeping the aspect ratio. The image comes from encoded bytes (SetPictureFromBytes), from
// pixels made ready on any thread (PreparePicture, SetPicturePixels) or from an image handle
// (STM_SETIMAGE).
//
// Without SS_NOTIFY a static lets the mouse through to the window beneath (HTTRANSPARENT);
// with it, a left press sends WM_COMMAND with STN_CLICKED to the parent.

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/decode/decode.h"
#include "platform/types.h"

namespace platform {

inline constexpr std::string_view kStaticClass = "Static";

enum : uint32_t {
  SS_LEFT = 0x0,
  SS_CENTER = 0x1,
  SS_RIGHT = 0x2,
  SS_LEFTNOWORDWRAP = 0xC,  // left-aligned, lines not wrapped
  SS_BITMAP = 0xE,          // a picture
  SS_TYPEMASK = 0x1F,
  SS_REALSIZECONTROL = 0x40,  // the picture is stretched to the client area
  SS_NOPREFIX = 0x80,         // "&" is shown as it is
  SS_NOTIFY = 0x100,
  SS_CENTERIMAGE = 0x200,  // text: one line, centred vertically
};

// Our own control messages. STM_SETPICTUREDATA: lParam points to a std::string_view of
// encoded picture bytes. STM_SETPICTUREPIXELS: lParam points to Pixels, which the control
// takes over. Both return 1 when a picture is shown afterwards, 0 when not.
enum : Message {
  STM_SETPICTUREDATA = 0x0400 + 0x70,
  STM_SETPICTUREPIXELS = 0x0400 + 0x71,
};

// Shows the picture decoded from the bytes (PNG, JPEG, GIF, BMP, ICO/CUR or PCX, recognised
// by their leading bytes). Bytes shorter than 8, of another kind, or that do not decode give
// no picture: the previous picture is dropped either way. Returns whether a picture shows.
// May be called from any thread (the work is carried to the GUI thread).
bool SetPictureFromBytes(Hwnd staticControl, std::string_view bytes);

// What a picture control stretching its picture into a client area of `area` shows for the
// bytes, decoded and already scaled to that size, so that showing it (SetPicturePixels) costs
// a copy instead of a decode and a scaled draw at every paint. Decoding a file from another
// host can take long and hold much memory, so this runs on any thread and keeps only the
// area's pixels. nullopt when the bytes do not decode, as SetPictureFromBytes shows nothing.
std::optional<Pixels> PreparePicture(std::string_view bytes, Size area);

// Shows the pixels as the picture, drawn as any picture is; an empty picture shows none.
// Returns whether a picture shows. Any thread.
bool SetPicturePixels(Hwnd staticControl, Pixels pixels);

// Registered by RegisterStandardControls.
LResult StaticProc(Hwnd window, Message message, WParam wParam, LParam lParam);

}  // namespace platform
