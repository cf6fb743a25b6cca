#pragma once
// The window properties the kit keeps its state in, with the codes stored in them. A kit
// object holds nothing but a window handle: a control's type, images, placement, draw state,
// cached background and saved procedure all live here, on the control's own window, so one
// object can be bound to several windows in turn and each keeps working afterwards.
//
//   key                       window                       value
//   PngControl_Type           kit control                  ControlType
//   PngControl_WndProc        kit control, hooked parent   the procedure before the kit's
//   PngControl_CacheBitmap    kit control                  parent's picture under it (bitmap)
//   PngControl_BackType       kit control                  Placement of its image
//   PngControl_BackImage      picture box                  background image
//   PngControl_NormalImage    button                       image of Normal, fallback of all
//   PngControl_OverlImage     button                       image of Hover
//   PngControl_DownImage      button                       image of Down
//   PngControl_DisableImage   button                       image of Disabled
//   Tessil_DrawState          button                       DrawState
//   PngControl_IsFoucs        button                       1 while it has the keyboard focus
//   PngControl_TextColor      control of type TextColored  its text colour
//   Tessil_ToolTips           kit control                  1 once a tool of the kit's tooltip
//   Tessil_Thread, Tessil_Image, Tessil_Stream, TessilHitMove
//                             "TessilLoadDialog" window    what it frees on destroy; drag flag
//
// The keys are spelled exactly as other code that reads these properties expects them.

#include <cstdint>
#include <string_view>

namespace kit {

inline constexpr std::string_view kTypeKey = "PngControl_Type";
inline constexpr std::string_view kSavedProcKey = "PngControl_WndProc";
inline constexpr std::string_view kCacheBitmapKey = "PngControl_CacheBitmap";
inline constexpr std::string_view kBackTypeKey = "PngControl_BackType";
inline constexpr std::string_view kBackImageKey = "PngControl_BackImage";
inline constexpr std::string_view kNormalImageKey = "PngControl_NormalImage";
inline constexpr std::string_view kHoverImageKey = "PngControl_OverlImage";
inline constexpr std::string_view kDownImageKey = "PngControl_DownImage";
inline constexpr std::string_view kDisabledImageKey = "PngControl_DisableImage";
inline constexpr std::string_view kDrawStateKey = "Tessil_DrawState";
inline constexpr std::string_view kHasFocusKey = "PngControl_IsFoucs";
inline constexpr std::string_view kTextColorKey = "PngControl_TextColor";
inline constexpr std::string_view kIsToolKey = "Tessil_ToolTips";
inline constexpr std::string_view kThreadKey = "Tessil_Thread";
inline constexpr std::string_view kImageKey = "Tessil_Image";
inline constexpr std::string_view kStreamKey = "Tessil_Stream";
inline constexpr std::string_view kHitMoveKey = "TessilHitMove";

// What "PngControl_Type" holds. A window without the property is no kit control.
enum class ControlType : uintptr_t {
  None = 0,
  PictureBox = 2,
  Button = 3,
  // An edit-style control that takes its text colour from "PngControl_TextColor". The parent
  // hook serves it; no operation of the kit makes one.
  TextColored = 4,
};

// What "PngControl_BackType" holds: where the control's image goes. Any value but Stretch
// and FitCentred (0 when never set) draws the image at its natural size from the top-left
// corner, cut off at the control's edges.
enum class Placement : uintptr_t {
  NaturalSize = 0,
  Stretch = 1,     // stretched to the whole control
  FitCentred = 2,  // shrunk proportionally to fit (never enlarged) and centred
};

// What "Tessil_DrawState" holds on a button (0 when never set).
enum class DrawState : uintptr_t { Normal = 0, Hover = 1, Down = 2, Disabled = 3 };

}  // namespace kit
