// The "TessilLoadDialog" window: what it owns through its properties is let go when it is
// destroyed (its thread ended by force, its image disposed, its memory freed), and with
// "TessilHitMove" a press on its body drags it.

#include <atomic>
#include <chrono>
#include <thread>

#include "kit/properties.h"
#include "kit_fixture.h"
#include "platform/memory.h"
#include "platform/thread.h"

namespace kit::testing {
namespace {

class LoadDialogTest : public KitTest {
 protected:
  Hwnd MakeDialog() {
    return CreateWindow(0, kLoadDialogClass, "", WS_POPUP | WS_VISIBLE, 600, 500, 100, 80, 0);
  }
};

TEST_F(LoadDialogTest, DestroyingItEndsItsThreadAndFreesItsImageAndMemory) {
  static std::atomic<bool> returned{false};
  returned = false;
  const Hthread thread = StartThread([] {
    // Works until it is told to stop, at most ten seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!CurrentThreadEnded() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    returned = true;
  });
  ASSERT_NE(thread, 0u);
  const Himage image = ImageFromBytes(SolidPng(4, 4, {1, 2, 3, 255}));
  const Hglobal block = GlobalAlloc(GMEM_FIXED, 64);
  const Hwnd dialog = MakeDialog();
  ASSERT_NE(dialog, 0u);
  SetProp(dialog, kThreadKey, thread);
  SetProp(dialog, kImageKey, image);
  SetProp(dialog, kStreamKey, block);

  DestroyWindow(dialog);
  EXPECT_TRUE(RunUntil([] { return returned.load(); }, 5000)) << "the thread was not ended";
  EXPECT_FALSE(IsThreadEnded(thread));  // the handle was closed: it is unknown now
  float w = 0, h = 0;
  EXPECT_EQ(GetImageDimension(image, &w, &h), InvalidParameter);
  EXPECT_EQ(GlobalSize(block), 0u);
}

TEST_F(LoadDialogTest, APressOnItsBodyDragsItWhenAsked) {
  for (bool hitMove : {true, false}) {
    SCOPED_TRACE(hitMove ? "drag flag" : "no drag flag");
    const Hwnd dialog = MakeDialog();
    if (hitMove) SetProp(dialog, kHitMoveKey, 1);
    RunUntilIdle();
    screen->MoveMouse({620, 520});
    screen->PressMouse({620, 520});
    screen->MoveMouse({650, 540});
    screen->ReleaseMouse({650, 540});
    RunUntilIdle();
    const Rect r = GetWindowRect(dialog);
    const Point expected = hitMove ? Point{630, 520} : Point{600, 500};
    EXPECT_EQ((Point{r.left, r.top}), expected);
    DestroyWindow(dialog);
  }
}

}  // namespace
}  // namespace kit::testing
