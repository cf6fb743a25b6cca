// Images with alpha on top of the decoders, and the memory blocks, streams and GUIDs that
// loading an image from bytes goes through.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "headless_fixture.h"
#include "platform/image.h"
#include "platform/memory.h"
#include "png_fixture.h"

namespace platform::testing {
namespace {

// ---- Global memory and streams ------------------------------------------------------------

TEST(GlobalMemoryTest, BlocksLockUnlockAndFree) {
  // A 16-byte fixed block. The test checks that each lock needs one matching unlock, and that
  // freeing returns zero on success but returns the handle itself once it is no longer a block.
  Hglobal fixed = GlobalAlloc(GMEM_FIXED, 16);
  ASSERT_NE(fixed, Hglobal(0));
  EXPECT_EQ(GlobalSize(fixed), 16u);
  auto* bytes = static_cast<uint8_t*>(GlobalLock(fixed));
  ASSERT_NE(bytes, nullptr);
  // A new block reads as zero; its last byte is the one checked.
  EXPECT_EQ(bytes[15], 0);
  EXPECT_EQ(GlobalLock(fixed), bytes);  // a fixed block never moves
  // Two locks are held at this point. The first unlock returns true because one lock is still
  // held. The second returns false as the count reaches zero, and an unlock with no lock held also
  // returns false.
  EXPECT_TRUE(GlobalUnlock(fixed));     // still locked once
  EXPECT_FALSE(GlobalUnlock(fixed));
  EXPECT_FALSE(GlobalUnlock(fixed));
  // GlobalFree reports success with a zero handle and failure by giving back the handle it was
  // passed, as the next line shows.
  EXPECT_EQ(GlobalFree(fixed), Hglobal(0));
  EXPECT_EQ(GlobalFree(fixed), fixed);  // not a block any more
  // A freed handle has size zero and cannot be locked.
  EXPECT_EQ(GlobalSize(fixed), 0u);
  EXPECT_EQ(GlobalLock(fixed), nullptr);

  // A zero-byte request still yields a handle, but there are no bytes to lock, so locking gives
  // null.
  Hglobal empty = GlobalAlloc(GMEM_MOVEABLE, 0);
  ASSERT_NE(empty, Hglobal(0));
  EXPECT_EQ(GlobalSize(empty), 0u);
  EXPECT_EQ(GlobalLock(empty), nullptr);
  GlobalFree(empty);
}

TEST(GlobalMemoryTest, AStreamOnANewBlockGrowsAndFreesItOnRelease) {
  Stream* stream = nullptr;
  // Passing no block with true makes the stream create its own block and free it when its last
  // reference is released; zero means success.
  ASSERT_EQ(CreateStreamOnHGlobal(0, true, &stream), 0);
  Hglobal block = stream->GetBlock();
  // Writing 11 bytes grows the empty block to exactly 11 bytes.
  EXPECT_EQ(stream->Write("hello world", 11), 11u);
  EXPECT_EQ(GlobalSize(block), 11u);
  uint64_t at = 0;
  // The seek reports the new position, 6, through its last argument. The read then gets the
  // remaining 5 bytes, "world", and the zeroed buffer terminates them.
  EXPECT_TRUE(stream->Seek(6, Stream::Origin::Begin, &at));
  EXPECT_EQ(at, 6u);
  char buffer[16] = {};
  EXPECT_EQ(stream->Read(buffer, sizeof buffer), 5u);
  EXPECT_STREQ(buffer, "world");
  // A position before the start is refused.
  EXPECT_FALSE(stream->Seek(-1, Stream::Origin::Begin));
  // AddRef takes the count from 1 to 2 and Release brings it back to 1, so the block survives; at
  // 0 the stream frees it.
  EXPECT_EQ(stream->AddRef(), 2u);
  EXPECT_EQ(stream->Release(), 1u);
  EXPECT_EQ(GlobalSize(block), 11u);
  EXPECT_EQ(stream->Release(), 0u);
  EXPECT_EQ(GlobalFree(block), block);  // the stream freed it
}

// Here the caller owns a 4-byte fixed block holding "abcd", and the stream is created with false.
TEST(GlobalMemoryTest, AStreamOnAFixedBlockLeavesItAndDoesNotGrowIt) {
  Hglobal block = GlobalAlloc(GMEM_FIXED, 4);
  std::memcpy(GlobalLock(block), "abcd", 4);
  GlobalUnlock(block);
  Stream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(block, false, &stream), 0);
  EXPECT_EQ(stream->GetSize(), 4u);
  stream->Seek(2, Stream::Origin::Begin);
  // Writing "XYZ" at position 2 stores only 2 bytes because the fixed block cannot grow, leaving
  // "abXY".
  EXPECT_EQ(stream->Write("XYZ", 3), 2u);
  EXPECT_EQ(stream->Release(), 0u);
  // Releasing the stream left the block in place at its old size.
  EXPECT_EQ(GlobalSize(block), 4u);
  EXPECT_EQ(std::memcmp(GlobalLock(block), "abXY", 4), 0);
  GlobalUnlock(block);
  EXPECT_EQ(GlobalFree(block), Hglobal(0));
  // Once the block is freed, creation fails with a nonzero result and sets the out pointer, which
  // still held the released stream, to null.
  EXPECT_NE(CreateStreamOnHGlobal(block, false, &stream), 0);
  EXPECT_EQ(stream, nullptr);
}

TEST(GuidTest, ParsesTheTextFormOnly) {
  Guid g;
  ASSERT_EQ(GuidFromString(AnsiToUtf16("{6AEDBD6D-3FB5-418A-83A6-7F45229DC872}"), &g), 0);
  // data1 takes the first 8 hex digits, data2 and data3 the next 4 each, and data4 the last 16
  // digits as 8 bytes in order.
  EXPECT_EQ(g.data1, 0x6AEDBD6Du);
  EXPECT_EQ(g.data2, 0x3FB5u);
  EXPECT_EQ(g.data3, 0x418Au);
  const uint8_t tail[8] = {0x83, 0xA6, 0x7F, 0x45, 0x22, 0x9D, 0xC8, 0x72};
  EXPECT_EQ(std::memcmp(g.data4, tail, 8), 0);
  Guid lower;
  // Lowercase digits give the same value.
  EXPECT_EQ(GuidFromString("{6aedbd6d-3fb5-418a-83a6-7f45229dc872}", &lower), 0);
  EXPECT_EQ(lower, g);
  // The rejected forms are: empty, missing braces, one digit short, one digit long, a wrong
  // separator, and a non-hex digit.
  for (const char* bad :
       {"", "6AEDBD6D-3FB5-418A-83A6-7F45229DC872", "{6AEDBD6D-3FB5-418A-83A6-7F45229DC87}",
        "{6AEDBD6D-3FB5-418A-83A6-7F45229DC8721}", "{6AEDBD6D+3FB5-418A-83A6-7F45229DC872}",
        "{6AEDBD6D-3FB5-418A-83A6-7F45229DC87G}"}) {
    // data1 starts at 1, so finding it unchanged shows that a failed parse wrote nothing.
    Guid untouched{1};
    EXPECT_NE(GuidFromString(bad, &untouched), 0) << bad;
    EXPECT_EQ(untouched.data1, 1u);
  }
  // clang-format off
  EXPECT_EQ(AnsiToUtf16("\xd6\xd0" "a"), u"\u4e2d" u"a");
  // clang-format on
}

// ---- Images ---------------------------------------------------------------------------

// Loads bytes as image loading from bytes does: a fixed block, a stream that does not free
// it, and neither released afterwards by the caller.
// With a cover size, as a picture stretched into an area of that size loads.
Status Load(const std::string& bytes, Himage* image, Size cover = {}) {
  // Copying is skipped for empty bytes, since a zero-byte block has nothing to lock.
  Hglobal block = GlobalAlloc(GMEM_FIXED, bytes.size());
  if (!bytes.empty()) {
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
  }
  Stream* stream = nullptr;
  CreateStreamOnHGlobal(block, true, &stream);
  // A positive cover width selects the reducing load; the default {} has width 0 and selects the
  // plain load.
  Status status = cover.width > 0 ? LoadImageFromStreamToCover(stream, cover, image)
                                  : LoadImageFromStream(stream, image);
  // The stream reference is dropped right after loading; the images are used long after this
  // point.
  stream->Release();
  return status;
}

// The image system starts after the window system and stops before it. ImageShutdown takes the
// token that ImageStartup filled in.
class ImageTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    ASSERT_EQ(ImageStartup(&token), Ok);
  }
  void TearDown() override {
    ImageShutdown(token);
    HeadlessTest::TearDown();
  }
  uintptr_t token = 0;
};

