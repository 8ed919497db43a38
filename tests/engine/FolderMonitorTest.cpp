/*
 * Runs a folder monitor against a real hot folder and checks when a dropped file becomes an active
 * file of the intake. Each test builds a fixture, starts the monitor through one helper and then
 * polls the fixture's state until the expected change shows. Where the poll interval is set far
 * beyond the length of the waits, a pickup that succeeds cannot come from the periodic pass. Those
 * tests first wait for one finished round, so that the drop meets a monitor already at work. At
 * their end the tests stop the monitor while the fixture still exists, because the monitor works
 * on a folder node taken from it.
 */
#include "IntakeFixture.h"

#include "EngineTestWorkers.h"
#include "app/cipher/Md5Crc.h"
#include "engine/copy/HashStream.h"
#include "engine/intake/CMonitorFolders.h"
#include "support/ChildProcess.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdio>

#include <sys/inotify.h>
#include <unistd.h>

using intaketest::IntakeFixture;

namespace {

// The source and both timings are set before start(), so the first round already runs with them.
// The lambda captures the node pointer, not the fixture, so the node has to stay valid for as long
// as the monitor runs.
std::shared_ptr<CMonitorFolders> startMonitor(IntakeFixture& f, std::uint32_t interval, std::uint32_t discAccess = 0) {
  auto monitor = std::make_shared<CMonitorFolders>(f.services->intake, f.model.sharedRunState());
  FolderNode* hot = f.hot;
  monitor->setFolderSource([hot] { return std::vector<FolderNode*>{hot}; });
  monitor->remotePollInterval = interval;
  monitor->discAccessTime = discAccess;
  monitor->start();
  return monitor;
}

// Counts the opens of one file of a folder, by anyone.
class FolderMonitorOpens {
 public:
  // The name is kept as encoded bytes because inotify reports names as bytes. Opens made before
  // the constructor has run are not counted.
  FolderMonitorOpens(const QString& folder, QString name) : name_(QFile::encodeName(std::move(name))) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The folder is watched, not the file: the file need not exist yet, and events of a folder
    // watch carry the name of the entry they concern.
    if (fd_ >= 0) ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_OPEN);
  }
  ~FolderMonitorOpens() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor a second time.
  FolderMonitorOpens(const FolderMonitorOpens&) = delete;
  FolderMonitorOpens& operator=(const FolderMonitorOpens&) = delete;
  // Drains the queued events and adds the matches to a running total, so it can be polled. The
  // descriptor is non-blocking: on an empty queue read() returns -1 and the loop ends instead of
  // waiting.
  int count() {
    // The bytes are read in place as inotify_event records, hence the alignment.
    alignas(inotify_event) char buffer[4096];
    ssize_t length = 0;
    while ((length = ::read(fd_, buffer, sizeof buffer)) > 0) {
      for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        // An event about the folder itself has len 0 and no name to compare.
        if (event->len > 0 && name_ == event->name) ++count_;
        // Records differ in length: the 16-byte header is followed by len bytes of padded name.
        // For "held.pdf", 9 bytes with its terminator are padded to 16, so the step is 32.
        at += ssize_t(sizeof(inotify_event)) + event->len;
      }
    }
    return count_;
  }

 private:
  QByteArray name_;
  int fd_ = -1;
  int count_ = 0;
};

}  // namespace

