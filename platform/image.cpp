// Decoded images held as cairo surfaces and drawn with alpha into DCs.

#include "platform/image.h"

#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dc.h"
#include "platform/decode/decode.h"
#include "platform/internal.h"
#include "platform/memory.h"

namespace platform {
namespace {

struct ImageData {
  cairo_surface_t* surface = nullptr;
  Stream* stream = nullptr;  // kept while the image lives, as a loaded image may read it again
  Size natural;        // the picture's own size; the surface holds it smaller when loaded to cover
  uint64_t start = 0;  // where in the stream the picture begins
};

struct ImageTables {
  std::unordered_map<Himage, ImageData> images;
  std::unordered_map<Hgraphics, Hdc> graphics;
  Himage nextImage = 1;
  Hgraphics nextGraphics = 1;
  int started = 0;
};

ImageTables& Tables() {
  static auto* tables = new ImageTables;  // images live until disposed or the process ends
  return *tables;
}

Himage AddImage(cairo_surface_t* surface, Stream* stream, Size natural, uint64_t start = 0) {
  ImageTables& t = Tables();
  Himage handle = t.nextImage++;
  t.images.emplace(handle, ImageData{surface, stream, natural, start});
  return handle;
}

// Fills the rectangle with the surface stretched into it. DrawImageRect and ScalePixels share
// it, so a picture scaled ahead draws exactly as one scaled while drawing.
void FillStretched(cairo_t* cr, cairo_surface_t* surface, float x, float y, float width,
                   float height) {
  const int iw = cairo_image_surface_get_width(surface);
  const int ih = cairo_image_surface_get_height(surface);
  cairo_rectangle(cr, x, y, width, height);
  if (width == float(iw) && height == float(ih)) {
    cairo_set_source_surface(cr, surface, x, y);
  } else {
    cairo_translate(cr, x, y);
    cairo_scale(cr, width / iw, height / ih);
    cairo_set_source_surface(cr, surface, 0, 0);
    // Edges repeat outward so a scaled image keeps solid borders.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  }
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_fill(cr);
}

Size SurfaceSize(cairo_surface_t* surface) {
  return {cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface)};
}

// The rest of the stream from where it stands.
std::string ReadRest(Stream* stream) {
  std::string bytes;
  char chunk[65536];
  for (size_t n; (n = stream->Read(chunk, sizeof chunk)) > 0;) bytes.append(chunk, n);
  return bytes;
}

// The surface takes the decoded pixels over as they are, since they already are rows of
// premultiplied ARGB32 at cairo's stride: a picture is not copied once more after decoding.
cairo_surface_t* SurfaceFromPixels(Pixels&& pixels) {
  static cairo_user_data_key_t owned;
  auto* rows = new std::vector<uint32_t>(std::move(pixels.argb));
  cairo_surface_t* s = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(rows->data()), CAIRO_FORMAT_ARGB32, pixels.width,
      pixels.height, pixels.width * 4);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_set_user_data(s, &owned, rows, [](void* data) {
        delete static_cast<std::vector<uint32_t>*>(data);
      }) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    delete rows;
    return nullptr;
  }
  return s;
}

Status Load(Stream* stream, Size cover, Himage* image) {
  if (!stream || !image) return InvalidParameter;
  *image = 0;
  if (Tables().started == 0) return NotStarted;
  uint64_t start = 0;
  stream->Seek(0, Stream::Origin::Current, &start);
  std::optional<Pixels> pixels = DecodeImage(ReadRest(stream), cover.width, cover.height);
  if (!pixels) return UnknownImageFormat;
  const Size natural{pixels->naturalWidth, pixels->naturalHeight};
  cairo_surface_t* surface = SurfaceFromPixels(std::move(*pixels));
  if (!surface) return OutOfMemory;
  stream->AddRef();
  *image = AddImage(surface, stream, natural, start);
  return Ok;
}

// An image loaded to cover a smaller area and drawn larger after all is decoded whole first,
// so it never looks worse than one loaded whole. Kept as it is when that fails.
void DecodeWholeToDraw(ImageData& data, float width, float height) {
  const Size held = SurfaceSize(data.surface);
  if (held == data.natural || !data.stream) return;
  if (width <= float(held.width) && height <= float(held.height)) return;
  if (!data.stream->Seek(int64_t(data.start), Stream::Origin::Begin)) return;
  std::optional<Pixels> pixels = DecodeImage(ReadRest(data.stream));
  if (!pixels) return;
  if (cairo_surface_t* whole = SurfaceFromPixels(std::move(*pixels))) {
    cairo_surface_destroy(data.surface);
    data.surface = whole;
  }
}

}  // namespace

using namespace internal;

Status ImageStartup(uintptr_t* token) {
  return OnGui([=] {
    if (!token) return InvalidParameter;
    *token = uintptr_t(++Tables().started);
    return Ok;
  });
}

void ImageShutdown(uintptr_t) {
  OnGui([] {
    if (Tables().started > 0) --Tables().started;
  });
}

Status LoadImageFromStream(Stream* stream, Himage* image) {
  return OnGui([=] { return Load(stream, {}, image); });
}

Status LoadImageFromStreamToCover(Stream* stream, Size cover, Himage* image) {
  return OnGui([=] { return Load(stream, cover, image); });
}