TEST_F(ImageTest, AnythingThatDoesNotDecodeGivesNoImage) {
  for (const std::string& bytes :
       {std::string(), std::string("GIF89a"), std::string("not an image at all"),
        SolidPng(2, 2, {1, 2, 3, 4}).substr(0, 40)}) {
    // The handle starts at 77 to show that a failed load still resets it to 0.
    Himage image = 77;
    EXPECT_EQ(Load(bytes, &image), UnknownImageFormat);
    EXPECT_EQ(image, Himage(0));
  }
  // A null stream and a null out pointer give InvalidParameter rather than a format error.
  EXPECT_EQ(LoadImageFromStream(nullptr, nullptr), InvalidParameter);
}

// This test does not use ImageTest, so ImageStartup never runs; loading reports NotStarted and
// still zeroes the handle.
TEST(ImageNotStartedTest, DecodingNeedsStartUp) {
  Himage image = 1;
  EXPECT_EQ(Load(SolidPng(1, 1, {0, 0, 0, 255}), &image), NotStarted);
  EXPECT_EQ(image, Himage(0));
}

TEST_F(ImageTest, AnImageDrawsWithAlphaAtItsSizeOrScaled) {
  // Left half opaque green, right half black at alpha 64.
  std::vector<Rgba> pixels;
  // Row-major order: 4 pixels for row 0, then 4 for row 1.
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) pixels.push_back(x < 2 ? Rgba{0, 255, 0, 255} : Rgba{0, 0, 0, 64});
  }
  Himage image = 0;
  ASSERT_EQ(Load(EncodePng(4, 2, pixels), &image), Ok);
  float width = 0, height = 0;
  EXPECT_EQ(GetImageDimension(image, &width, &height), Ok);
  EXPECT_EQ(width, 4.0f);
  EXPECT_EQ(height, 2.0f);
  Guid time;
  GuidFromString("{6AEDBD6D-3FB5-418A-83A6-7F45229DC872}", &time);
  // Frame index 0 is accepted and index 1 is refused for this image.
  EXPECT_EQ(ImageSelectActiveFrame(image, &time, 0), Ok);
  EXPECT_EQ(ImageSelectActiveFrame(image, &time, 1), InvalidParameter);

  Hdc dc = CreateCompatibleDC(0);
  Hbitmap bitmap = CreateCompatibleBitmap(dc, 16, 8);
  Hgdiobj old = SelectObject(dc, bitmap);
  // The (200, 100, 0) background makes blending visible in every channel.
  Hbrush white = CreateSolidBrush(Rgb(200, 100, 0));
  FillRect(dc, {0, 0, 16, 8}, white);
  Hgraphics g = 0;
  ASSERT_EQ(CreateGraphicsFromHdc(dc, &g), Ok);
  EXPECT_EQ(DrawImageRect(g, image, 0, 0, width, height), Ok);
  // The 4 x 2 image is stretched into 8 x 8, so each source pixel covers 2 columns and 4 rows.
  // Pixel (9, 7) maps to source (0, 1), which is green, and (15, 7) maps to source (3, 1), which
  // is shaded.
  EXPECT_EQ(DrawImageRect(g, image, 8, 0, 8, 8), Ok);  // doubled and then some
  EXPECT_EQ(GetPixel(dc, 0, 0), Rgb(0, 255, 0));
  // Source-over: 64/255 black over (200, 100, 0).
  EXPECT_EQ(GetPixel(dc, 3, 1), Rgb(150, 75, 0));
  EXPECT_EQ(GetPixel(dc, 4, 1), Rgb(200, 100, 0));  // outside the image
  EXPECT_EQ(GetPixel(dc, 9, 7), Rgb(0, 255, 0));
  EXPECT_EQ(GetPixel(dc, 15, 7), Rgb(150, 75, 0));
  // 9999 is not an image, and a deleted graphics handle is refused on the line below.
  EXPECT_EQ(DrawImageRect(g, 9999, 0, 0, 1, 1), InvalidParameter);
  EXPECT_EQ(DeleteGraphics(g), Ok);
  EXPECT_EQ(DrawImageRect(g, image, 0, 0, 1, 1), InvalidParameter);

  EXPECT_EQ(DisposeImage(image), Ok);
  EXPECT_EQ(GetImageDimension(image, &width, &height), InvalidParameter);
  // A disposed image can be neither queried nor disposed again.
  EXPECT_EQ(DisposeImage(image), InvalidParameter);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteObject(white);
  DeleteDC(dc);
}

