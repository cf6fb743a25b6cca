#pragma once
// Threads started for background work. Ending a thread "by force" never kills it: killing a
// thread that may hold the allocator's, libcurl's or iconv's locks would corrupt the
// process. Instead the thread is marked ended: every later window request it makes is
// dropped (its sends return 0 at once, a send it is waiting on in the queue is released with
// 0), and it leaves at its next step, which it learns from CurrentThreadEnded().

#include <cstddef>
#include <functional>

#include "platform/types.h"

namespace platform {

// Runs the routine on a thread of its own; 0 when no thread could be started. Handles are
// never reused.
//
// A thread whose routine has returned waits, as a spare, for the next routine to start
// instead of ending: the system makes and places a new thread in tens of microseconds on a
// quiet machine and in milliseconds on a busy one, while a waiting thread runs the next
// routine at once. At most kSpareThreads wait, each for kSpareWaitMs at most; then it ends.
// A routine always starts with a fresh handle and nothing of an earlier routine's state
// here (CurrentThreadEnded is its own).
Hthread StartThread(std::function<void()> routine);
constexpr size_t kSpareThreads = 4;
constexpr unsigned kSpareWaitMs = 30'000;
// Threads waiting now to run the next routine.
size_t SpareThreadCount();

// A handle stays valid while its thread runs and until this many other threads have
// returned after it, unless it is closed first. After that the handle reads as unknown, as a
// closed one does: the calls below do nothing and report nothing about it.
constexpr size_t kRememberedReturns = 256;

// Marks the thread ended with the exit code. Nothing for 0, an unknown handle, or a thread
// that already returned or was ended before. The handle stays valid.
bool EndThreadByForce(Hthread thread, int exitCode);

// True on a thread started by StartThread that was ended by force: return soon.
bool CurrentThreadEnded();

// True once the thread was ended by force or its routine returned.
bool IsThreadEnded(Hthread thread);
// The code EndThreadByForce gave, 0 when the routine returned by itself, kStillActive while
// it runs.
constexpr int kStillActive = 259;
int GetThreadExitCode(Hthread thread);
// Waits up to timeoutMs for the routine to return (whether or not it was ended by force);
// true when it has.
bool WaitForThread(Hthread thread, unsigned timeoutMs);
// Forgets the handle (later calls with it do nothing); the thread itself runs on.
bool CloseThreadHandle(Hthread thread);

// Handles the table holds now: running threads, and returned ones not yet forgotten.
size_t ThreadEntryCount();

}  // namespace platform
