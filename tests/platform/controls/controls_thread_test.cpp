// Controls changed from a worker thread: the change is carried to the GUI thread, the
// change notification runs there while the worker waits inside its write, and a message box
// keeps such work going while it holds off the user.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "controls_fixture.h"
#include "platform/controls/message_box.h"
#include "platform/thread.h"

namespace platform::testing {
namespace {

using ControlsThreadTest = ControlsTest;

TEST_F(ControlsThreadTest, WorkerWriteRunsTheChangeHandlerOnTheGuiThreadWhileItWaits) {
  Hwnd buffer = CreateWindow(0, kEditClass, "", WS_CHILD | uint32_t(ES_MULTILINE) | WS_VSCROLL, 0,
                             0, 88, 56, window, 9);
  Hwnd list = Make(kListBoxClass, "", 0, {20, 20, 220, 200});
  std::atomic<bool> writeReturned{false};
  std::vector<std::string> handled;
  bool handlerSawWorkerWaiting = false;
  Parent().onNote = [&](const Note& note) {
    if (note.from != buffer || note.code != EN_CHANGE) return;
    EXPECT_TRUE(IsGuiThread());
    if (handled.empty()) handlerSawWorkerWaiting = !writeReturned.load();  // the first write
    handled.push_back(GetWindowText(buffer));
    Send(list, LB_ADDSTRING, 0, LParam(handled.back().c_str()));
  };
  Hthread worker = StartThread([&] {
    Send(list, LB_RESETCONTENT);
    SetWindowText(buffer, "section");
    writeReturned = true;
    SetWindowText(buffer, "section");  // the same text again is a write too
  });
  ASSERT_NE(worker, 0u);
  EXPECT_TRUE(RunUntil([&] { return IsThreadEnded(worker) && handled.size() == 2; }, 5000))
      << "the worker's writes were not handled within 5 s";
  EXPECT_TRUE(WaitForThread(worker, 5000));
  EXPECT_TRUE(handlerSawWorkerWaiting);
  EXPECT_EQ(handled, (std::vector<std::string>{"section", "section"}));
  EXPECT_EQ(ListBoxText(list, 1), "section");
  CloseThreadHandle(worker);
}

TEST_F(ControlsThreadTest, MessageBoxKeepsWorkFromOtherThreadsGoing) {
  Hwnd list = Make(kListBoxClass, "", 0, {20, 20, 220, 200});
  Later later(window);
  later.Post([&] {
    std::thread worker([&] { Send(list, LB_ADDSTRING, 0, LParam("from a worker")); });
    EXPECT_TRUE(RunUntil([&] { return Send(list, LB_GETCOUNT) == 1; }, 5000))
        << "the worker's request did not run within 5 s";
    worker.join();
    screen->PressKey(VK_RETURN);
  });
  EXPECT_EQ(ShowMessageBox("text", "caption"), IDOK);
  EXPECT_EQ(ListBoxText(list, 0), "from a worker");
}

}  // namespace
}  // namespace platform::testing
