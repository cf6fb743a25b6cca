// Painting through the headless display: order, erasing, clipping by styles, a transparent
// child over its parent's fresh picture, drawing through a window DC, and presenting only
// what changed. Checked by the pixels the screen shows.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "headless_fixture.h"
#include "platform/decode/decode.h"
#include "platform/image.h"
#include "platform/memory.h"
#include "png_fixture.h"

namespace platform::testing {
namespace {

// A window that fills its client area with the colour in its "fill" property (colour + 1;
// none without it) and, when asked by "readX"/"readY" (+ 1), notes in "seen" the pixel its
// paint DC shows there before it draws.
LResult FillProc(Hwnd w, Message m, WParam wp, LParam lp) {
  Journal().push_back({w, m, wp, lp});
  if (m != WM_PAINT) return DefWindowProc(w, m, wp, lp);
  PaintStruct ps;
  Hdc dc = BeginPaint(w, &ps);
  if (uintptr_t rx = GetProp(w, "readX")) {
    SetProp(w, "seen", GetPixel(dc, int(rx) - 1, int(GetProp(w, "readY")) - 1) + 1);
  }
  if (uintptr_t fill = GetProp(w, "fill")) {
    Hbrush brush = CreateSolidBrush(Color(fill - 1));
    FillRect(dc, GetClientRect(w), brush);
    DeleteObject(brush);
  }
  EndPaint(w, &ps);
  return 0;
}

constexpr const char* kFill = "TestFill";
constexpr Color kRed = Rgb(255, 0, 0), kBlue = Rgb(0, 0, 255), kGreen = Rgb(0, 255, 0);

class PaintTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    RegisterClass({kFill, FillProc, 0, Cursor::Arrow, GetSysColorBrush(COLOR_WINDOW)});
  }
  Hwnd Filled(Hwnd parent, const Rect& r, Color color, uint32_t style = 0, uint32_t exStyle = 0) {
    Hwnd w = parent ? Child(parent, r, kFill, style, exStyle) : TopLevel(r, kFill, style);
    SetProp(w, "fill", color + 1);
    return w;
  }
  std::vector<Hwnd> Painted() {
    std::vector<Hwnd> out;
    for (const Seen& s : Journal()) {
      if (s.message == WM_PAINT) out.push_back(s.window);
    }
    return out;
  }
};

TEST_F(PaintTest, ParentsPaintBeforeChildrenAndSiblingsFromTheBottomUp) {
  Hwnd top = Filled(0, {0, 0, 100, 100}, kRed);
  Hwnd first = Filled(top, {0, 0, 50, 50}, kBlue);  // uppermost: created first
  Hwnd inner = Filled(first, {5, 5, 20, 20}, kGreen);
  Hwnd second = Filled(top, {10, 10, 60, 60}, kGreen);
  RunUntilIdle();
  EXPECT_EQ(Painted(), (std::vector<Hwnd>{top, second, first, inner}));

  // Each window is erased (inside BeginPaint) before it draws, once per update.
  for (Hwnd w : {top, first, inner, second}) {
    EXPECT_EQ(MessagesOf(w, {WM_NCPAINT, WM_ERASEBKGND, WM_PAINT}),
              (std::vector<Message>{WM_NCPAINT, WM_PAINT, WM_ERASEBKGND}));
  }
  // What the screen shows: the upper sibling over the lower one.
  EXPECT_EQ(ScreenPixel(top, {30, 30}), Rgb24(kBlue));
  EXPECT_EQ(ScreenPixel(top, {55, 55}), Rgb24(kGreen));
  EXPECT_EQ(ScreenPixel(top, {10, 10}), Rgb24(kGreen));  // inner
  EXPECT_EQ(ScreenPixel(top, {80, 80}), Rgb24(kRed));
}

TEST_F(PaintTest, InvalidationsMergeIntoOnePaint) {
  Hwnd top = Filled(0, {0, 0, 100, 100}, kRed, WS_CLIPCHILDREN);
  RunUntilIdle();
  Journal().clear();
  Rect a{0, 0, 10, 10}, b{50, 50, 60, 60};
  InvalidateRect(top, &a, Erase::No);
  InvalidateRect(top, &b, Erase::Yes);
  Rect update;
  ASSERT_TRUE(GetUpdateRect(top, &update));
  EXPECT_EQ(update, (Rect{0, 0, 60, 60}));
  RunUntilIdle();
  EXPECT_EQ(MessagesOf(top, {WM_ERASEBKGND, WM_PAINT}),
            (std::vector<Message>{WM_PAINT, WM_ERASEBKGND}));
  ValidateRect(top, nullptr);
  InvalidateRect(top, nullptr, Erase::No);
  Journal().clear();
  RunUntilIdle();
  EXPECT_EQ(MessagesOf(top, {WM_ERASEBKGND, WM_PAINT}), (std::vector<Message>{WM_PAINT}));
}

