#pragma once
// Decoded images drawn with alpha: start-up, an image from a stream, its size in floating
// point, drawing into a floating-point rectangle (source-over, default interpolation), an
// image made from a DC bitmap, frame selection and disposal, and graphics on a DC.
// Calls report a Status; 0 is success.

#include "platform/types.h"

namespace platform {

class Stream;
struct Guid;
struct Pixels;

enum Status : int {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  OutOfMemory = 3,
  NotImplemented = 6,
  UnknownImageFormat = 13,
  NotStarted = 18,
};

// Must be called once before any other call of this header; the token goes to ImageShutdown.
Status ImageStartup(uintptr_t* token);
void ImageShutdown(uintptr_t token);

// Reads the whole stream from its start and decodes it (PNG, JPEG, GIF's first frame, BMP,
// ICO/CUR, PCX, recognised by the leading bytes). The image keeps a reference to the stream
// until it is disposed. UnknownImageFormat for anything that does not decode.
Status LoadImageFromStream(Stream* stream, Himage* image);
// The same for an image drawn only into areas of `cover` or smaller: a JPEG is decoded at the
// smallest reduction that still covers that size (see DecodeImage). The image keeps its own
// size, and drawn larger after all it is decoded whole first.
Status LoadImageFromStreamToCover(Stream* stream, Size cover, Himage* image);
// An image that takes the decoded pixels over as they are (see decode.h); an empty picture is
// InvalidParameter.
Status CreateImageFromPixels(Pixels&& pixels, Himage* image);
// A copy of a DC bitmap as an opaque image (the bitmap's alpha is not used).
Status CreateBitmapFromHbitmap(Hbitmap bitmap, uintptr_t palette, Himage* image);
Status GetImageDimension(Himage image, float* width, float* height);
// Images hold one frame; frame 0 of any dimension is selected, others are InvalidParameter.
Status ImageSelectActiveFrame(Himage image, const Guid* dimension, unsigned index);
Status DisposeImage(Himage image);

// Graphics on a DC: draws go straight into the DC's bitmap or window, clipped like the DC.
Status CreateGraphicsFromHdc(Hdc dc, Hgraphics* graphics);
Status DeleteGraphics(Hgraphics graphics);
// Scales the whole image into the rectangle and blends it source-over.
Status DrawImageRect(Hgraphics graphics, Himage image, float x, float y, float width, float height);

// The pixels scaled to exactly `area` as DrawImageRect scales an image into a rectangle of
// that size: drawn at their new size, they blend into the same pixels as the original drawn
// scaled. Pixels of that size already, or an empty area, come back as they are. Uses no
// handle, so any thread may call it: a large picture can be made small off the GUI thread.
Pixels ScalePixels(Pixels pixels, Size area);

}  // namespace platform
