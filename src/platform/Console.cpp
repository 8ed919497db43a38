#include "platform/Console.h"

#include <cerrno>
#include <csignal>
#include <ctime>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool stderrIsWatched() {
  if (isatty(STDERR_FILENO) == 1) return true;
  const QByteArray journal = qgetenv("JOURNAL_STREAM");
  if (journal.isEmpty()) return false;
  struct stat info {};
  if (fstat(STDERR_FILENO, &info) != 0) return false;
  return journal == QByteArray::number(qulonglong(info.st_dev)) + ':' + QByteArray::number(qulonglong(info.st_ino));
}

void writeStderrLine(const QString& text) {
  const QByteArray bytes = (text + QLatin1Char('\n')).toLocal8Bit();
  // SIGPIPE is held for this thread and a pending one taken back, so a closed
  // pipe only makes the write fail with EPIPE.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &pipe, &previous);
  qsizetype written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(STDERR_FILENO, bytes.constData() + written, std::size_t(bytes.size() - written));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += n;
  }
  if (written < bytes.size() && errno == EPIPE) {
    const timespec none{0, 0};
    sigtimedwait(&pipe, nullptr, &none);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace platform