TEST_F(PaintTest, ClippingOfChildrenFollowsTheParentsStyle) {
  struct Case {
    bool clipChildren;
    bool childRepaints;  // invalidating the parent reaches the child
  };
  const Case cases[] = {{true, false}, {false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clipChildren);
    Hwnd top = Filled(0, {0, 0, 100, 100}, kRed, c.clipChildren ? uint32_t(WS_CLIPCHILDREN) : 0u);
    Hwnd child = Filled(top, {20, 20, 60, 60}, kBlue);
    RunUntilIdle();
    SetProp(top, "fill", kGreen + 1);
    SetProp(child, "fill", 0);  // the child now draws nothing: what shows is beneath it
    SetProp(child, "readX", 6);
    SetProp(child, "readY", 6);
    Journal().clear();

    InvalidateRect(top, nullptr, Erase::No);
    RunUntilIdle();

    EXPECT_EQ(Painted(),
              c.childRepaints ? (std::vector<Hwnd>{top, child}) : std::vector<Hwnd>{top});
    if (c.childRepaints) {
      EXPECT_EQ(GetProp(child, "seen"), kGreen + 1);
    }
    // With clipping the child's old picture stays; without it the parent painted over it
    // and the child (which draws nothing now) shows the parent's colour.
    EXPECT_EQ(ScreenPixel(top, {30, 30}), c.clipChildren ? Rgb24(kBlue) : Rgb24(kGreen));
    EXPECT_EQ(ScreenPixel(top, {80, 80}), Rgb24(kGreen));
    DestroyWindow(top);
  }
}

TEST_F(PaintTest, ClippingOfSiblingsFollowsTheWindowsStyle) {
  for (bool clipSiblings : {true, false}) {
    SCOPED_TRACE(clipSiblings);
    Hwnd top = Filled(0, {0, 0, 100, 100}, kRed, WS_CLIPCHILDREN);
    Hwnd upper = Filled(top, {0, 0, 50, 50}, kBlue);
    Hwnd lower =
        Filled(top, {25, 25, 75, 75}, kGreen, clipSiblings ? uint32_t(WS_CLIPSIBLINGS) : 0u);
    RunUntilIdle();
    Journal().clear();

    InvalidateRect(lower, nullptr, Erase::No);
    RunUntilIdle();

    EXPECT_EQ(Painted(), std::vector<Hwnd>{lower});
    EXPECT_EQ(ScreenPixel(top, {30, 30}), clipSiblings ? Rgb24(kBlue) : Rgb24(kGreen));
    EXPECT_EQ(ScreenPixel(top, {60, 60}), Rgb24(kGreen));
    EXPECT_TRUE(IsWindow(upper));
    DestroyWindow(top);
  }
}

