// The kit's repaints against bare cairo doing the same pixel work on the same surfaces.
//
// Hover: a 60 x 28 image button told the mouse moved over it (its procedure, through Send),
// which composes the hover face over its cached background and copies the result into the
// window, against one cairo copy of the cache, one blend of the face and one copy into the
// window's surface.
//
// Picture box: a 148 x 60 box over its parent invalidated and painted (the parent's area
// erased, the background captured, a 182 x 63 image composed, the result copied), against one
// fill of the area, one copy of it into a cache, one copy of the cache, one blend of the
// image and one copy into the window's surface.
//
// Presenting to the screen is left out of both sides.

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <vector>

#include "kit/kit_startup.h"
#include "kit/png_button.h"
#include "kit/png_picture_box.h"
#include "kit/properties.h"
#include "platform/dc.h"
#include "platform/display/headless.h"
#include "platform/gdi.h"
#include "platform/image.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "png_fixture.h"

namespace {

using namespace platform;

constexpr Color kBody = Rgb(0, 46, 62);

std::string FacePng(int width, int height) {
  std::vector<testing::Rgba> pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) pixels.push_back({86, 87, 89, uint8_t(150 + (x + y) % 60)});
  }
  return testing::EncodePng(width, height, pixels);
}

// A window with the main window's body colour, erased by its class brush.
struct Scene {
  Scene() {
    screen = StartHeadless();
    kit::KitStartup();
    static const Hbrush body = CreateSolidBrush(kBody);
    RegisterClass({"BenchBody", DefWindowProc, 0, Cursor::Arrow, body});
    top = CreateWindow(0, "BenchBody", "", WS_POPUP | WS_VISIBLE, 0, 0, 575, 550, 0);
    RunUntilIdle();
  }
  ~Scene() {
    Stop();
    kit::FreeFrameDimensionBuffer();
  }
  display::HeadlessDisplay* screen = nullptr;
  Hwnd top = 0;
};

// The pixels of an image as a cairo surface of its own.
cairo_surface_t* SurfaceOfImage(Himage image, int width, int height) {
  Hdc dc = CreateCompatibleDC(0);
  Hbitmap bitmap = CreateCompatibleBitmap(dc, width, height);
  Hgdiobj old = SelectObject(dc, bitmap);
  Hgraphics g = 0;
  CreateGraphicsFromHdc(dc, &g);
  DrawImageRect(g, image, 0, 0, float(width), float(height));
  DeleteGraphics(g);
  cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(copy);
  cairo_set_source_surface(cr, cairo_get_target(internal::DcCairo(dc)), 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return copy;
}

// Copies the cache, blends the image over it and copies the result into the window's
// surface at (x, y): what a kit composition does to the pixels.
void ComposeBare(cairo_surface_t* window, cairo_surface_t* cache, cairo_surface_t* image, int x,
                 int y, int width, int height) {
  cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(scratch);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, cache, 0, 0);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_t* out = cairo_create(window);
  cairo_rectangle(out, x, y, width, height);
  cairo_clip(out);
  cairo_set_operator(out, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(out, scratch, x, y);
  cairo_paint(out);
  cairo_destroy(out);
  cairo_surface_destroy(scratch);
  cairo_surface_flush(window);
}

cairo_surface_t* WindowSurface(Hwnd window, Hdc* dc) {
  *dc = GetDC(window);
  return cairo_get_target(internal::DcCairo(*dc));
}

// ---- Hover -------------------------------------------------------------------------------

struct HoverScene : Scene {
  HoverScene() {
    kit::PngButton button;
    window = button.Create(top, 139, 94, 60, 28);
    const std::string face = FacePng(64, 27);
    button.SetImageData(face, face);
    RunUntilIdle();
    // The pointer rests over the button, as during a real hover.
    screen->MoveMouse(ClientToScreen(window, {30, 14}));
    RunUntilIdle();
  }
  Hwnd window = 0;
};

void BM_HoverThroughKit(benchmark::State& state) {
  HoverScene scene;
  const LParam point = MakeLParam(30, 14);
  for (auto _ : state) {
    SetProp(scene.window, kit::kDrawStateKey, uintptr_t(kit::DrawState::Normal));
    Send(scene.window, WM_MOUSEMOVE, 0, point);
  }
  benchmark::DoNotOptimize(scene.screen->PixelAt(SurfaceOf(scene.top), {150, 100}));
}
BENCHMARK(BM_HoverThroughKit);

void BM_HoverBareCairo(benchmark::State& state) {
  HoverScene scene;
  Hdc windowDc = 0;
  cairo_surface_t* window = WindowSurface(scene.top, &windowDc);
  Hdc cacheDc = CreateCompatibleDC(0);
  SelectObject(cacheDc, Hbitmap(GetProp(scene.window, kit::kCacheBitmapKey)));
  cairo_surface_t* cache = cairo_get_target(internal::DcCairo(cacheDc));
  cairo_surface_t* face =
      SurfaceOfImage(Himage(GetProp(scene.window, kit::kHoverImageKey)), 64, 27);
  for (auto _ : state) ComposeBare(window, cache, face, 139, 94, 60, 28);
  cairo_surface_destroy(face);
  DeleteDC(cacheDc);
  ReleaseDC(scene.top, windowDc);
}
BENCHMARK(BM_HoverBareCairo);

// ---- Picture box -------------------------------------------------------------------------

struct PanelScene : Scene {
  PanelScene() {
    panel.Create(top, 396, 52, 148, 60);
    panel.SetBackImageData(FacePng(182, 63));
    RunUntilIdle();
  }
  kit::PngPictureBox panel;
};

void BM_PictureBoxThroughKit(benchmark::State& state) {
  PanelScene scene;
  for (auto _ : state) {
    scene.panel.Invalidate();
    UpdateWindow(scene.top);
  }
  benchmark::DoNotOptimize(scene.screen->PixelAt(SurfaceOf(scene.top), {400, 60}));
}
BENCHMARK(BM_PictureBoxThroughKit);

void BM_PictureBoxBareCairo(benchmark::State& state) {
  PanelScene scene;
  Hdc windowDc = 0;
  cairo_surface_t* window = WindowSurface(scene.top, &windowDc);
  const Hwnd box = scene.panel.WindowHandle();
  cairo_surface_t* image = SurfaceOfImage(Himage(GetProp(box, kit::kBackImageKey)), 182, 63);
  for (auto _ : state) {
    cairo_t* cr = cairo_create(window);
    cairo_set_source_rgb(cr, 0, 46 / 255.0, 62 / 255.0);
    cairo_rectangle(cr, 396, 52, 148, 60);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_t* cache = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 148, 60);
    cr = cairo_create(cache);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, window, -396, -52);
    cairo_paint(cr);
    cairo_destroy(cr);
    ComposeBare(window, cache, image, 396, 52, 148, 60);
    cairo_surface_destroy(cache);
  }
  cairo_surface_destroy(image);
  ReleaseDC(scene.top, windowDc);
}
BENCHMARK(BM_PictureBoxBareCairo);

}  // namespace

BENCHMARK_MAIN();
