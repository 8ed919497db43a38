#include "model/scan/FolderWatcher.h"

#include "app/Logs.h"

#include <QFile>

#include <cerrno>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace intake {
namespace {

// Files finished or arriving, and changes of the watched directory itself.
// Plain writes are not watched, so a slow writer does not cause a scan per
// block; nor are names leaving the folder: every file taken in is renamed out
// of it, and a notice for each would wake the watcher once per file to ask for
// a scan that finds nothing new. What left the folder otherwise is seen by the
// next scan.
constexpr std::uint32_t watchedEvents =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

FolderWatcher::FolderWatcher(std::function<void()> onChange) : onChange_(std::move(onChange)) {
  inotifyFd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotifyFd_ < 0) {
    logSystemError(nullptr, false, errno, "inotify is not available, folders are scanned by time only");
    return;
  }
  stopFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stopFd_ < 0) {
    ::close(inotifyFd_);
    inotifyFd_ = -1;
    return;
  }
  thread_ = std::thread([this] { run(); });
}

FolderWatcher::~FolderWatcher() {
  if (thread_.joinable()) {
    {
      std::lock_guard guard(roundMutex_);
      stopping_ = true;
    }
    roundChanged_.notify_all();
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(stopFd_, &one, sizeof one);
    thread_.join();
  }
  if (stopFd_ >= 0) ::close(stopFd_);
  if (inotifyFd_ >= 0) ::close(inotifyFd_);
}

bool FolderWatcher::watch(const QString& directory) {
  if (inotifyFd_ < 0) return false;
  const int wd = ::inotify_add_watch(inotifyFd_, QFile::encodeName(directory).constData(), watchedEvents);
  if (wd < 0) {
    debugLog("FolderWatcher could not watch %s errno %i", directory, errno);
    return false;
  }
  std::lock_guard guard(mutex_);
  watches_[wd] = directory;
  return true;
}

void FolderWatcher::roundStarted() {
  {
    std::lock_guard guard(roundMutex_);
    ++rounds_;
  }
  roundChanged_.notify_one();
}

bool FolderWatcher::waitForRoundAfter(std::uint64_t seen) {
  std::unique_lock lock(roundMutex_);
  roundChanged_.wait(lock, [&] { return stopping_ || rounds_ != seen; });
  return !stopping_;
}

bool FolderWatcher::readNotices() {
  alignas(inotify_event) char buffer[16384];
  bool any = false;
  for (;;) {
    const ssize_t length = ::read(inotifyFd_, buffer, sizeof buffer);
    if (length <= 0) return any;
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->mask & IN_IGNORED) {
        std::lock_guard guard(mutex_);
        watches_.erase(event->wd);
      }
      // IN_Q_OVERFLOW also lands here: a scan is what it needs.
      any = true;
      at += ssize_t(sizeof(inotify_event)) + event->len;
    }
    // A read that did not fill the buffer took what was queued: another
    // would only say EAGAIN, and the poll tells when more comes.
    if (std::size_t(length) < sizeof buffer) return any;
  }
}

void FolderWatcher::run() {
  pollfd fds[2] = {{inotifyFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
  for (;;) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (!readNotices()) continue;
    // Taken after the read: a round that begins from here on lists after
    // these notices, whether or not the wake below is what started it.
    std::uint64_t seen = 0;
    {
      std::lock_guard guard(roundMutex_);
      seen = rounds_;
    }
    if (onChange_) onChange_();
    if (!waitForRoundAfter(seen)) return;
  }
}

}  // namespace intake
