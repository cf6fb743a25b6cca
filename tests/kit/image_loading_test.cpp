// Images from bytes, the memory stream under them, the kit's start-up, and what a destroyed
// kit control lets go of.

#include <cstring>

#include "../platform/decode/fixture_writers.h"
#include "kit/control_resources.h"
#include "kit/png_button.h"
#include "kit/png_picture_box.h"
#include "kit/properties.h"
#include "kit_fixture.h"
#include "platform/controls/static_control.h"
#include "platform/memory.h"

namespace kit::testing {
namespace {

class ImageLoadingTest : public KitTest {
 protected:
  // The colour of an image's pixel, drawn opaque over black.
  Color PixelOfImage(Himage image, int x, int y) {
    const Hdc memory = CreateCompatibleDC(0);
    const Hbitmap bitmap = CreateCompatibleBitmap(memory, 64, 64);
    const Hgdiobj old = SelectObject(memory, bitmap);
    Hgraphics graphics = 0;
    CreateGraphicsFromHdc(memory, &graphics);
    float w = 0, h = 0;
    GetImageDimension(image, &w, &h);
    DrawImageRect(graphics, image, 0, 0, w, h);
    DeleteGraphics(graphics);
    const Color c = GetPixel(memory, x, y);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return c;
  }
  static bool IsImage(Himage image) {
    float w = 0, h = 0;
    return GetImageDimension(image, &w, &h) == Ok;
  }
};

// Two frames with one colour table: a red first frame and a blue second one.
std::string AnimatedGif() {
  // clang-format off
  decode_fixtures::GifPicture frame{.screenWidth = 4, .screenHeight = 4, .width = 4,
                                    .height = 4, .colors = {255, 0, 0, 0, 0, 255},
                                    .indices = std::string(16, '\0')};
  // clang-format on
  const std::string first = decode_fixtures::WriteGif(frame);
  frame.indices = std::string(16, '\1');
  const std::string second = decode_fixtures::WriteGif(frame);
  // Header, screen descriptor and colour table: 6 + 7 + 2 * 3 bytes; the trailer is one byte.
  const size_t head = 6 + 7 + 6;
  return first.substr(0, first.size() - 1) + second.substr(head);
}

TEST_F(ImageLoadingTest, ImageFromBytes) {
  std::vector<Rgba> pixels(16 * 8, Rgba{10, 200, 30, 255});
  pixels[0] = {0, 0, 255, 0};  // one transparent pixel
  const std::string png = EncodePng(16, 8, pixels);
  const std::string jpeg = decode_fixtures::WriteJpeg(
      {.width = 8, .height = 8, .components = 3, .samples = std::string(8 * 8 * 3, '\x80')});
  struct Case {
    const char* name;
    std::string bytes;
    float width, height;
    std::optional<Color> at11;  // the pixel at (1, 1), drawn over black
  } cases[] = {
      {"PNG with alpha", png, 16, 8, Rgb(10, 200, 30)},
      {"JPEG", jpeg, 8, 8, Rgb(128, 128, 128)},
      {"animated GIF: the first frame", AnimatedGif(), 4, 4, Rgb(255, 0, 0)},
      {"garbage", "certainly not a picture", 0, 0, {}},
      {"empty", "", 0, 0, {}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Himage image = ImageFromBytes(c.bytes);
    c.bytes.assign(c.bytes.size(), 'x');  // the image must not need the bytes any more
    if (!c.at11) {
      EXPECT_EQ(image, 0u);
      continue;
    }
    ASSERT_NE(image, 0u);
    float w = 0, h = 0;
    EXPECT_EQ(GetImageDimension(image, &w, &h), Ok);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    EXPECT_TRUE(Near(platform::testing::Rgb24(PixelOfImage(image, 1, 1)), *c.at11, 3));
    EXPECT_EQ(DisposeImage(image), Ok);
  }
  EXPECT_EQ(PixelOfImage(ImageFromBytes(png), 0, 0), Rgb(0, 0, 0));  // alpha kept
}

TEST_F(ImageLoadingTest, GlobalMemoryStream) {
  GlobalMemoryStream memory;
  EXPECT_EQ(memory.Stream(), nullptr);
  EXPECT_EQ(memory.Size(), 0u);

  // With bytes: a copy in a block, readable through the stream.
  Stream* stream = memory.Open(std::string_view("hello\0world", 11));
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(memory.Stream(), stream);
  EXPECT_EQ(memory.Size(), 11u);
  EXPECT_EQ(memory.Bytes(), std::string("hello\0world", 11));
  char read[16] = {};
  EXPECT_EQ(stream->Read(read, sizeof read), 11u);
  EXPECT_EQ(std::memcmp(read, "hello\0world", 11), 0);

  // Without bytes: an empty block that grows with what is written.
  Stream* grown = memory.Open();
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(memory.Size(), 0u);
  EXPECT_EQ(grown->Write("abc", 3), 3u);
  EXPECT_EQ(memory.Size(), 3u);
  EXPECT_EQ(memory.Bytes(), "abc");

  // Someone who keeps the stream keeps the bytes after the object lets go.
  grown->AddRef();
  const Hglobal block = grown->GetBlock();
  memory.Release();
  EXPECT_EQ(memory.Stream(), nullptr);
  EXPECT_EQ(GlobalSize(block), 3u);
  grown->Release();
  EXPECT_EQ(GlobalSize(block), 0u);  // freed with the stream's last reference

  // An empty byte string opens an empty stream.
  EXPECT_NE(memory.Open(std::string_view()), nullptr);
  EXPECT_EQ(memory.Size(), 0u);
  EXPECT_EQ(memory.Bytes(), "");
}

TEST_F(ImageLoadingTest, KitStartupParsesTheTimeDimensionAndRegistersTheClass) {
  const Guid expected{0x6AEDBD6D, 0x3FB5, 0x418A, {0x83, 0xA6, 0x7F, 0x45, 0x22, 0x9D, 0xC8, 0x72}};
  ASSERT_NE(FrameDimensionTime(), nullptr);
  EXPECT_EQ(*FrameDimensionTime(), expected);
  EXPECT_TRUE(IsClassRegistered(kLoadDialogClass));
  FreeFrameDimensionBuffer();
  EXPECT_EQ(FrameDimensionTime(), nullptr);
}

// When a kit control's window is destroyed, its cached bitmap is deleted and the images the
// kit decoded for it are disposed, unless another kit window still holds them; images a
// caller handed in stay the caller's.
TEST_F(ImageLoadingTest, ADestroyedControlLetsGoOfWhatItHolds) {
  const std::string red = SolidPng(20, 10, {255, 0, 0, 255});
  PngButton first, second;
  const Hwnd a = first.Create(parent, 10, 10, 20, 10);
  const Hwnd b = second.Create(parent, 40, 10, 20, 10);
  first.SetImageData(red, red);
  const Himage normal = Himage(first.GetProperty(kNormalImageKey));
  const Himage hover = Himage(first.GetProperty(kHoverImageKey));
  const Himage callers = ImageFromBytes(red);
  first.SetImages({}, {}, callers);
  second.SetImages(normal);  // read back and shared with another button
  RunUntilIdle();
  const Hbitmap cache = Hbitmap(first.GetProperty(kCacheBitmapKey));
  ASSERT_NE(cache, 0u);
  ASSERT_TRUE(IsImage(normal) && IsImage(hover));

  DestroyWindow(a);
  EXPECT_EQ(GetBitmapSize(cache), (Size{}));  // deleted
  EXPECT_FALSE(IsImage(hover));
  EXPECT_TRUE(IsImage(normal));  // still on the second button
  EXPECT_TRUE(IsImage(callers));
  DestroyWindow(b);
  EXPECT_FALSE(IsImage(normal));
  DisposeImage(callers);

  // A kit-made image that is replaced and held by no one else goes too.
  PngPictureBox box;
  box.Create(parent, 10, 30, 20, 10);
  box.SetBackImageData(red);
  const Himage replaced = Himage(box.GetProperty(kBackImageKey));
  box.SetBackImageData(red);
  EXPECT_FALSE(IsImage(replaced));
  EXPECT_TRUE(IsImage(Himage(box.GetProperty(kBackImageKey))));
}

TEST_F(ImageLoadingTest, APictureBoxTakesAWindowOver) {
  const Hwnd window =
      CreateWindow(0, "Static", "视频预览", WS_CHILD | WS_VISIBLE, 10, 10, 60, 30, parent);
  RunUntilIdle();
  PngPictureBox box;
  box.Attach(window);
  EXPECT_EQ(GetWindowText(window), kPictureBoxText);
  EXPECT_EQ(GetProp(window, kTypeKey), uintptr_t(ControlType::PictureBox));
  EXPECT_EQ(GetWindowProc(window), &PictureBoxProc);
  // A placement code alone changes nothing on the screen until the next repaint.
  RunUntilIdle();
  box.SetBackType(uintptr_t(Placement::Stretch));
  EXPECT_FALSE(GetUpdateRect(window, nullptr));

  PngPictureBox made;
  const Hwnd created = made.Create(parent, 100, 10, 60, 30);
  EXPECT_EQ(GetClassName(created), "Static");
  EXPECT_NE(GetWindowStyle(created) & SS_NOTIFY, 0u);
  EXPECT_EQ(GetWindowText(created), kPictureBoxText);
  EXPECT_EQ(made.Create(9999, 0, 0, 10, 10), 0u);  // no such parent
}

}  // namespace
}  // namespace kit::testing
