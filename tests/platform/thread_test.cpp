// Threads and the carrying of window calls to the GUI thread: a worker's write runs its
// handler on the GUI thread while the worker waits; a thread ended by force gets nothing
// done any more; the GUI thread inside a modal loop still serves other threads.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <functional>
#include <memory>
#include <thread>

#include "headless_fixture.h"
#include "platform/platform.h"
#include "platform/thread.h"

namespace platform::testing {
namespace {

constexpr unsigned kDeadlineMs = 10000;

// The hand-over: a hidden edit box whose text a worker writes; each write notifies the
// parent, whose handler reads the text and ends the writer by force.
struct HandOver {
  std::thread::id guiThread;
  Hwnd edit = 0;
  std::atomic<Hthread> writer{0};
  std::atomic<bool> writeReturned{false};
  // Written by the handler on the GUI thread and read there, or after the worker was joined.
  bool handlerOnGuiThread = false;
  bool writerStillWaiting = false;
  std::string textSeen;
  int notifications = 0;
};
HandOver* handOver = nullptr;

LResult EditProc(Hwnd w, Message m, WParam wp, LParam lp) {
  if (m == WM_SETTEXT) {
    LResult r = DefWindowProc(w, m, wp, lp);
    Send(GetParent(w), WM_COMMAND, MakeWParam(int(GetWindowId(w)), EN_CHANGE), LParam(w));
    return r;
  }
  return DefWindowProc(w, m, wp, lp);
}

LResult ListsResults(Hwnd w, Message m, WParam wp, LParam lp) {
  if (m == WM_COMMAND && HighWord(wp) == EN_CHANGE) {
    handOver->handlerOnGuiThread = std::this_thread::get_id() == handOver->guiThread;
    handOver->writerStillWaiting = !handOver->writeReturned.load();
    handOver->textSeen = GetWindowText(Hwnd(lp));
    ++handOver->notifications;
    EndThreadByForce(handOver->writer.load(), -1);
    return 0;
  }
  return DefWindowProc(w, m, wp, lp);
}

class ThreadTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    RegisterClass({"TestEdit", EditProc});
    RegisterClass({"TestForm", ListsResults});
  }
};

TEST_F(ThreadTest, AWorkersWriteRunsTheHandlerOnTheGuiThreadWhileItWaits) {
  HandOver state;
  handOver = &state;
  state.guiThread = std::this_thread::get_id();
  Hwnd form = TopLevel({0, 0, 100, 100}, "TestForm");
  state.edit = CreateWindow(0, "TestEdit", "", WS_CHILD, 0, 0, 10, 10, form, 7);
  std::atomic<bool> writeOk{false}, endedAfterWrite{false}, laterSendDropped{false};

  Hthread worker = StartThread([&] {
    writeOk = SetWindowText(state.edit, "section");
    state.writeReturned = true;
    endedAfterWrite = CurrentThreadEnded();
    // Everything after the forced end is dropped at once.
    laterSendDropped = Send(state.edit, WM_GETTEXTLENGTH) == 0 &&
                       !SetWindowText(state.edit, "too late") && !IsWindow(form);
  });
  ASSERT_NE(worker, Hthread(0));
  state.writer = worker;

  ASSERT_TRUE(
      RunUntil([&] { return IsThreadEnded(worker) && WaitForThread(worker, 0); }, kDeadlineMs))
      << "the worker did not finish";
  EXPECT_TRUE(writeOk);
  EXPECT_TRUE(state.handlerOnGuiThread);
  EXPECT_TRUE(state.writerStillWaiting);
  EXPECT_EQ(state.textSeen, "section");
  EXPECT_EQ(state.notifications, 1);
  EXPECT_TRUE(endedAfterWrite);
  EXPECT_TRUE(laterSendDropped);
  EXPECT_EQ(GetWindowText(state.edit), "section");
  EXPECT_EQ(GetThreadExitCode(worker), -1);
  EXPECT_FALSE(EndThreadByForce(worker, 5));  // already ended: nothing changes
  EXPECT_EQ(GetThreadExitCode(worker), -1);
  handOver = nullptr;
}

