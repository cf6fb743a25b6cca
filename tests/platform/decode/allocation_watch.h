#pragma once

#include <cstddef>

namespace decode_fixtures {

// Records the largest single operator new request made while a watch is alive. The decoders
// take their pixel memory through std::vector, so this shows whether a hostile header made
// them reserve memory for its claimed size.
class AllocationWatch {
 public:
  AllocationWatch();
  ~AllocationWatch();
  AllocationWatch(const AllocationWatch&) = delete;
  AllocationWatch& operator=(const AllocationWatch&) = delete;
  size_t Largest() const;
};

}  // namespace decode_fixtures
