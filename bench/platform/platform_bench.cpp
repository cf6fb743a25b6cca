// The window system against bare cairo doing the same pixel work on the same surfaces.
//
// Compose: a 60 x 28 image with alpha over a captured background, copied to a window DC,
// the way an image button repaints on hover (memory DC, bitmap, graphics, background image,
// state image, block copy); presenting is left to the repaint pair. Repaint: a 575 x 550 window with 17 children erased and painted
// in full, against one cairo fill of the area and one copy of it to the screen.

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstring>
#include <vector>

#include "platform/dc.h"
#include "platform/display/headless.h"
#include "platform/gdi.h"
#include "platform/image.h"
#include "platform/memory.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "png_fixture.h"

namespace platform {
namespace {

// The size of the button being repainted: the cache, the face and every copy use it.
constexpr int kW = 60, kH = 28;

// Copies the encoded bytes into a global block, reads it through a stream into a decoded image,
// and releases the stream once the image is loaded.
Himage ImageOf(const std::string& bytes) {
  Hglobal block = GlobalAlloc(GMEM_FIXED, bytes.size());
  std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
  GlobalUnlock(block);
  Stream* stream = nullptr;
  CreateStreamOnHGlobal(block, true, &stream);
  Himage image = 0;
  LoadImageFromStream(stream, &image);
  stream->Release();
  return image;
}

std::string FaceImage() {
  std::vector<testing::Rgba> pixels;
  // Alpha runs from 150 to 209 with x + y: (0, 0) gives 150 and (59, 27) gives 150 + 86 % 60 =
  // 176. Every pixel is partly transparent, so the OVER blend works on every pixel.
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) pixels.push_back({86, 87, 89, uint8_t(150 + (x + y) % 60)});
  }
  return testing::EncodePng(kW, kH, pixels);
}

