// Counts the names that arrive in a folder from its inotify notices (moved
// in or created, hidden names left out), so that a wait for thousands of
// files need not list the folder every few milliseconds: a listing of
// 10,000 names each 5 ms took a fifth of one of the two cores the road was
// timed on, and holds the folder's lock against the renames into it. The
// count only says when to list; the listing decides.
#pragma once

#include <QFile>
#include <QString>

#include <climits>
#include <cstddef>

#include <sys/inotify.h>
#include <unistd.h>

class ArrivalCount {
 public:
  explicit ArrivalCount(const QString& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ < 0 || ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_MOVED_TO | IN_CREATE) < 0)
      lost_ = true;
  }
  ~ArrivalCount() {
    if (fd_ >= 0) ::close(fd_);
  }
  ArrivalCount(const ArrivalCount&) = delete;
  ArrivalCount& operator=(const ArrivalCount&) = delete;

  // The names that arrived so far; INT_MAX once a notice may have been lost
  // (no watch, or the kernel's queue overflowed), so the caller lists.
  int count() {
    alignas(inotify_event) char buffer[64 * 1024];
    while (!lost_) {
      const ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got <= 0) break;
      for (std::size_t at = 0; at < std::size_t(got);) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->mask & IN_Q_OVERFLOW) lost_ = true;
        if (event->len > 0 && event->name[0] != '.') ++arrived_;
        at += sizeof(inotify_event) + event->len;
      }
    }
    return lost_ ? INT_MAX : arrived_;
  }

 private:
  int fd_;
  int arrived_ = 0;
  bool lost_ = false;
};
