// Standard error as the operator's channel: watched when the journal's stream
// is attached (JOURNAL_STREAM names its device and inode), written in one
// line, and a reader that has gone away does not end the process.
#include "platform/Console.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Points standard error at another descriptor while it lives.
class RedirectedStderr {
 public:
  // The initialiser duplicates the old standard error before the body's dup2 replaces descriptor
  // 2; the other way round, the destructor would have nothing to put back. The descriptor passed
  // in stays the caller's to close.
  explicit RedirectedStderr(int fd) : saved_(::dup(STDERR_FILENO)) { ::dup2(fd, STDERR_FILENO); }
  ~RedirectedStderr() {
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }

 private:
  int saved_;
};

// Sets JOURNAL_STREAM while it lives, or removes it when given a null value, then restores the
// earlier state. Whether the variable existed is kept apart from its value, since unset and set to
// empty are different states.
class JournalStream {
 public:
  explicit JournalStream(const QByteArray& value) : previous_(qgetenv("JOURNAL_STREAM")), had_(qEnvironmentVariableIsSet("JOURNAL_STREAM")) {
    if (value.isNull()) {
      qunsetenv("JOURNAL_STREAM");
    } else {
      qputenv("JOURNAL_STREAM", value);
    }
  }
  ~JournalStream() {
    if (had_) {
      qputenv("JOURNAL_STREAM", previous_);
    } else {
      qunsetenv("JOURNAL_STREAM");
    }
  }

 private:
  QByteArray previous_;
  bool had_;
};

}  // namespace

TEST(Console, TheJournalsStreamIsWatchedAndAFileOrPipeIsNot) {
  QTemporaryDir dir;
  const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("stderr.txt")));
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  struct stat info {};
  ASSERT_EQ(::fstat(fd, &info), 0);
  // The variable's form is device and inode in decimal, joined by a colon. Both come from the file
  // that standard error is about to point at, so this value matches it.
  const QByteArray journal = QByteArray::number(qulonglong(info.st_dev)) + ':' + QByteArray::number(qulonglong(info.st_ino));
  {
    RedirectedStderr redirected(fd);
    {
      JournalStream none(QByteArray{});
      EXPECT_FALSE(platform::stderrIsWatched());
    }
    {
      // The variable alone is not enough: it is inherited by children whose standard error may
      // since have been redirected, so its numbers must match the descriptor.
      JournalStream other("1:2");
      EXPECT_FALSE(platform::stderrIsWatched()) << "another stream than ours";
    }
    JournalStream attached(journal);
    EXPECT_TRUE(platform::stderrIsWatched());
    platform::writeStderrLine(QStringLiteral("vandrel: held \u00e6"));
  }
  ::close(fd);
  QFile written(QFile::decodeName(path));
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  // The whole file is compared, so the line must end in exactly one newline and the non-ASCII
  // letter must arrive in the locale's encoding.
  EXPECT_EQ(written.readAll(), QStringLiteral("vandrel: held \u00e6\n").toLocal8Bit());
}

TEST(Console, AClosedPipeCostsTheLineNotTheProcess) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  ::close(pipeFds[0]);
  {
    RedirectedStderr redirected(pipeFds[1]);
    // With the read end closed this write raises SIGPIPE, whose default action ends the process,
    // so reaching the end of the test is itself the check.
    platform::writeStderrLine(QStringLiteral("nobody reads this"));
  }
  ::close(pipeFds[1]);
  SUCCEED() << "still running after EPIPE";
}
