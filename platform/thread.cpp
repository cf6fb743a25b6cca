// Threads with a cooperative forced end (see thread.h for why nothing is ever killed).

#include "platform/thread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "platform/internal.h"

namespace platform {
namespace internal {

struct ThreadRecord {
  std::atomic<bool> ended{false};  // by force
  std::atomic<int> exitCode{kStillActive};
  std::mutex mutex;
  std::condition_variable returnedSignal;
  bool returned = false;  // guarded by mutex
};

namespace {

// A handle names its entry until the handle is closed, or until kRememberedReturns more
// threads have returned after its own: without that, every search would leave an entry
// behind for the life of the process, since the program never closes its workers' handles.
// Handles are never reused, so a forgotten handle reads as unknown and can never reach
// another thread: ending it by force does nothing.
struct ThreadTable {
  std::mutex mutex;
  std::unordered_map<Hthread, std::shared_ptr<ThreadRecord>> records;
  std::deque<Hthread> returned;  // entries of returned threads, oldest first
  Hthread next = 1;              // 0 once every handle has been given out
};

ThreadTable& Table() {
  static auto* table = new ThreadTable;  // lives until the process ends
  return *table;
}

thread_local std::shared_ptr<ThreadRecord> current;

std::shared_ptr<ThreadRecord> Lookup(Hthread thread) {
  ThreadTable& table = Table();
  std::lock_guard lock(table.mutex);
  auto it = table.records.find(thread);
  return it == table.records.end() ? nullptr : it->second;
}

// Called by a thread whose routine has returned, before it says so, so that a caller that
// has seen it return also sees the table without it (once it is old enough).
void RememberReturn(Hthread thread) {
  ThreadTable& table = Table();
  std::lock_guard lock(table.mutex);
  if (!table.records.contains(thread)) return;  // closed while it ran
  table.returned.push_back(thread);
  if (table.returned.size() > kRememberedReturns) {
    table.records.erase(table.returned.front());
    table.returned.pop_front();
  }
}

// Threads whose routine returned, waiting for the next one (see StartThread). A routine is
// handed to a waiting thread only when one waits for it, so none ever waits behind another.
struct SpareThreads {
  std::mutex mutex;
  std::condition_variable handed;
  std::deque<std::function<void()>> routines;  // handed over, not yet taken
  size_t waiting = 0;
};

SpareThreads& Spares() {
  static auto* spares = new SpareThreads;  // lives until the process ends
  return *spares;
}

// False when no thread waits for it.
bool HandToSpare(std::function<void()>& routine) {
  SpareThreads& spares = Spares();
  {
    std::lock_guard lock(spares.mutex);
    if (spares.waiting <= spares.routines.size()) return false;
    spares.routines.push_back(std::move(routine));
  }
  spares.handed.notify_one();
  return true;
}

// Runs the first routine, then waits as a spare for the next while there is room, and ends
// when none comes in time.
void RunThenWait(std::function<void()> routine) {
  SpareThreads& spares = Spares();
  for (;;) {
    routine();
    routine = nullptr;
    std::unique_lock lock(spares.mutex);
    if (spares.waiting >= kSpareThreads) return;
    ++spares.waiting;
    const bool handed = spares.handed.wait_for(lock, std::chrono::milliseconds(kSpareWaitMs),
                                               [&] { return !spares.routines.empty(); });
    --spares.waiting;
    if (!handed) return;
    routine = std::move(spares.routines.front());
    spares.routines.pop_front();
  }
}

}  // namespace

ThreadRecord* CurrentThreadRecord() { return current.get(); }

bool IsEnded(const ThreadRecord* thread) { return thread->ended.load(std::memory_order_acquire); }

}  // namespace internal

using internal::ThreadRecord;

Hthread StartThread(std::function<void()> routine) {
  if (!routine) return 0;
  auto record = std::make_shared<ThreadRecord>();
  internal::ThreadTable& table = internal::Table();
  Hthread handle;
  {
    std::lock_guard lock(table.mutex);
    if (table.next == 0) return 0;
    handle = table.next++;
    table.records[handle] = record;
  }
  std::function<void()> run = [record, handle, routine = std::move(routine)] {
    internal::current = record;
    routine();
    int expected = kStillActive;
    record->exitCode.compare_exchange_strong(expected, 0);
    internal::RememberReturn(handle);
    {
      std::lock_guard lock(record->mutex);
      record->returned = true;
    }
    record->returnedSignal.notify_all();
    internal::current.reset();
  };
  if (internal::HandToSpare(run)) return handle;
  try {
    std::thread(internal::RunThenWait, std::move(run)).detach();
  } catch (const std::system_error&) {
    std::lock_guard lock(table.mutex);
    table.records.erase(handle);
    return 0;
  }
  return handle;
}

bool EndThreadByForce(Hthread thread, int exitCode) {
  std::shared_ptr<ThreadRecord> record = internal::Lookup(thread);
  if (!record) return false;
  {
    std::lock_guard lock(record->mutex);
    if (record->returned || record->ended.load()) return false;
    record->exitCode.store(exitCode);
    record->ended.store(true, std::memory_order_release);
  }
  internal::DropRequestsOf(record.get());
  return true;
}

bool CurrentThreadEnded() {
  ThreadRecord* me = internal::CurrentThreadRecord();
  return me && internal::IsEnded(me);
}

bool IsThreadEnded(Hthread thread) {
  std::shared_ptr<ThreadRecord> record = internal::Lookup(thread);
  if (!record) return false;
  std::lock_guard lock(record->mutex);
  return record->returned || record->ended.load();
}

int GetThreadExitCode(Hthread thread) {
  std::shared_ptr<ThreadRecord> record = internal::Lookup(thread);
  return record ? record->exitCode.load() : kStillActive;
}

bool WaitForThread(Hthread thread, unsigned timeoutMs) {
  std::shared_ptr<ThreadRecord> record = internal::Lookup(thread);
  if (!record) return false;
  std::unique_lock lock(record->mutex);
  return record->returnedSignal.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                         [&] { return record->returned; });
}

bool CloseThreadHandle(Hthread thread) {
  internal::ThreadTable& table = internal::Table();
  std::lock_guard lock(table.mutex);
  return table.records.erase(thread) > 0;
}

size_t SpareThreadCount() {
  internal::SpareThreads& spares = internal::Spares();
  std::lock_guard lock(spares.mutex);
  return spares.waiting - std::min(spares.waiting, spares.routines.size());
}

size_t ThreadEntryCount() {
  internal::ThreadTable& table = internal::Table();
  std::lock_guard lock(table.mutex);
  return table.records.size();
}

}  // namespace platform
