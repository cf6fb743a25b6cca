#include "platform/controls/static_control.h"

#include <cstring>
#include <string>

#include "platform/controls/control_state.h"
#include "platform/controls/control_support.h"
#include "platform/decode/decode.h"
#include "platform/gdi.h"
#include "platform/image.h"
#include "platform/memory.h"
#include "platform/messages.h"
#include "platform/window.h"

namespace platform {

using namespace controls;

namespace {

struct StaticState {
  Hfont font = 0;
  Himage image = 0;
  bool ownsImage = false;   // decoded here from bytes, so disposed here
  bool drewNoFill = false;  // the last paint left the background to the parent
  // The bytes a stretched picture was prepared from, to prepare it again at a new size.
  std::string pictureBytes;

  StaticState() = default;
  StaticState(const StaticState&) = delete;
  StaticState& operator=(const StaticState&) = delete;
  ~StaticState() {
    if (ownsImage && image) DisposeImage(image);
  }
};

bool IsPictureKind(Hwnd window) { return (GetWindowStyle(window) & SS_TYPEMASK) == SS_BITMAP; }

bool IsTransparent(Hwnd window, const StaticState* state) {
  return (GetWindowExStyle(window) & WS_EX_TRANSPARENT) || state->drewNoFill;
}

// A transparent static cannot paint its old pixels away, so the parent paints the area
// first; the parent passes the area on to its children, this one included.
void Repaint(Hwnd window, const StaticState* state) {
  Hwnd parent = GetParent(window);
  if (parent && IsTransparent(window, state)) {
    Rect screen = GetWindowRect(window);
    Point origin = ScreenToClient(parent, {screen.left, screen.top});
    Rect beneath{origin.x, origin.y, origin.x + screen.Width(), origin.y + screen.Height()};
    InvalidateRect(parent, &beneath, Erase::Yes);
  }
  InvalidateRect(window, nullptr, Erase::Yes);
}

bool IsStretched(Hwnd window) { return GetWindowStyle(window) & SS_REALSIZECONTROL; }

// An image owned by the control, taking the pixels over.
Himage ImageOf(Pixels&& pixels) {
  // Loading wants the image calls started; a start of our own keeps the count of whoever
  // else started them untouched.
  uintptr_t token = 0;
  ImageStartup(&token);
  Himage image = 0;
  if (CreateImageFromPixels(std::move(pixels), &image) != Ok) image = 0;
  ImageShutdown(token);
  return image;
}

// A picture at its natural size keeps its stream, as any image loaded from one does.
Himage DecodePicture(std::string_view bytes) {
  if (DetectImageKind(bytes) == ImageKind::None) return 0;
  Hglobal block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!block) return 0;
  void* data = GlobalLock(block);
  if (!data) {
    GlobalFree(block);
    return 0;
  }
  std::memcpy(data, bytes.data(), bytes.size());
  GlobalUnlock(block);
  Stream* stream = nullptr;
  if (CreateStreamOnHGlobal(block, true, &stream) != 0 || !stream) {
    GlobalFree(block);
    return 0;
  }
  // Loading wants the image calls started; a start of our own keeps the count of whoever
  // else started them untouched.
  uintptr_t token = 0;
  ImageStartup(&token);
  Himage image = 0;
  const Status status = LoadImageFromStream(stream, &image);
  ImageShutdown(token);
  stream->Release();
  return status == Ok ? image : 0;
}

// Replaces the picture; returns the previous one when it belonged to the caller.
Himage SetImage(Hwnd window, StaticState* state, Himage image, bool owned) {
  Himage previous = state->image;
  if (state->ownsImage && previous) {
    DisposeImage(previous);
    previous = 0;
  }
  state->image = image;
  state->ownsImage = owned && image;
  Repaint(window, state);
  return previous;
}

uint32_t TextFormat(uint32_t style) {
  uint32_t format = 0;
  switch (style & SS_TYPEMASK) {
    case SS_CENTER: format = DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format = DT_RIGHT | DT_WORDBREAK; break;
    case SS_LEFTNOWORDWRAP: format = DT_LEFT; break;
    default: format = DT_LEFT | DT_WORDBREAK; break;
  }
  if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
  if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  return format;
}

void DrawPicture(Hwnd window, const StaticState* state, Hdc dc) {
  float width = 0, height = 0;
  if (GetImageDimension(state->image, &width, &height) != Ok) return;
  Hgraphics graphics = 0;
  if (CreateGraphicsFromHdc(dc, &graphics) != Ok) return;
  if (IsStretched(window)) {
    Rect client = GetClientRect(window);
    DrawImageRect(graphics, state->image, 0, 0, float(client.Width()), float(client.Height()));
  } else {
    DrawImageRect(graphics, state->image, 0, 0, width, height);
  }
  DeleteGraphics(graphics);
}

void OnPaint(Hwnd window, StaticState* state) {
  PaintStruct paint;
  Hdc dc = BeginPaint(window, &paint);
  if (!dc) return;
  Hbrush brush = AskControlColors(window, WM_CTLCOLORSTATIC, dc, COLOR_BTNFACE, COLOR_WINDOWTEXT);
  bool noFill = IsNullBrush(brush);
  state->drewNoFill = noFill;
  Rect client = GetClientRect(window);
  if (!noFill && !(GetWindowExStyle(window) & WS_EX_TRANSPARENT)) FillRect(dc, client, brush);
  if (state->image) {
    DrawPicture(window, state, dc);
  } else if (!IsPictureKind(window)) {
    Selected font(dc, FontOrDefault(state->font));
    SetBkMode(dc, BkMode::Transparent);
    if (!IsWindowEnabled(window)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawText(dc, GetWindowText(window), &client, TextFormat(GetWindowStyle(window)));
  }
  EndPaint(window, &paint);
}

// The same text again changes nothing shown, so nothing is repainted (the page label is set
// to the same page at every search).
LResult OnSetText(Hwnd window, StaticState* state, const char* text) {
  const bool same = GetWindowText(window) == std::string_view(text);
  LResult result = DefWindowProc(window, WM_SETTEXT, 0, LParam(text));
  if (!same) Repaint(window, state);
  return result;
}

void OnSetFont(Hwnd window, StaticState* state, Hfont font, bool redraw) {
  state->font = font;
  if (redraw) Repaint(window, state);
}

bool Notifies(Hwnd window) { return GetWindowStyle(window) & SS_NOTIFY; }

void OnLeftDown(Hwnd window) {
  if (Notifies(window)) NotifyCommand(window, STN_CLICKED);
}

// Bytes to decode: null decodes to no picture. A stretched picture is prepared for the
// client area once (see PreparePicture), so a paint copies it instead of scaling it again,
// and it shows exactly as the same picture prepared on another thread.
bool OnSetPictureData(Hwnd window, StaticState* state, const std::string_view* bytes) {
  Himage image = 0;
  std::string kept;
  const Rect client = GetClientRect(window);
  if (bytes && IsStretched(window) && !client.Empty()) {
    if (std::optional<Pixels> pixels = PreparePicture(*bytes, {client.Width(), client.Height()})) {
      image = ImageOf(std::move(*pixels));
      if (image) kept = *bytes;
    }
  } else if (bytes) {
    image = DecodePicture(*bytes);
  }
  SetImage(window, state, image, true);
  state->pictureBytes = std::move(kept);
  return image != 0;
}

bool OnSetPicturePixels(Hwnd window, StaticState* state, Pixels* pixels) {
  Himage image = pixels ? ImageOf(std::move(*pixels)) : 0;
  SetImage(window, state, image, true);
  state->pictureBytes.clear();
  return image != 0;
}

// A picture prepared from bytes for the old size is prepared again for the new one (which
// repaints); any other picture is drawn again at the new size.
void OnSize(Hwnd window, StaticState* state) {
  if (state->pictureBytes.empty()) {
    Repaint(window, state);
    return;
  }
  const std::string bytes = std::move(state->pictureBytes);
  const std::string_view view = bytes;
  OnSetPictureData(window, state, &view);
}

LResult StaticMessage(Hwnd window, StaticState* state, Message message, WParam wParam,
                      LParam lParam) {
  switch (message) {
    case WM_PAINT: OnPaint(window, state); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETTEXT: return OnSetText(window, state, TextFromLParam(lParam));
    case WM_SETFONT: OnSetFont(window, state, Hfont(wParam), lParam != 0); return 0;
    case WM_GETFONT: return LResult(state->font);
    case WM_SIZE: OnSize(window, state); return 0;
    case WM_ENABLE:
    case WM_STYLECHANGED: Repaint(window, state); return 0;
    case WM_NCHITTEST: return Notifies(window) ? HTCLIENT : HTTRANSPARENT;
    case WM_LBUTTONDOWN: OnLeftDown(window); return 0;
    case STM_SETIMAGE:
      state->pictureBytes.clear();
      return LResult(SetImage(window, state, Himage(lParam), false));
    case STM_GETIMAGE: return LResult(state->image);
    case STM_SETPICTUREDATA:
      return OnSetPictureData(window, state, reinterpret_cast<const std::string_view*>(lParam));
    case STM_SETPICTUREPIXELS:
      return OnSetPicturePixels(window, state, reinterpret_cast<Pixels*>(lParam));
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

}  // namespace

bool SetPictureFromBytes(Hwnd staticControl, std::string_view bytes) {
  return Send(staticControl, STM_SETPICTUREDATA, 0, LParam(&bytes)) != 0;
}

std::optional<Pixels> PreparePicture(std::string_view bytes, Size area) {
  std::optional<Pixels> pixels = DecodeImage(bytes, area.width, area.height);
  if (pixels) pixels = ScalePixels(std::move(*pixels), area);
  return pixels;
}

bool SetPicturePixels(Hwnd staticControl, Pixels pixels) {
  return Send(staticControl, STM_SETPICTUREPIXELS, 0, LParam(&pixels)) != 0;
}

LResult StaticProc(Hwnd window, Message message, WParam wParam, LParam lParam) {
  return ControlState<StaticState>::Procedure(window, message, wParam, lParam, StaticMessage);
}

}  // namespace platform