// A transparent control as the image kit draws one: at its paint it copies what its paint
// DC shows (the parent's fresh picture) into a bitmap, draws a half-transparent black image
// over that copy, and puts the result back with one block copy.
LResult CompositeProc(Hwnd w, Message m, WParam wp, LParam lp) {
  Journal().push_back({w, m, wp, lp});
  if (m == WM_ERASEBKGND) return 1;
  if (m != WM_PAINT) return DefWindowProc(w, m, wp, lp);
  PaintStruct ps;
  Hdc dc = BeginPaint(w, &ps);
  Rect r = GetClientRect(w);
  Hdc memory = CreateCompatibleDC(dc);
  Hbitmap background = CreateCompatibleBitmap(dc, r.Width(), r.Height());
  Hgdiobj old = SelectObject(memory, background);
  BitBlt(memory, 0, 0, r.Width(), r.Height(), dc, 0, 0, SRCCOPY);
  Hgraphics g = 0;
  CreateGraphicsFromHdc(memory, &g);
  DrawImageRect(g, Himage(GetProp(w, "image")), 0, 0, float(r.Width()), float(r.Height()));
  DeleteGraphics(g);
  BitBlt(dc, 0, 0, r.Width(), r.Height(), memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteObject(background);
  DeleteDC(memory);
  EndPaint(w, &ps);
  return 0;
}

// Decodes PNG bytes into an image through a stream, as image loading from bytes does.
Himage ImageOf(const std::string& png) {
  Hglobal block = GlobalAlloc(GMEM_FIXED, png.size());
  std::memcpy(GlobalLock(block), png.data(), png.size());
  GlobalUnlock(block);
  Stream* stream = nullptr;
  EXPECT_EQ(CreateStreamOnHGlobal(block, true, &stream), 0);
  Himage image = 0;
  EXPECT_EQ(LoadImageFromStream(stream, &image), Ok);
  stream->Release();  // the image keeps its own reference
  return image;
}

class CompositeTest : public PaintTest {
 protected:
  void SetUp() override {
    PaintTest::SetUp();
    ImageStartup(&token);
    RegisterClass({"TestComposite", CompositeProc});
  }
  void TearDown() override {
    ImageShutdown(token);
    PaintTest::TearDown();
  }
  uintptr_t token = 0;
};

// Half-black over red is dark red: 255 * (1 - 128/255) rounds to 127.
bool Near(uint32_t rgb, uint32_t expected) {
  for (int shift : {0, 8, 16}) {
    if (std::abs(int((rgb >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > 1) return false;
  }
  return true;
}

TEST_F(CompositeTest, ATransparentChildComposesOverItsParentsFreshPicture) {
  Himage shade = ImageOf(SolidPng(4, 4, {0, 0, 0, 128}));
  ASSERT_NE(shade, Himage(0));
  Hwnd top = Filled(0, {0, 0, 100, 100}, kRed);  // does not clip its children
  Hwnd control = CreateWindow(WS_EX_TRANSPARENT, "TestComposite", "", WS_CHILD | WS_VISIBLE, 20, 20,
                              40, 40, top);
  SetProp(control, "image", shade);
  RunUntilIdle();
  EXPECT_TRUE(Near(ScreenPixel(top, {30, 30}), 0x7F0000)) << std::hex << ScreenPixel(top, {30, 30});
  EXPECT_EQ(ScreenPixel(top, {10, 10}), Rgb24(kRed));

  // The parent's picture changes and the area is repainted: the control composes over the
  // new picture, not over its own old face.
  SetProp(top, "fill", kBlue + 1);
  InvalidateRect(top, nullptr, Erase::No);
  RunUntilIdle();
  EXPECT_TRUE(Near(ScreenPixel(top, {30, 30}), 0x00007F)) << std::hex << ScreenPixel(top, {30, 30});

  // Repainting the control alone, or a part of it, or a part of the parent that touches it,
  // repaints the parent beneath all of it first: the face never darkens over its old self.
  const Rect corner{0, 0, 5, 5}, overlap{15, 15, 25, 25};
  const std::pair<Hwnd, const Rect*> requests[] = {
      {control, nullptr}, {control, &corner}, {top, &overlap}};
  for (auto [window, area] : requests) {
    for (int i = 0; i < 2; ++i) {
      InvalidateRect(window, area, Erase::No);
      RunUntilIdle();
    }
    for (Point p : {Point{21, 21}, Point{30, 30}, Point{58, 58}}) {
      EXPECT_TRUE(Near(ScreenPixel(top, p), 0x00007F))
          << std::hex << ScreenPixel(top, p) << " at " << std::dec << p.x << ", " << p.y;
    }
  }
  // A transparent child reaching past its parent's edge is covered as far as it lies inside.
  Hwnd overhanging = CreateWindow(WS_EX_TRANSPARENT, "TestComposite", "", WS_CHILD | WS_VISIBLE, 80,
                                  -10, 40, 40, top);
  const Rect nearIt{70, 0, 85, 5};
  InvalidateRect(top, &nearIt, Erase::No);
  Rect update;
  ASSERT_TRUE(GetUpdateRect(top, &update));
  EXPECT_EQ(update, (Rect{70, 0, 100, 30}));
  RunUntilIdle();
  EXPECT_TRUE(IsWindow(overhanging));
  DisposeImage(shade);
}

TEST_F(PaintTest, AWindowDcDrawsOutsidePaintAndOnlyThatAreaIsPresented) {
  Hwnd top = Filled(0, {100, 100, 300, 300}, kRed, WS_CLIPCHILDREN);
  Hwnd child = Filled(top, {50, 50, 90, 70}, kBlue);
  RunUntilIdle();
  display::SurfaceId surface = SurfaceOf(top);
  int presents = screen->Info(surface)->presentCount;
  Journal().clear();

  Hdc dc = GetDC(child);
  Hbrush green = CreateSolidBrush(kGreen);
  FillRect(dc, Rect{-20, -20, 100, 100}, green);  // clipped to the child
  DeleteObject(green);
  ReleaseDC(child, dc);
  RunUntilIdle();

  EXPECT_TRUE(Painted().empty());
  EXPECT_EQ(ScreenPixel(top, {160, 160}), Rgb24(kGreen));
  EXPECT_EQ(ScreenPixel(top, {145, 145}), Rgb24(kRed));
  auto info = screen->Info(surface);
  EXPECT_EQ(info->presentCount, presents + 1);
  EXPECT_EQ(info->lastPresent, (std::vector<Rect>{{50, 50, 90, 70}}));

  // A small invalidation presents only its area too.
  Rect corner{0, 0, 5, 5};
  InvalidateRect(top, &corner, Erase::No);
  RunUntilIdle();
  EXPECT_EQ(screen->Info(surface)->lastPresent, (std::vector<Rect>{{0, 0, 5, 5}}));
}

TEST_F(PaintTest, HidingOrMovingAChildRepaintsWhatItUncovers) {
  Hwnd top = Filled(0, {0, 0, 100, 100}, kRed, WS_CLIPCHILDREN);
  Hwnd child = Filled(top, {10, 10, 30, 30}, kBlue);
  RunUntilIdle();
  EXPECT_EQ(ScreenPixel(top, {15, 15}), Rgb24(kBlue));
  MoveWindow(child, 50, 50, 20, 20);
  RunUntilIdle();
  EXPECT_EQ(ScreenPixel(top, {15, 15}), Rgb24(kRed));
  EXPECT_EQ(ScreenPixel(top, {55, 55}), Rgb24(kBlue));
  ShowWindow(child, Show::Hide);
  RunUntilIdle();
  EXPECT_EQ(ScreenPixel(top, {55, 55}), Rgb24(kRed));
  ShowWindow(child, Show::Show);
  RunUntilIdle();
  EXPECT_EQ(ScreenPixel(top, {55, 55}), Rgb24(kBlue));
  // With SWP_NOREDRAW nothing is repainted: the old picture stays where it was.
  SetWindowPos(child, 0, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
  RunUntilIdle();
  EXPECT_EQ(ScreenPixel(top, {55, 55}), Rgb24(kBlue));
  EXPECT_EQ(ScreenPixel(top, {5, 5}), Rgb24(kRed));
}

LResult LeavesEraseUndone(Hwnd w, Message m, WParam wp, LParam lp) {
  if (m == WM_ERASEBKGND) return 0;
  if (m == WM_PAINT) {
    PaintStruct ps;
    BeginPaint(w, &ps);
    SetProp(w, "erase", ps.erase ? 2 : 1);
    EndPaint(w, &ps);
    return 0;
  }
  return DefWindowProc(w, m, wp, lp);
}

TEST_F(PaintTest, BeginPaintReportsAnEraseThatWasNotDone) {
  RegisterClass({"TestNoErase", LeavesEraseUndone});
  Hwnd top = TopLevel({0, 0, 50, 50}, "TestNoErase");
  RunUntilIdle();
  EXPECT_EQ(GetProp(top, "erase"), 2u);
  InvalidateRect(top, nullptr, Erase::No);
  RunUntilIdle();
  EXPECT_EQ(GetProp(top, "erase"), 1u);
}

TEST_F(PaintTest, TheScreenOfASurfaceSavesAsPng) {
  Hwnd top = Filled(0, {10, 10, 30, 20}, kBlue);
  RunUntilIdle();
  std::string path = ::testing::TempDir() + "headless_surface.png";
  ASSERT_TRUE(screen->SavePng(SurfaceOf(top), path));
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  std::string bytes;
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.append(chunk, n);
  std::fclose(file);
  std::remove(path.c_str());
  std::optional<Pixels> saved = DecodeImage(bytes);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->width, 20);
  EXPECT_EQ(saved->height, 10);
  EXPECT_EQ(saved->argb[5 * 20 + 5], 0xFF0000FFu);
  EXPECT_FALSE(screen->SavePng(9999, path));
}

TEST_F(PaintTest, TheClassBrushErases) {
  Hwnd top = TopLevel({0, 0, 50, 50}, kPlainClass);
  RunUntilIdle();
  EXPECT_EQ(ScreenPixel(top, {25, 25}), Rgb24(GetSysColor(COLOR_WINDOW)));
}

}  // namespace
}  // namespace platform::testing
