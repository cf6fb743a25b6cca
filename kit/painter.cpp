/*
 * Composes a kit control's picture from a copy of what its parent painted beneath it and an image
 * placed over that copy. CaptureBackground runs in the control's own paint and keeps that copy in
 * the cache property, which every later PaintComposite reuses. PlaceImage reads the placement
 * property and uses FitInside for the proportional case.
 */
#include "kit/painter.h"

#include <cmath>

#include "kit/properties.h"
#include "platform/gdi.h"
#include "platform/image.h"
#include "platform/window.h"

namespace kit {

using namespace platform;

namespace {

// Uses the window rectangle, so the size includes any non-client area.
Size WindowSize(Hwnd window) {
  const Rect r = GetWindowRect(window);
  return {r.Width(), r.Height()};
}

// Conversions from floating point to integer truncate toward zero, in double precision.
int Truncate(double value) { return int(std::trunc(value)); }

struct Placed {
  float x, y, width, height;
};

Placed PlaceImage(Hwnd window, Himage image, Size box) {
  float imageWidth = 0, imageHeight = 0;
  GetImageDimension(image, &imageWidth, &imageHeight);
  // An unknown or missing placement code draws the image at its own size at the top-left. For
  // FitCentred, a 300x100 image in a 200x200 box fits to 200x66 and is placed at (0, 67).
  switch (Placement(GetProp(window, kBackTypeKey))) {
    case Placement::Stretch: return {0, 0, float(box.width), float(box.height)};
    case Placement::FitCentred: {
      const Size fit =
          FitInside(Truncate(imageWidth), Truncate(imageHeight), box.width, box.height);
      return {float(Truncate((box.width - fit.width) / 2.0)),
              float(Truncate((box.height - fit.height) / 2.0)), float(fit.width),
              float(fit.height)};
    }
    default: return {0, 0, imageWidth, imageHeight};
  }
}

}  // namespace

Hbitmap CaptureBackground(Hwnd window, Hdc paintDc) {
  const Size size = WindowSize(window);
  // The old cache is deleted before its property is replaced, so repeated paints do not pile up
  // bitmaps.
  if (const Hbitmap old = Hbitmap(GetProp(window, kCacheBitmapKey))) DeleteObject(old);
  const Hbitmap bitmap = CreateCompatibleBitmap(paintDc, size.width, size.height);
  const Hdc memory = CreateCompatibleDC(paintDc);
  const Hgdiobj previous = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, size.width, size.height, paintDc, 0, 0, SRCCOPY);
  SelectObject(memory, previous);
  DeleteDC(memory);
  SetProp(window, kCacheBitmapKey, bitmap);
  return bitmap;
}

void PaintComposite(Hwnd window, Hdc target, Himage image) {
  const Hbitmap cache = Hbitmap(GetProp(window, kCacheBitmapKey));
  if (!cache) return;
  const Size size = WindowSize(window);
  // A window DC is fetched only when no target is given, and only that DC is released at the end.
  const Hdc windowDc = target ? 0 : GetDC(window);
  if (!target) target = windowDc;

  const Hdc memory = CreateCompatibleDC(target);
  const Hbitmap canvas = CreateCompatibleBitmap(target, size.width, size.height);
  const Hgdiobj previous = SelectObject(memory, canvas);
  Hgraphics graphics = 0;
  CreateGraphicsFromHdc(memory, &graphics);

  Himage background = 0;
  // The cache is wrapped as an image for each composition, stretched over the whole canvas and
  // disposed once drawn.
  CreateBitmapFromHbitmap(cache, 0, &background);
  DrawImageRect(graphics, background, 0, 0, float(size.width), float(size.height));
  DisposeImage(background);
  if (image) {
    const Placed at = PlaceImage(window, image, size);
    DrawImageRect(graphics, image, at.x, at.y, at.width, at.height);
  }
  BitBlt(target, 0, 0, size.width, size.height, memory, 0, 0, SRCCOPY);

  DeleteGraphics(graphics);
  SelectObject(memory, previous);
  DeleteObject(canvas);
  DeleteDC(memory);
  if (windowDc) ReleaseDC(window, windowDc);
}

Himage StateImage(Hwnd window) {
  std::string_view key = kNormalImageKey;
  switch (DrawState(GetProp(window, kDrawStateKey))) {
    case DrawState::Hover: key = kHoverImageKey; break;
    case DrawState::Down: key = kDownImageKey; break;
    case DrawState::Disabled: key = kDisabledImageKey; break;
    default: break;
  }
  if (const Himage image = Himage(GetProp(window, key))) return image;
  return Himage(GetProp(window, kNormalImageKey));
}

Size FitInside(int imageWidth, int imageHeight, int boxWidth, int boxHeight) {
  Size fit{imageWidth, imageHeight};
  if (imageWidth > boxWidth) {
    // For 100x400 in a 200x200 box the width step is skipped and the height step gives 50x200. A
    // height that is still too tall after the width step is shrunk again here.
    fit = {boxWidth, Truncate(double(imageHeight) * boxWidth / imageWidth)};
  }
  if (fit.height > boxHeight) {
    fit = {Truncate(double(fit.width) * boxHeight / fit.height), boxHeight};
  }
  return fit;
}

void InvalidateInParent(Hwnd window) {
  const Rect screen = GetWindowRect(window);
  if (const Hwnd parent = GetParent(window)) {
    // The screen top-left is turned into the parent's client coordinates, so the invalidated area
    // matches the pixels the next capture copies.
    const Point at = ScreenToClient(parent, {screen.left, screen.top});
    const Rect beneath{at.x, at.y, at.x + screen.Width(), at.y + screen.Height()};
    InvalidateRect(parent, &beneath, Erase::No);
  }
  InvalidateRect(window, nullptr, Erase::No);
}

}  // namespace kit