// A JPEG loaded for a small area is decoded reduced but keeps its own size on record, and
// drawn larger after all it is decoded whole first: it then draws exactly as one loaded whole.
TEST_F(ImageTest, AJpegLoadedForASmallAreaDrawsLargerAsOneLoadedWhole) {
  std::string jpeg;  // 24 x 16
  {
    std::FILE* file = std::fopen(RGB_JPEG, "rb");
    ASSERT_NE(file, nullptr) << RGB_JPEG;
    // The file is read one byte at a time until EOF.
    for (int c; (c = std::fgetc(file)) != EOF;) jpeg.push_back(char(c));
    std::fclose(file);
  }
  Himage reduced = 0, whole = 0;
  // Loading for a 6 x 4 area, a quarter of the 24 x 16 size, still reports the full dimensions
  // below.
  ASSERT_EQ(Load(jpeg, &reduced, {6, 4}), Ok);
  ASSERT_EQ(Load(jpeg, &whole), Ok);
  float width = 0, height = 0;
  EXPECT_EQ(GetImageDimension(reduced, &width, &height), Ok);
  EXPECT_EQ(width, 24.0f);
  EXPECT_EQ(height, 16.0f);

  // Draws the image into a fresh w x h bitmap and returns its pixels in row-major order.
  auto drawn = [](Himage image, int w, int h) {
    Hdc dc = CreateCompatibleDC(0);
    Hbitmap bitmap = CreateCompatibleBitmap(dc, w, h);
    Hgdiobj old = SelectObject(dc, bitmap);
    Hgraphics g = 0;
    CreateGraphicsFromHdc(dc, &g);
    DrawImageRect(g, image, 0, 0, float(w), float(h));
    std::vector<Color> pixels;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) pixels.push_back(GetPixel(dc, x, y));
    }
    DeleteGraphics(g);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return pixels;
  };
  const std::vector<Color> small = drawn(reduced, 6, 4);
  // 6 * 4 = 24 pixels.
  EXPECT_EQ(small.size(), 24u);
  // At natural size and at double size, the reduced load matches the whole load pixel for pixel.
  EXPECT_TRUE(drawn(reduced, 24, 16) == drawn(whole, 24, 16));
  EXPECT_TRUE(drawn(reduced, 48, 32) == drawn(whole, 48, 32));
  DisposeImage(reduced);
  DisposeImage(whole);
}