Status CreateImageFromPixels(Pixels&& pixels, Himage* image) {
  return OnGui([&] {
    if (!image) return InvalidParameter;
    *image = 0;
    if (Tables().started == 0) return NotStarted;
    if (pixels.width <= 0 || pixels.height <= 0) return InvalidParameter;
    const Size size{pixels.width, pixels.height};
    cairo_surface_t* surface = SurfaceFromPixels(std::move(pixels));
    if (!surface) return OutOfMemory;
    *image = AddImage(surface, nullptr, size);
    return Ok;
  });
}

Status CreateBitmapFromHbitmap(Hbitmap bitmap, uintptr_t, Himage* image) {
  return OnGui([=] {
    if (!image) return InvalidParameter;
    *image = 0;
    if (Tables().started == 0) return NotStarted;
    GdiObject* b = FindObject(bitmap);
    if (!b || b->kind != GdiObject::Kind::Bitmap) return InvalidParameter;
    int width = cairo_image_surface_get_width(b->surface);
    int height = cairo_image_surface_get_height(b->surface);
    // A bitmap without a palette is plain RGB: its alpha byte is not used, so the copy is an
    // opaque surface (which also lets it be drawn as a straight copy). Both formats keep a
    // pixel in 32 bits with the same stride, so the rows are copied as they are.
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(copy) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(copy);
      return OutOfMemory;
    }
    cairo_surface_flush(b->surface);
    const int sourceStride = cairo_image_surface_get_stride(b->surface);
    const int copyStride = cairo_image_surface_get_stride(copy);
    const unsigned char* from = cairo_image_surface_get_data(b->surface);
    unsigned char* to = cairo_image_surface_get_data(copy);
    for (int y = 0; width > 0 && y < height; ++y) {
      std::memcpy(to + size_t(y) * copyStride, from + size_t(y) * sourceStride, size_t(width) * 4);
    }
    cairo_surface_mark_dirty(copy);
    *image = AddImage(copy, nullptr, {width, height});
    return Ok;
  });
}

Status GetImageDimension(Himage image, float* width, float* height) {
  return OnGui([=] {
    auto it = Tables().images.find(image);
    if (it == Tables().images.end() || !width || !height) return InvalidParameter;
    *width = float(it->second.natural.width);
    *height = float(it->second.natural.height);
    return Ok;
  });
}

Status ImageSelectActiveFrame(Himage image, const Guid* dimension, unsigned index) {
  return OnGui([=] {
    if (!dimension || !Tables().images.count(image)) return InvalidParameter;
    return index == 0 ? Ok : InvalidParameter;
  });
}

Status DisposeImage(Himage image) {
  return OnGui([=] {
    auto it = Tables().images.find(image);
    if (it == Tables().images.end()) return InvalidParameter;
    cairo_surface_destroy(it->second.surface);
    if (it->second.stream) it->second.stream->Release();
    Tables().images.erase(it);
    return Ok;
  });
}

Status CreateGraphicsFromHdc(Hdc dc, Hgraphics* graphics) {
  return OnGui([=] {
    if (!graphics) return InvalidParameter;
    *graphics = 0;
    if (!FindDc(dc)) return InvalidParameter;
    ImageTables& t = Tables();
    Hgraphics handle = t.nextGraphics++;
    t.graphics.emplace(handle, dc);
    *graphics = handle;
    return Ok;
  });
}

Status DeleteGraphics(Hgraphics graphics) {
  return OnGui([=] { return Tables().graphics.erase(graphics) ? Ok : InvalidParameter; });
}

Status DrawImageRect(Hgraphics graphics, Himage image, float x, float y, float width,
                     float height) {
  return OnGui([=] {
    ImageTables& t = Tables();
    auto g = t.graphics.find(graphics);
    auto img = t.images.find(image);
    if (g == t.graphics.end() || img == t.images.end()) return InvalidParameter;
    DcData* dc = FindDc(g->second);
    if (!dc || !DcCairo(g->second)) return InvalidParameter;
    if (!(width > 0 && height > 0) || dc->dead) return Ok;
    DecodeWholeToDraw(img->second, width, height);
    cairo_t* cr = DcCairo(g->second);
    SavedState saved(*dc);
    FillStretched(cr, img->second.surface, x, y, width, height);
    Rect drawn{int(std::floor(x)), int(std::floor(y)), int(std::ceil(x + width)),
               int(std::ceil(y + height))};
    MarkDrawn(*dc, &drawn);
    return Ok;
  });
}

Pixels ScalePixels(Pixels pixels, Size area) {
  if (area.width <= 0 || area.height <= 0 || pixels.width <= 0 || pixels.height <= 0 ||
      (pixels.width == area.width && pixels.height == area.height)) {
    return pixels;
  }
  Pixels scaled;
  scaled.argb.assign(size_t(area.width) * size_t(area.height), 0);
  scaled.width = scaled.naturalWidth = area.width;
  scaled.height = scaled.naturalHeight = area.height;
  cairo_surface_t* from = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(pixels.argb.data()), CAIRO_FORMAT_ARGB32, pixels.width,
      pixels.height, pixels.width * 4);
  cairo_surface_t* to = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(scaled.argb.data()), CAIRO_FORMAT_ARGB32, area.width,
      area.height, area.width * 4);
  cairo_t* cr = cairo_create(to);
  // Blending over the cleared pixels keeps each scaled pixel exactly as it was sampled.
  FillStretched(cr, from, 0, 0, float(area.width), float(area.height));
  cairo_destroy(cr);
  cairo_surface_finish(to);
  const bool drawn = cairo_surface_status(to) == CAIRO_STATUS_SUCCESS &&
                     cairo_surface_status(from) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(to);
  cairo_surface_destroy(from);
  return drawn ? scaled : pixels;
}

}  // namespace platform
