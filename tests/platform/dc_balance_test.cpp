// The saves of a device context's drawing state are counted, and a context that goes with a
// save not restored (or a restore without a save) is reported, whatever frees it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "headless_fixture.h"
#include "platform/dc.h"
#include "platform/image.h"

namespace platform::testing {
namespace {

std::vector<internal::DcImbalance>& Reported() {
  static std::vector<internal::DcImbalance> reported;
  return reported;
}

void Record(const internal::DcImbalance& imbalance) { Reported().push_back(imbalance); }

class DcBalanceTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    Reported().clear();
    previous_ = internal::SetDcImbalanceReport(Record);
  }
  void TearDown() override {
    internal::SetDcImbalanceReport(previous_);
    Reported().clear();
    HeadlessTest::TearDown();
  }

  static internal::DcData& Data(Hdc dc) { return *internal::FindDc(dc); }

 private:
  internal::DcImbalanceReport previous_ = nullptr;
};

// Each way a DC's cairo context goes: how the DC is opened, and how its context is let go.
struct Lifetime {
  const char* name;
  bool windowDc;
  std::function<Hdc(Hwnd window)> open;
  std::function<void(Hwnd window, Hdc dc)> close;
};

const Lifetime kLifetimes[] = {
    {"memory DC deleted", false, [](Hwnd) { return CreateCompatibleDC(0); },
     [](Hwnd, Hdc dc) { DeleteDC(dc); }},
    {"memory DC given another bitmap", false, [](Hwnd) { return CreateCompatibleDC(0); },
     [](Hwnd, Hdc dc) {
       Hbitmap bitmap = CreateCompatibleBitmap(dc, 4, 4);
       Hgdiobj stock = SelectObject(dc, bitmap);
       // Back to the stock bitmap: the bitmap's own context is balanced, so only the first
       // change of bitmap may report.
       SelectObject(dc, stock);
       DeleteObject(bitmap);
       DeleteDC(dc);
     }},
    {"window DC released", true, [](Hwnd window) { return GetDC(window); },
     [](Hwnd window, Hdc dc) { ReleaseDC(window, dc); }},
    {"paint DC ended", true,
     [](Hwnd window) {
       InvalidateRect(window, nullptr, Erase::No);
       PaintStruct paint;
       return BeginPaint(window, &paint);
     },
     [](Hwnd window, Hdc dc) {
       PaintStruct paint;
       paint.hdc = dc;
       EndPaint(window, &paint);
     }},
};

TEST_F(DcBalanceTest, AContextThatGoesWithASaveNotRestoredIsReported) {
  Hwnd window = TopLevel({10, 10, 60, 40}, kPlainClass);
  ASSERT_NE(window, Hwnd(0));
  for (const Lifetime& c : kLifetimes) {
    SCOPED_TRACE(c.name);
    Hwnd expectedWindow = c.windowDc ? window : 0;

    Hdc balanced = c.open(window);
    ASSERT_NE(balanced, Hdc(0));
    internal::SaveState(Data(balanced));
    internal::SaveState(Data(balanced));
    internal::RestoreState(Data(balanced));
    internal::RestoreState(Data(balanced));
    c.close(window, balanced);
    EXPECT_TRUE(Reported().empty()) << "a balanced context was reported";

    Hdc unbalanced = c.open(window);
    ASSERT_NE(unbalanced, Hdc(0));
    internal::SaveState(Data(unbalanced));
    internal::SaveState(Data(unbalanced));
    internal::RestoreState(Data(unbalanced));
    c.close(window, unbalanced);
    ASSERT_EQ(Reported().size(), 1u) << "a save left unrestored went unnoticed";
    EXPECT_EQ(Reported()[0].window, expectedWindow);
    EXPECT_EQ(Reported()[0].unrestored, 1);
    Reported().clear();
  }
}