TEST_F(ThreadTest, EndingAThreadReleasesTheSendItIsWaitingOn) {
  Hwnd target = TopLevel({0, 0, 10, 10});
  RunUntilIdle();
  Journal().clear();
  std::atomic<bool> aboutToSend{false};
  std::atomic<LResult> result{-5};
  Hthread worker = StartThread([&] {
    aboutToSend = true;
    result = Send(target, WM_USER + 9, 1, 2);
  });
  while (!aboutToSend) std::this_thread::yield();
  // The GUI thread does not pump: whether the request is queued yet or not, ending the
  // thread must let it go without running it.
  EXPECT_TRUE(EndThreadByForce(worker, 3));
  ASSERT_TRUE(WaitForThread(worker, kDeadlineMs)) << "the ended worker stayed blocked";
  EXPECT_EQ(result.load(), 0);
  RunUntilIdle();
  EXPECT_TRUE(MessagesOf(target, {WM_USER + 9}).empty());
  EXPECT_EQ(GetThreadExitCode(worker), 3);
  EXPECT_TRUE(IsThreadEnded(worker));
}

// A request that opens a modal loop (as a message box does) must not hold up the requests
// of other threads behind it.
std::atomic<bool> modalOpen{false};
LResult ModalOnRequest(Hwnd w, Message m, WParam wp, LParam lp) {
  if (m == WM_USER + 1) {
    modalOpen = true;
    // A timer keeps the loop looking at its condition, so a lost wake-up fails the test at
    // the deadline instead of hanging it.
    SetTimer(w, 1, 100);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
    RunModalLoop(
        [&] { return GetProp(w, "done") != 0 || std::chrono::steady_clock::now() > deadline; });
    KillTimer(w, 1);
    return GetProp(w, "done") ? 11 : -1;
  }
  if (m == WM_USER + 2) {
    SetProp(w, "done", 1);
    return 22;
  }
  return DefWindowProc(w, m, wp, lp);
}

TEST_F(ThreadTest, TheGuiThreadServesOtherThreadsInsideAModalLoop) {
  RegisterClass({"TestModalServer", ModalOnRequest});
  // Many rounds: a wake-up lost between the loop's last look at the queue and its wait
  // shows only now and then.
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE(round);
    Hwnd w = TopLevel({0, 0, 10, 10}, "TestModalServer");
    modalOpen = false;
    std::atomic<LResult> first{0}, second{0};
    Hthread opener = StartThread([&] { first = Send(w, WM_USER + 1); });
    Hthread closer = StartThread([&] {
      while (!modalOpen) std::this_thread::yield();
      second = Send(w, WM_USER + 2);
    });
    ASSERT_TRUE(
        RunUntil([&] { return WaitForThread(opener, 0) && WaitForThread(closer, 0); }, kDeadlineMs))
        << "deadlock: the modal loop did not serve the second thread";
    EXPECT_EQ(first.load(), 11) << "the modal loop never saw the second thread's request";
    EXPECT_EQ(second.load(), 22);
    DestroyWindow(w);
  }
}

TEST_F(ThreadTest, SendsFromManyThreadsAllRunOnTheGuiThread) {
  struct Counter {
    int calls = 0;  // touched only on the GUI thread
  } counter;
  static Counter* current;
  current = &counter;
  RegisterClass({"TestCounter", [](Hwnd w, Message m, WParam wp, LParam lp) -> LResult {
                   if (m == WM_USER) return ++current->calls;
                   return DefWindowProc(w, m, wp, lp);
                 }});
  Hwnd w = TopLevel({0, 0, 10, 10}, "TestCounter");
  constexpr int kThreads = 4, kSends = 200;
  std::vector<Hthread> workers;
  for (int i = 0; i < kThreads; ++i) {
    workers.push_back(StartThread([w] {
      for (int k = 0; k < kSends; ++k) Send(w, WM_USER);
      Post(w, WM_NULL);
      // Other calls are carried the same way.
      Hwnd made = CreateWindow(0, kRecordingClass, "", WS_CHILD, 0, 0, 1, 1, w);
      SetProp(made, "k", 1);
      DestroyWindow(made);
    }));
  }
  ASSERT_TRUE(RunUntil(
      [&] {
        for (Hthread t : workers) {
          if (!WaitForThread(t, 0)) return false;
        }
        return true;
      },
      kDeadlineMs))
      << "the senders did not finish";
  EXPECT_EQ(counter.calls, kThreads * kSends);
  EXPECT_TRUE(GetChildren(w).empty());
}

