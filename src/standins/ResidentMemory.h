// Memory the stand-in keeps in its resident set on purpose (the "grow"
// fault of InDesignFaults.h): mapped and touched page by page when made,
// unmapped when destroyed, so the process's resident size rises and falls
// with it at once. The heap would not promise that: a freed block below
// the allocator's mapping threshold stays with the process.
#pragma once

#include <cstddef>

namespace platform::standin {

class ResidentMemory {
 public:
  // Throws std::bad_alloc when the memory cannot be mapped.
  explicit ResidentMemory(std::size_t bytes);
  ~ResidentMemory();
  ResidentMemory(const ResidentMemory&) = delete;
  ResidentMemory& operator=(const ResidentMemory&) = delete;

 private:
  void* address_;
  std::size_t bytes_;
};

}  // namespace platform::standin
