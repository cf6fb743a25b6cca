// Composition of a kit control over its parent's picture: the captured background with the
// image blended source-over, placed as the control's placement code says.

#include "kit/painter.h"
#include "kit/png_picture_box.h"
#include "kit/properties.h"
#include "kit_fixture.h"

namespace kit::testing {
namespace {

TEST(FitInside, ShrinksProportionallyAndNeverEnlarges) {
  struct Case {
    Size image, box, fit;
  } cases[] = {
      {{300, 100}, {150, 100}, {150, 50}}, {{100, 300}, {150, 100}, {33, 100}},
      {{200, 200}, {148, 60}, {60, 60}},   {{20, 10}, {60, 28}, {20, 10}},  // smaller: its own size
      {{60, 28}, {60, 28}, {60, 28}},                                       // equal
      {{182, 63}, {148, 60}, {148, 51}},  // wider first, then fits the height already
      {{7, 1000}, {148, 60}, {0, 60}},    // a sliver truncates to nothing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitInside(c.image.width, c.image.height, c.box.width, c.box.height), c.fit)
        << c.image.width << " x " << c.image.height << " in " << c.box.width << " x "
        << c.box.height;
  }
}

class CompositionTest : public KitTest {};

// A picture box with a half-transparent image of one colour: where the placement puts the
// image the screen shows the image over the stripes, elsewhere the stripes alone.
TEST_F(CompositionTest, PlacementsOverTheParentsPicture) {
  const Rgba colour{230, 20, 60, 140};
  struct Case {
    const char* name;
    Size image, box;
    Placement placement;
    Rect drawn;  // in the box's client coordinates
  } cases[] = {
      {"fit, wide", {300, 100}, {150, 100}, Placement::FitCentred, {0, 25, 150, 75}},
      {"fit, tall", {100, 300}, {150, 100}, Placement::FitCentred, {58, 0, 91, 100}},
      {"fit, square in a strip", {200, 200}, {148, 60}, Placement::FitCentred, {44, 0, 104, 60}},
      {"fit, smaller keeps its size, centred",
       {20, 10},
       {60, 28},
       Placement::FitCentred,
       {20, 9, 40, 19}},
      {"stretch", {20, 10}, {60, 28}, Placement::Stretch, {0, 0, 60, 28}},
      {"natural, smaller", {20, 10}, {60, 28}, Placement::NaturalSize, {0, 0, 20, 10}},
      {"natural, larger cut off right and bottom",
       {200, 200},
       {148, 60},
       Placement::NaturalSize,
       {0, 0, 148, 60}},
      {"unknown code is natural size", {20, 10}, {60, 28}, Placement(7), {0, 0, 20, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PngPictureBox box;
    // At x = 10 the box starts inside a stripe, so stripe edges fall at odd box columns.
    box.Create(parent, 10, 20, c.box.width, c.box.height);
    box.SetBackType(uintptr_t(c.placement));
    box.SetBackImageData(SolidPng(c.image.width, c.image.height, colour));
    RunUntilIdle();
    const Hwnd w = box.WindowHandle();
    for (int y = 0; y < c.box.height; y += 3) {
      for (int x = 0; x < c.box.width; ++x) {
        const Color beneath = StripeAt(x + 10);
        const bool inside = c.drawn.Contains({x, y});
        // The rows and columns at the image's edges may be partly covered once scaled.
        const bool edge = !c.drawn.Empty() && (x == c.drawn.left || x == c.drawn.right - 1 ||
                                               y == c.drawn.top || y == c.drawn.bottom - 1);
        if (edge && c.placement != Placement::NaturalSize) continue;
        ASSERT_TRUE(Near(PixelOf(w, x, y), inside ? Blend(colour, beneath) : beneath))
            << "at (" << x << ", " << y << ")";
      }
    }
    DestroyWindow(w);
    RunUntilIdle();
  }
}

// Each pixel of an image with varying alpha lands source-over on the pixel beneath it.
TEST_F(CompositionTest, AlphaBlendsPixelByPixel) {
  std::vector<Rgba> pixels;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 32; ++x)
      pixels.push_back({uint8_t(8 * x), 250, uint8_t(16 * y), uint8_t(8 * x + y)});
  }
  PngPictureBox box;
  box.Create(parent, 0, 0, 32, 16);
  box.SetBackImageData(EncodePng(32, 16, pixels));
  RunUntilIdle();
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 32; ++x) {
      ASSERT_TRUE(
          Near(PixelOf(box.WindowHandle(), x, y), Blend(pixels[size_t(y * 32 + x)], StripeAt(x))))
          << "at (" << x << ", " << y << ")";
    }
  }
}

// A repaint of the box alone must not compose the image over its own previous picture: what
// it captures is the parent's picture beneath it.
TEST_F(CompositionTest, RepeatedRepaintsDoNotDarken) {
  const Rgba shade{0, 0, 0, 128};
  PngPictureBox box;
  box.Create(parent, 0, 0, 40, 20);
  box.SetBackImageData(SolidPng(40, 20, shade));
  RunUntilIdle();
  for (int i = 0; i < 3; ++i) {
    box.Invalidate();
    RunUntilIdle();
  }
  EXPECT_TRUE(Near(PixelOf(box.WindowHandle(), 1, 1), Blend(shade, StripeAt(1))));
}

// Image changes repaint the parent's area first, so the new face is composed over the
// parent, not over the old face.
TEST_F(CompositionTest, AnImageChangeRecomposesOverTheParent) {
  PngPictureBox box;
  box.Create(parent, 0, 0, 40, 20);
  box.SetBackImageData(SolidPng(40, 20, {255, 0, 0, 200}));
  RunUntilIdle();
  const Rgba second{0, 0, 255, 100};
  box.SetBackImageData(SolidPng(40, 20, second));
  RunUntilIdle();
  EXPECT_TRUE(Near(PixelOf(box.WindowHandle(), 1, 1), Blend(second, StripeAt(1))));
  // Bytes that are no image leave only the parent's picture, repainted.
  box.SetBackImageData("not an image");
  RunUntilIdle();
  EXPECT_TRUE(Near(PixelOf(box.WindowHandle(), 1, 1), StripeAt(1)));
  EXPECT_EQ(box.GetProperty(kBackImageKey), 0u);
}

}  // namespace
}  // namespace kit::testing
