/*
 * Holds an anonymous mapping for the object's lifetime and writes one byte in each page, because
 * such pages only take up memory once they are touched.
 */
#include "standins/ResidentMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <new>

namespace platform::standin {

ResidentMemory::ResidentMemory(std::size_t bytes) : address_(nullptr), bytes_(bytes) {
  if (bytes_ == 0) return;
  address_ = ::mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (address_ == MAP_FAILED) throw std::bad_alloc();
  // A page is resident once written.
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  // volatile keeps the compiler from dropping writes that nothing reads back.
  auto* bytesOf = static_cast<volatile char*>(address_);
  for (std::size_t offset = 0; offset < bytes_; offset += page) bytesOf[offset] = 1;
}

ResidentMemory::~ResidentMemory() {
  if (address_) ::munmap(address_, bytes_);
}

}  // namespace platform::standin