TEST_F(DcBalanceTest, ARestoreWithoutASaveIsReportedAndTheDcStillDraws) {
  Hdc dc = CreateCompatibleDC(0);
  Hbitmap bitmap = CreateCompatibleBitmap(dc, 4, 4);
  Hgdiobj stock = SelectObject(dc, bitmap);
  internal::SaveState(Data(dc));
  internal::RestoreState(Data(dc));
  internal::RestoreState(Data(dc));
  ASSERT_EQ(Reported().size(), 1u);
  EXPECT_EQ(Reported()[0].window, Hwnd(0));
  EXPECT_EQ(Reported()[0].unrestored, -1);

  // Had the extra restore reached cairo, the context would be in an error state and draw
  // nothing from here on.
  EXPECT_TRUE(FillRect(dc, {0, 0, 4, 4}, GetStockObject(StockObject::BlackBrush)));
  EXPECT_EQ(GetPixel(dc, 2, 2), Rgb(0, 0, 0));
  SelectObject(dc, stock);
  DeleteObject(bitmap);
  DeleteDC(dc);
  EXPECT_EQ(Reported().size(), 1u);
}

// Every drawing call of the window system saves and restores around its work: whatever it
// draws, on a memory DC or a window DC, the count is back at zero afterwards.
TEST_F(DcBalanceTest, EveryDrawingCallLeavesTheCountAtZero) {
  Hwnd window = TopLevel({10, 10, 60, 40}, kPlainClass);
  Hdc memory = CreateCompatibleDC(0);
  Hbitmap bitmap = CreateCompatibleBitmap(memory, 20, 20);
  Hgdiobj stock = SelectObject(memory, bitmap);
  Hdc onWindow = GetDC(window);
  uintptr_t images = 0;
  ASSERT_EQ(ImageStartup(&images), Ok);
  Himage image = 0;
  ASSERT_EQ(CreateBitmapFromHbitmap(bitmap, 0, &image), Ok);

  for (Hdc dc : {memory, onWindow}) {
    SCOPED_TRACE(dc == memory ? "memory DC" : "window DC");
    Hbrush black = GetStockObject(StockObject::BlackBrush);
    FillRect(dc, {0, 0, 10, 10}, black);
    FrameRect(dc, {0, 0, 10, 10}, black);
    SetPixel(dc, 1, 1, Rgb(1, 2, 3));
    BitBlt(dc, 0, 0, 5, 5, memory, 0, 0, SRCCOPY);
    StretchBlt(dc, 0, 0, 10, 10, memory, 0, 0, 5, 5, SRCCOPY);
    Rect box{0, 0, 40, 20};
    DrawText(dc, "ab", &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    DrawText(dc, "ab cd", &box, DT_WORDBREAK | DT_NOCLIP);
    TextOut(dc, 2, 2, "ab");
    Hgraphics graphics = 0;
    ASSERT_EQ(CreateGraphicsFromHdc(dc, &graphics), Ok);
    DrawImageRect(graphics, image, 0, 0, 20, 20);
    DrawImageRect(graphics, image, 0, 0, 7, 9);
    DeleteGraphics(graphics);
    EXPECT_EQ(Data(dc).savedStates, 0);
  }

  DisposeImage(image);
  ImageShutdown(images);
  ReleaseDC(window, onWindow);
  SelectObject(memory, stock);
  DeleteObject(bitmap);
  DeleteDC(memory);
  EXPECT_TRUE(Reported().empty());
}

// Outside tests nobody replaces the report: a release build logs the fault and goes on, a
// debug build stops where it happened.
TEST_F(DcBalanceTest, TheDefaultReportLogsInReleaseAndStopsInDebug) {
  internal::SetDcImbalanceReport(nullptr);  // back to the default
  auto leaveASave = [] {
    Hdc dc = CreateCompatibleDC(0);
    internal::SaveState(*internal::FindDc(dc));
    DeleteDC(dc);
  };
#ifdef NDEBUG
  ::testing::internal::CaptureStderr();
  leaveASave();
  std::string logged = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(logged.find("went with 1 save(s) not restored"), std::string::npos) << logged;
#else
  EXPECT_DEATH(leaveASave(), "do not balance");
#endif
}

}  // namespace
}  // namespace platform::testing
