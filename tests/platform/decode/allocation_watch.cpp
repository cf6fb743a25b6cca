/*
 * Replaces the global allocation and release operators so every request in the test program goes
 * through one function, which, while a watch is alive, raises a shared maximum of requested sizes.
 * Constructing a watch resets the maximum and then turns watching on. Destroying one turns it off.
 * Largest reads the maximum. Watches do not nest: the first one destroyed stops recording for all
 * of them. Memory comes from malloc and goes back through free.
 */
#include "allocation_watch.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> watching{false};
std::atomic<size_t> largest{0};

void* Allocate(size_t size) {
  if (watching.load(std::memory_order_relaxed)) {
    size_t seen = largest.load(std::memory_order_relaxed);
    // On failure compare_exchange_weak reloads seen, so the loop ends once this store succeeds or
    // another thread has stored a size at least as large.
    while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {}
  }
  // A zero-byte malloc may return null, so one byte is asked for to keep new(0) from throwing.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

// The whole test program allocates through these, so a watch sees every request.
void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace decode_fixtures {

AllocationWatch::AllocationWatch() {
  // Reset before watching starts, so a size recorded by an earlier watch cannot count here.
  largest.store(0);
  watching.store(true);
}
AllocationWatch::~AllocationWatch() { watching.store(false); }
size_t AllocationWatch::Largest() const { return largest.load(); }

}  // namespace decode_fixtures
