// A cancel signal that another thread can raise to unblock every socket wait
// of one client at once: it is an eventfd that every poll() also waits on.
// Raising and resetting are thread-safe.
#pragma once

namespace platform::net {

class CancelToken {
 public:
  CancelToken();
  ~CancelToken();
  CancelToken(const CancelToken&) = delete;
  CancelToken& operator=(const CancelToken&) = delete;

  void raise();
  void reset();
  bool raised() const;
  // The descriptor that becomes readable while raised.
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace platform::net