// Several window calls in one visit to the GUI thread: they run there, in order, while the
// caller waits; the GUI thread runs them at once; a caller ended by force, or a window system
// that stopped, gets nothing run.
TEST_F(ThreadTest, WorkRunsOnTheGuiThreadInOneVisit) {
  Hwnd w = TopLevel({0, 0, 10, 10});
  RunUntilIdle();
  Journal().clear();
  const std::thread::id gui = std::this_thread::get_id();
  struct Seen {
    bool onGui = false;
    LResult second = 0;
  } seen;  // written on the GUI thread, read after the worker returned
  std::atomic<bool> ran{false};
  Hthread worker = StartThread([&] {
    ran = RunOnGuiThread([&] {
      seen.onGui = std::this_thread::get_id() == gui;
      Send(w, WM_USER + 1);
      seen.second = Send(w, WM_USER + 2);
      SetProp(w, "visited", 1);
    });
  });
  ASSERT_TRUE(RunUntil([&] { return WaitForThread(worker, 0); }, kDeadlineMs));
  EXPECT_TRUE(ran.load());
  EXPECT_TRUE(seen.onGui);
  EXPECT_EQ(MessagesOf(w, {WM_USER + 1, WM_USER + 2}).size(), 2u);
  EXPECT_EQ(GetProp(w, "visited"), 1u);

  bool here = false;
  EXPECT_TRUE(RunOnGuiThread([&] { here = true; }));
  EXPECT_TRUE(here) << "on the GUI thread it runs at once";

  std::atomic<bool> ranAfterEnd{false}, endedResult{true};
  std::atomic<bool> go{false};
  Hthread ended = StartThread([&] {
    while (!go) std::this_thread::yield();
    endedResult = RunOnGuiThread([&] { ranAfterEnd = true; });
  });
  EXPECT_TRUE(EndThreadByForce(ended, -1));
  go = true;
  ASSERT_TRUE(RunUntil([&] { return WaitForThread(ended, 0); }, kDeadlineMs));
  EXPECT_FALSE(endedResult.load());
  EXPECT_FALSE(ranAfterEnd.load());

  Stop();
  bool afterStop = false;
  EXPECT_FALSE(RunOnGuiThread([&] { afterStop = true; }));
  EXPECT_FALSE(afterStop);
}

TEST_F(ThreadTest, StoppingTheWindowSystemReleasesWaitingThreads) {
  Hwnd w = TopLevel({0, 0, 10, 10});
  std::atomic<bool> aboutToSend{false};
  std::atomic<LResult> result{-5};
  Hthread worker = StartThread([&] {
    aboutToSend = true;
    result = Send(w, WM_USER);
  });
  while (!aboutToSend) std::this_thread::yield();
  Stop();
  ASSERT_TRUE(WaitForThread(worker, kDeadlineMs)) << "a waiting thread stayed blocked";
  EXPECT_EQ(result.load(), 0);
}

// A display whose next poll lets another thread queue a request, wake-up included, right
// there: the poll then takes the wake-up, and the loop must still find the request before it
// waits.
class RacingDisplay : public display::HeadlessDisplay {
 public:
  std::function<void()> duringPoll;
  std::atomic<int> wakes{0};
  bool WaitEvent(display::Event& out, int timeoutMs) override {
    if (timeoutMs == 0 && duringPoll) {
      auto hook = std::move(duringPoll);
      duringPoll = nullptr;
      int before = wakes;
      hook();
      while (wakes == before) std::this_thread::yield();
    }
    return HeadlessDisplay::WaitEvent(out, timeoutMs);
  }
  void Wake() override {
    HeadlessDisplay::Wake();
    ++wakes;
  }
};