struct ComposeScene {
  ComposeScene() {
    StartHeadless();
    ImageStartup(&token);
    RegisterClass({"BenchPlain", DefWindowProc, 0, Cursor::Arrow, GetSysColorBrush(COLOR_BTNFACE)});
    top = CreateWindow(0, "BenchPlain", "", WS_POPUP | WS_VISIBLE, 0, 0, 575, 550, 0);
    // A transparent child at (139, 94) that stands in for the image button.
    button = CreateWindow(WS_EX_TRANSPARENT, "BenchPlain", "", WS_CHILD | WS_VISIBLE, 139, 94, kW,
                          kH, top);
    // Lets the first erase and paint finish so the capture below finds painted pixels.
    RunUntilIdle();
    face = ImageOf(FaceImage());
    // The captured background, as the kit keeps it between paints.
    Hdc dc = GetDC(button);
    Hdc memory = CreateCompatibleDC(dc);
    cache = CreateCompatibleBitmap(dc, kW, kH);
    Hgdiobj old = SelectObject(memory, cache);
    // The cache keeps what the button's DC showed after that first paint, and both benchmarks
    // compose over it.
    BitBlt(memory, 0, 0, kW, kH, dc, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(button, dc);
  }
  ~ComposeScene() {
    DisposeImage(face);
    DeleteObject(cache);
    ImageShutdown(token);
    Stop();
  }
  uintptr_t token = 0;
  Hwnd top = 0, button = 0;
  Himage face = 0;
  Hbitmap cache = 0;
};

// Each iteration builds and frees the memory DC, bitmap, graphics object and background image, as
// a hover repaint does, so that allocation is part of the measured time.
void BM_ComposeThroughWindowSystem(benchmark::State& state) {
  ComposeScene scene;
  for (auto _ : state) {
    Hdc target = GetDC(scene.button);
    Hdc memory = CreateCompatibleDC(target);
    Hbitmap bitmap = CreateCompatibleBitmap(target, kW, kH);
    Hgdiobj old = SelectObject(memory, bitmap);
    Hgraphics g = 0;
    CreateGraphicsFromHdc(memory, &g);
    Himage background = 0;
    // The background is made from the cache bitmap each time and disposed as soon as it is drawn.
    CreateBitmapFromHbitmap(scene.cache, 0, &background);
    DrawImageRect(g, background, 0, 0, kW, kH);
    DisposeImage(background);
    // Drawn after the background so the face blends over it.
    DrawImageRect(g, scene.face, 0, 0, kW, kH);
    // Copies to the button DC's own origin; the bare version reaches the same pixels at (139, 94)
    // on the surface behind that DC.
    BitBlt(target, 0, 0, kW, kH, memory, 0, 0, SRCCOPY);
    DeleteGraphics(g);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(scene.button, target);
  }
}
BENCHMARK(BM_ComposeThroughWindowSystem);

void BM_ComposeBareCairo(benchmark::State& state) {
  ComposeScene scene;
  // The same surfaces: the window's pixels, the cached background and the decoded face.
  Hdc dc = GetDC(scene.button);
  cairo_surface_t* window = cairo_get_target(internal::DcCairo(dc));
  // Selecting the cache bitmap makes this DC's cairo target the cache's own pixels, which are read
  // in place with no copy.
  Hdc cacheDc = CreateCompatibleDC(0);
  SelectObject(cacheDc, scene.cache);
  cairo_surface_t* cache = cairo_get_target(internal::DcCairo(cacheDc));
  cairo_surface_t* face = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
  {
    // The face is decoded into a bitmap and copied into a plain ARGB32 surface once, outside the
    // timed loop, so the loop measures only the pixel work.
    Hdc faceDc = CreateCompatibleDC(0);
    Hbitmap faceBitmap = CreateCompatibleBitmap(faceDc, kW, kH);
    SelectObject(faceDc, faceBitmap);
    Hgraphics g = 0;
    CreateGraphicsFromHdc(faceDc, &g);
    DrawImageRect(g, scene.face, 0, 0, kW, kH);
    DeleteGraphics(g);
    cairo_t* cr = cairo_create(face);
    cairo_set_source_surface(cr, cairo_get_target(internal::DcCairo(faceDc)), 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    DeleteDC(faceDc);
    DeleteObject(faceBitmap);
  }
  for (auto _ : state) {
    // A fresh scratch surface each round matches the bitmap created in every round above.
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
    cairo_t* cr = cairo_create(scratch);
    cairo_set_source_surface(cr, cache, 0, 0);
    // SOURCE replaces rather than blends, so the scratch starts as an exact copy of the cache.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_set_source_surface(cr, face, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_t* out = cairo_create(window);
    cairo_rectangle(out, 139, 94, kW, kH);
    // The clip keeps the SOURCE paint to the button's rectangle; without it, the transparent area
    // beyond the scratch surface would be written over the rest of the window.
    cairo_clip(out);
    cairo_set_source_surface(out, scratch, 139, 94);
    cairo_set_operator(out, CAIRO_OPERATOR_SOURCE);
    cairo_paint(out);
    cairo_destroy(out);
    cairo_surface_destroy(scratch);
    // Finishes cairo's drawing before the pixel data is read below.
    cairo_surface_flush(window);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(window));
  }
  cairo_surface_destroy(face);
  DeleteDC(cacheDc);
  ReleaseDC(scene.button, dc);
}
BENCHMARK(BM_ComposeBareCairo);

// Every window of this class paints its whole client area with the COLOR_WINDOW brush and leaves
// other messages to DefWindowProc.
LResult FillsItself(Hwnd w, Message m, WParam wp, LParam lp) {
  if (m != WM_PAINT) return DefWindowProc(w, m, wp, lp);
  PaintStruct ps;
  Hdc dc = BeginPaint(w, &ps);
  FillRect(dc, GetClientRect(w), GetSysColorBrush(COLOR_WINDOW));
  EndPaint(w, &ps);
  return 0;
}

void BM_RepaintThroughWindowSystem(benchmark::State& state) {
  display::HeadlessDisplay* screen = StartHeadless();
  RegisterClass({"BenchFilled", FillsItself, 0, Cursor::Arrow, GetSysColorBrush(COLOR_BTNFACE)});
  Hwnd top = CreateWindow(0, "BenchFilled", "", WS_POPUP | WS_VISIBLE, 0, 0, 575, 550, 0);
  // The main window's controls: 17 children of assorted sizes, one nested.
  const Rect children[] = {
      {8, 136, 192, 160}, {208, 96, 312, 120}, {139, 94, 199, 122}, {341, 40, 369, 73},
      {8, 11, 24, 27},    {30, 7, 176, 31},    {255, 40, 298, 72},  {73, 94, 133, 122},
      {7, 94, 67, 122},   {301, 40, 329, 73},  {8, 39, 247, 72},    {-4, 0, 584, 4},
      {396, 8, 543, 112}, {6, 136, 570, 529},  {288, 75, 376, 131}, {0, 44, 148, 104}};
  // The 16 rectangles make 16 direct children; the one nested inside the child at x = 396 brings
  // the count to 17.
  Hwnd preview = 0;
  for (const Rect& r : children) {
    Hwnd c = CreateWindow(0, "BenchFilled", "", WS_CHILD | WS_VISIBLE, r.left, r.top, r.Width(),
                          r.Height(), top);
    // Only one rectangle starts at 396, so this picks the parent for the nested child.
    if (r.left == 396) preview = c;
  }
  CreateWindow(0, "BenchFilled", "", WS_CHILD | WS_VISIBLE, 4, 5, 140, 50, preview);
  RunUntilIdle();
  for (auto _ : state) {
    // A null rectangle marks the whole client area, with erasing. RunUntilIdle then delivers the
    // erase and paint messages to the top window and its children.
    InvalidateRect(top, nullptr, Erase::Yes);
    RunUntilIdle();
  }
  // Reading a pixel after the loop keeps the painted result in use.
  benchmark::DoNotOptimize(screen->PixelAt(SurfaceOf(top), {1, 1}));
  Stop();
}
BENCHMARK(BM_RepaintThroughWindowSystem);

void BM_RepaintBareCairo(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 575, 550);
  // Stands in for the screen: 575 × 550 = 316,250 pixels of four bytes.
  std::vector<uint32_t> screen(575 * 550);
  for (auto _ : state) {
    cairo_t* cr = cairo_create(surface);
    // 240 / 255 per channel is the grey filled on every round.
    cairo_set_source_rgb(cr, 240 / 255.0, 240 / 255.0, 240 / 255.0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_rectangle(cr, 0, 0, 575, 550);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    // The surface's row stride comes from cairo and may differ from 575 × 4 = 2300 bytes, so rows
    // are copied one at a time at that stride.
    for (int y = 0; y < 550; ++y) std::memcpy(&screen[size_t(y) * 575], data + y * stride, 575 * 4);
    benchmark::DoNotOptimize(screen.data());
  }
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_RepaintBareCairo);

}  // namespace
}  // namespace platform

BENCHMARK_MAIN();
