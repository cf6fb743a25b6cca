#pragma once
// Decoded images drawn with alpha: start-up, an image from a stream, its size in floating
// point, drawing into a floating-point rectangle (source-over, default interpolation), an
// image made from a DC bitmap, frame selection and disposal, and graphics on a DC.
// Calls report a Status; 0 is success.

#include "platform/types.h"

namespace platform {

class Stream;
struct Guid;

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

}  // namespace platform