bool served = false;  // GUI thread only
LResult MarksServed(Hwnd w, Message m, WParam wp, LParam lp) {
  if (m == WM_USER + 7) {
    served = true;
    return 1;
  }
  return DefWindowProc(w, m, wp, lp);
}

TEST(LostWakeUpTest, ARequestWhoseWakeUpAPollTookIsStillServed) {
  auto owned = std::make_unique<RacingDisplay>();
  RacingDisplay* racing = owned.get();
  ASSERT_TRUE(Start(std::move(owned)));
  RegisterClass({"TestMarksServed", MarksServed});
  Hwnd w = CreateWindow(0, "TestMarksServed", "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, 0);
  RunUntilIdle();
  served = false;
  Hthread sender = 0;
  racing->duringPoll = [&] { sender = StartThread([&] { Send(w, WM_USER + 7); }); };

  // The loop waits without a time limit, as the program's loops do; only a watchdog wakes
  // it, and then the test fails.
  std::mutex mutex;
  std::condition_variable finished;
  bool over = false;
  std::atomic<bool> timedOut{false};
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    if (!finished.wait_for(lock, std::chrono::milliseconds(kDeadlineMs), [&] { return over; })) {
      timedOut = true;
      racing->Wake();
    }
  });
  RunModalLoop([&] { return served || timedOut; });
  {
    std::lock_guard lock(mutex);
    over = true;
  }
  finished.notify_all();
  watchdog.join();
  EXPECT_TRUE(served) << "the request queued during a poll was not served";
  EXPECT_TRUE(WaitForThread(sender, kDeadlineMs));
  Stop();
}

TEST(ThreadHandleTest, HandlesStayValidAndEndsAreCooperative) {
  std::atomic<bool> release{false};
  std::atomic<int> steps{0};
  Hthread looping = StartThread([&] {
    while (!CurrentThreadEnded()) {
      ++steps;
      std::this_thread::yield();
    }
    while (!release) std::this_thread::yield();
  });
  ASSERT_NE(looping, Hthread(0));
  EXPECT_EQ(GetThreadExitCode(looping), kStillActive);
  EXPECT_FALSE(IsThreadEnded(looping));
  while (steps == 0) std::this_thread::yield();
  EXPECT_TRUE(EndThreadByForce(looping, -1));
  EXPECT_TRUE(IsThreadEnded(looping));  // at once, though it has not returned yet
  EXPECT_EQ(GetThreadExitCode(looping), -1);
  release = true;
  EXPECT_TRUE(WaitForThread(looping, kDeadlineMs));
  EXPECT_EQ(GetThreadExitCode(looping), -1);

  Hthread quick = StartThread([] {});
  EXPECT_TRUE(WaitForThread(quick, kDeadlineMs));
  EXPECT_EQ(GetThreadExitCode(quick), 0);
  EXPECT_FALSE(EndThreadByForce(quick, 9));
  EXPECT_TRUE(CloseThreadHandle(quick));
  EXPECT_FALSE(CloseThreadHandle(quick));
  EXPECT_FALSE(EndThreadByForce(0, 1));
  EXPECT_FALSE(IsThreadEnded(quick));
  EXPECT_EQ(StartThread(nullptr), Hthread(0));
}

