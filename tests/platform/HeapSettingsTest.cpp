// Freed memory at the heap's top stays for the next allocation instead of
// going back to the system (and coming back page by page) each time.
#include "platform/HeapSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <unistd.h>

namespace {

TEST(HeapSettings, HalfAMebibyteFreedStaysInTheHeap) {
  platform::keepFreedHeapForReuse();
  void* block = std::malloc(512 * 1024);
  ASSERT_NE(block, nullptr);
  static_cast<char*>(block)[0] = 1;
  void* const end = ::sbrk(0);
  // Served from the heap (below its end), not from a mapping of its own...
  EXPECT_LT(static_cast<char*>(block), static_cast<char*>(end));
  std::free(block);
  // ...and kept there once freed.
  EXPECT_EQ(::sbrk(0), end);
}

}  // namespace
