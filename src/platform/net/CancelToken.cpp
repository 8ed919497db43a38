/*
 * Holds the cancel state in an eventfd's counter: writing makes it readable, reading empties it,
 * and a zero-wait poll tests it.
 */
#include "platform/net/CancelToken.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <system_error>

namespace platform::net {

CancelToken::CancelToken() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
}

CancelToken::~CancelToken() { ::close(fd_); }

void CancelToken::raise() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(fd_, &one, sizeof one);
}

// One read clears any number of raises; on a token not raised it returns at once.
void CancelToken::reset() {
  std::uint64_t value = 0;
  [[maybe_unused]] const ssize_t read = ::read(fd_, &value, sizeof value);
}

bool CancelToken::raised() const {
  pollfd p{fd_, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0;
}

}  // namespace platform::net