TEST(FolderMonitor, ADroppedFileIsTakenAtOnceAndMovedToTheTarget) {
  IntakeFixture f;
  // A long poll interval: only the change notice can make the pickup quick.
  auto monitor = startMonitor(f, 600'000);
  // Without this wait the first listing could find the file, and the test would show nothing about
  // the change notice.
  ASSERT_TRUE(testsupport::eventually([&] { return monitor->rounds() >= 1; }));
  const QByteArray data(50'000, 'd');
  testsupport::writeFile(f.hotPath + QStringLiteral("drop.pdf"), data);
  ASSERT_TRUE(testsupport::eventually([&] { return f.activeFiles().size() == 1; }, 20'000));
  File& file = *f.activeFiles()[0];
  EXPECT_EQ(file.state(), fileReady);
  EXPECT_TRUE(f.action->run(file));
  EXPECT_EQ(testsupport::readFile(f.targetPath + QStringLiteral("drop.pdf")), data);
  // The hash record beside the target is expected only when the file had to cross file systems.
  if (!intaketest::sameFileSystem(f.tempBase, f.targetPath)) {
    const auto record = copyengine::readHashStream(f.targetPath + QStringLiteral("drop.pdf"));
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->md5, md5OfBytes(data));
  }
  monitor->stop(true);
}

TEST(FolderMonitor, ASlowWriterIsNotPickedUpBeforeItFinishes) {
  IntakeFixture f;  // checkchange 0: only the write check protects the file
  // The short interval lets many rounds pass while the writer works, about 3 seconds (25 pieces,
  // 0.12 seconds each).
  auto monitor = startMonitor(f, 50);
  const QString path = f.hotPath + QStringLiteral("slow.pdf");
  constexpr int pieces = 25;
  constexpr int pieceSize = 200'000;
  testsupport::ChildProcess writer(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"),
                QStringLiteral("import sys, time\n"
                               "with open(sys.argv[1], 'wb') as out:\n"
                               "    for i in range(%1):\n"
                               "        out.write(bytes([65 + i % 26]) * %2)\n"
                               "        out.flush()\n"
                               "        time.sleep(0.12)\n")
                    .arg(pieces)
                    .arg(pieceSize),
                path});
  bool takenEarly = false;
  while (writer.running()) {
    const qint64 written = QFileInfo(path).size();
    // Only a size strictly between 0 and 5,000,000 proves the writer unfinished. At the full size
    // it may already have closed the file, and a pickup would then be right.
    if (written > 0 && written < qint64(pieces) * pieceSize && !f.activeFiles().empty()) takenEarly = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(takenEarly);
  ASSERT_EQ(writer.waitForExit(), 0) << writer.errors().toStdString();
  ASSERT_TRUE(testsupport::eventually([&] { return f.activeFiles().size() == 1; }, 20'000));
  const File& file = *f.activeFiles()[0];
  EXPECT_EQ(file.size, std::uint64_t(pieces) * pieceSize);
  EXPECT_EQ(QFileInfo(file.tempName).size(), qint64(pieces) * pieceSize);
  monitor->stop(true);
}

TEST(FolderMonitor, AFileWaitingOutCheckchangeIsTakenWhenDueWithoutWaitingForThePoll) {
  IntakeFixture f;
  f.hot->settings.checkchange = 1;
  // Only the drop's change notice wakes the monitor; no periodic pass comes.
  auto monitor = startMonitor(f, 600'000);
  ASSERT_TRUE(testsupport::eventually([&] { return monitor->rounds() >= 1; }));
  const auto dropped = std::chrono::steady_clock::now();
  testsupport::writeFile(f.hotPath + QStringLiteral("steady.pdf"), QByteArray(10'000, 's'));
  ASSERT_TRUE(testsupport::eventually([&] { return f.activeFiles().size() == 1; }, 20'000));
  // The clock was started before the write, so this lower bound holds however long the write took.
  // The upper bound is the wait above.
  EXPECT_GE(std::chrono::steady_clock::now() - dropped, std::chrono::seconds(1));
  monitor->stop(true);
}

TEST(FolderMonitor, AFileDroppedWhileARoundListsIsTakenWithoutWaitingForThePoll) {
  IntakeFixture f;
  // A file still open for writing holds the round up for the writers' wait,
  // after the folder was listed.
  auto monitor = startMonitor(f, 600'000, 1'000);
  ASSERT_TRUE(testsupport::eventually([&] { return monitor->rounds() >= 1; }));
  // The watch must exist before the file arrives. The test's own open of the file happens outside
  // this folder and so is not counted.
  FolderMonitorOpens opens(f.hotPath, QStringLiteral("held.pdf"));
  // Written beside the hot folder and moved in while still open, so that
  // the round lists it with its content.
  QFile held(f.root + QStringLiteral("held.pdf"));
  ASSERT_TRUE(held.open(QIODevice::WriteOnly));
  ASSERT_EQ(held.write(QByteArray(10'000, 'h')), 10'000);
  // QFile buffers its writes; without the flush the file could arrive in the folder empty.
  ASSERT_TRUE(held.flush());
  // The system call leaves the descriptor open across the move, whereas QFile::rename() would
  // close the file first and end the hold.
  ASSERT_EQ(::rename(QFile::encodeName(held.fileName()).constData(),
                     QFile::encodeName(f.hotPath + QStringLiteral("held.pdf")).constData()),
            0);
  // The round's open for the lease: it has listed the folder by then.
  ASSERT_TRUE(testsupport::eventually([&] { return opens.count() >= 1; }, 20'000));
  testsupport::writeFile(f.hotPath + QStringLiteral("late.pdf"), QByteArray(10'000, 'l'));
  ASSERT_TRUE(testsupport::eventually([&] { return f.activeFiles().size() == 1; }, 20'000));
  // The held file is still open for writing here, so the one active file has to be the later one.
  EXPECT_EQ(QString(f.activeFiles()[0]->name), QStringLiteral("late.pdf"));
  // Closing the file removes the last writer, and only then may the second pickup happen.
  held.close();
  ASSERT_TRUE(testsupport::eventually([&] { return f.activeFiles().size() == 2; }, 20'000));
  monitor->stop(true);
}

TEST(FolderMonitor, StopEndsTheMonitorPromptly) {
  IntakeFixture f;
  auto monitor = startMonitor(f, 600'000);
  ASSERT_TRUE(testsupport::eventually([&] { return monitor->rounds() >= 1; }));
  EXPECT_TRUE(monitor->stop(true));
  EXPECT_FALSE(monitor->isRunning());
}