// Every search starts a worker and no one closes its handle: the table must still not grow
// with them. A running thread keeps its entry however many others come and go; a handle whose
// entry was let go reads as unknown, and ending it by force reaches no other thread.
TEST(ThreadHandleTest, ThreadsThatReturnedDoNotGrowTheTable) {
  std::atomic<bool> release{false};
  Hthread running = StartThread([&] {
    while (!release) std::this_thread::yield();
  });
  ASSERT_NE(running, Hthread(0));
  const size_t before = ThreadEntryCount();

  constexpr int kWorkers = 10000, kBatch = 16;
  std::atomic<int> ran{0};
  Hthread first = 0, newest = running;
  for (int started = 0; started < kWorkers; started += kBatch) {
    Hthread batch[kBatch];
    for (Hthread& worker : batch) {
      worker = StartThread([&] { ++ran; });
      ASSERT_GT(worker, newest) << "handles are never reused";
      newest = worker;
    }
    for (Hthread worker : batch) ASSERT_TRUE(WaitForThread(worker, kDeadlineMs));
    if (first == 0) first = batch[0];
  }
  EXPECT_EQ(ran.load(), kWorkers);
  EXPECT_LE(ThreadEntryCount(), before + kRememberedReturns);

  EXPECT_TRUE(IsThreadEnded(newest));
  EXPECT_EQ(GetThreadExitCode(newest), 0);
  EXPECT_FALSE(IsThreadEnded(first)) << "forgotten: unknown";
  EXPECT_FALSE(WaitForThread(first, 0));
  EXPECT_FALSE(EndThreadByForce(first, -1));
  EXPECT_FALSE(CloseThreadHandle(first));

  EXPECT_FALSE(IsThreadEnded(running));
  EXPECT_TRUE(EndThreadByForce(running, -1));
  release = true;
  EXPECT_TRUE(WaitForThread(running, kDeadlineMs));
  EXPECT_EQ(GetThreadExitCode(running), -1);
}

// A thread whose routine returned waits as a spare and runs the next routine at once. That
// routine has a handle and an end of its own, whatever happened to the one before; what the
// earlier routine held is let go when it returns; and no more than kSpareThreads wait.
TEST(ThreadHandleTest, ReturnedThreadsWaitAsSparesForTheNextRoutine) {
  auto waitFor = [](const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::yield();
    }
    return true;
  };
  std::atomic<bool> release{false};
  auto held = std::make_shared<int>(1);
  std::weak_ptr<int> watch = held;
  Hthread ended = StartThread([&, held = std::move(held)] {
    while (!release) std::this_thread::yield();
  });
  ASSERT_NE(ended, Hthread(0));
  EXPECT_TRUE(EndThreadByForce(ended, 5));
  release = true;
  ASSERT_TRUE(WaitForThread(ended, kDeadlineMs));
  EXPECT_TRUE(waitFor([&] { return watch.expired(); })) << "the routine's state outlived it";
  ASSERT_TRUE(waitFor([] { return SpareThreadCount() > 0; })) << "no thread waits as a spare";

  std::atomic<bool> sawEnded{true};
  std::atomic<std::thread::id> ranOn{};
  Hthread next = StartThread([&] {
    sawEnded = CurrentThreadEnded();
    ranOn = std::this_thread::get_id();
  });
  ASSERT_TRUE(WaitForThread(next, kDeadlineMs));
  EXPECT_GT(next, ended);
  EXPECT_FALSE(sawEnded.load()) << "the next routine took the forced end of the one before";
  EXPECT_EQ(GetThreadExitCode(next), 0);
  EXPECT_EQ(GetThreadExitCode(ended), 5);
  EXPECT_NE(ranOn.load(), std::this_thread::get_id());

  // More routines at once than spares: each runs on a thread of its own, and afterwards
  // no more than kSpareThreads wait.
  constexpr int kAtOnce = int(kSpareThreads) + 3;
  std::atomic<int> started{0};
  std::atomic<bool> go{false};
  std::vector<Hthread> batch;
  for (int i = 0; i < kAtOnce; ++i) {
    batch.push_back(StartThread([&] {
      ++started;
      while (!go) std::this_thread::yield();
    }));
  }
  EXPECT_TRUE(waitFor([&] { return started == kAtOnce; })) << "a routine waited for another";
  go = true;
  for (Hthread worker : batch) ASSERT_TRUE(WaitForThread(worker, kDeadlineMs));
  EXPECT_TRUE(waitFor([] { return SpareThreadCount() > 0; }));
  EXPECT_LE(SpareThreadCount(), kSpareThreads);
}

}  // namespace
}  // namespace platform::testing