TEST_F(ImageTest, ABitmapImageIsAnOpaqueCopyOfTheBitmap) {
  Hdc dc = CreateCompatibleDC(0);
  // Pixel 0 keeps the all-zero value: black with alpha 0.
  Hbitmap bitmap = CreateCompatibleBitmap(dc, 2, 1);  // all zero: black, alpha 0
  Hgdiobj old = SelectObject(dc, bitmap);
  SetPixel(dc, 1, 0, Rgb(10, 20, 30));
  Himage copy = 0;
  // The copy is taken before the next SetPixel, so only (10, 20, 30) is expected at pixel 1.
  ASSERT_EQ(CreateBitmapFromHbitmap(bitmap, 0, &copy), Ok);
  SetPixel(dc, 1, 0, Rgb(255, 255, 255));  // later changes do not reach the copy

  Hdc target = CreateCompatibleDC(0);
  Hbitmap canvas = CreateCompatibleBitmap(target, 2, 1);
  Hgdiobj oldCanvas = SelectObject(target, canvas);
  FillRect(target, {0, 0, 2, 1}, GetStockObject(StockObject::WhiteBrush));
  Hgraphics g = 0;
  CreateGraphicsFromHdc(target, &g);
  DrawImageRect(g, copy, 0, 0, 2, 1);
  // Drawn over white, the zero-alpha pixel comes out black, so the copy treats every bitmap pixel
  // as opaque.
  EXPECT_EQ(GetPixel(target, 0, 0), Rgb(0, 0, 0));  // opaque black, not see-through
  EXPECT_EQ(GetPixel(target, 1, 0), Rgb(10, 20, 30));
  DeleteGraphics(g);
  DisposeImage(copy);
  SelectObject(target, oldCanvas);
  SelectObject(dc, old);
  DeleteObject(canvas);
  DeleteObject(bitmap);
  DeleteDC(target);
  DeleteDC(dc);
}

TEST_F(ImageTest, AnImageOutlivesTheStreamItCameFrom) {
  std::string png = SolidPng(3, 3, {255, 0, 0, 255});
  Hglobal block = GlobalAlloc(GMEM_FIXED, png.size());
  std::memcpy(GlobalLock(block), png.data(), png.size());
  GlobalUnlock(block);
  Stream* stream = nullptr;
  // With false, the stream leaves the block to its owner, which frees it after the release below.
  CreateStreamOnHGlobal(block, false, &stream);
  Himage image = 0;
  ASSERT_EQ(LoadImageFromStream(stream, &image), Ok);
  stream->Release();
  GlobalFree(block);
  float w = 0, h = 0;
  // After the stream is released and its block freed, the image still reports its 3-pixel width.
  EXPECT_EQ(GetImageDimension(image, &w, &h), Ok);
  EXPECT_EQ(w, 3.0f);
  DisposeImage(image);
}

}  // namespace
}  // namespace platform::testing
