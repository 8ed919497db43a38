/*
 * Builds small folder models and checks how a source folder remembers the files it has passed on
 * until the linked destinations have handled them, and how an alert is raised when files stay too
 * long. The first test works purely on the linked model. The second uses a real temporary
 * directory for files that were left lying, and a manual clock for outputs that fail to appear.
 */
#include "model/SampleFlow.h"

#include "model/flow/FolderRoles.h"
#include "platform/Clock.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

namespace {

// A source folder with need-file links to two destinations and one plain link.
struct NeedFile : SampleFlow {
  FlowGroup& print = flow(QStringLiteral("Print"));
  FolderNode& source = folder(QStringLiteral("/src/"));
  FolderNode& proofs = folder(QStringLiteral("/proofs/"));
  FolderNode& plates = folder(QStringLiteral("/plates/"));
  FolderNode& other = folder(QStringLiteral("/other/"));

  NeedFile() {
    // The order of these calls matters: the plain link takes position 0, proof 1 and plate 2, and
    // the test reads seen[1] as the proof link.
    link(source, other, print, false).name = QStringLiteral("plain");
    link(source, proofs, print, true).name = QStringLiteral("proof");
    link(source, plates, print, true).name = QStringLiteral("plate");
    updateFolderRoles(model, model.root(), nullptr, true);
  }
};

// Sets access and modification time back from the system time, which a ManualClock does not
// change.
void age(const QString& path, int seconds) {
  const qint64 when = QDateTime::currentSecsSinceEpoch() - seconds;
  utimbuf times{time_t(when), time_t(when)};
  utime(path.toLocal8Bit().constData(), &times);
}

}  // namespace

TEST(MonitorFiles, RemovedOnlyWhenEveryNeedFileLinkHasSeenTheFile) {
  NeedFile f;
  EXPECT_EQ(f.proofs.virtualSources, std::vector<FolderNode*>{&f.source});
  f.source.replaceMonitorFile(QStringLiteral("/src/"), QStringLiteral("A.pdf"));
  // Case and extension do not count when names are compared, so this is the same file again and
  // the entry takes the new spelling.
  f.source.replaceMonitorFile(QStringLiteral("/src/"), QStringLiteral("a.tif"));  // replaces A
  ASSERT_EQ(f.source.monitorFiles.size(), 1u);
  EXPECT_EQ(f.source.monitorFiles[0].name, QStringLiteral("a"));

  EXPECT_FALSE(f.other.removeMonitorFile(QStringLiteral("/other/"), QStringLiteral("A.pdf")));  // no need-file source
  EXPECT_FALSE(f.proofs.removeMonitorFile(QStringLiteral("/proofs/"), QStringLiteral("B.pdf")));
  EXPECT_TRUE(f.proofs.removeMonitorFile(QStringLiteral("/proofs/"), QStringLiteral("A.jpg")));
  ASSERT_EQ(f.source.monitorFiles.size(), 1u);  // the plate is still missing
  EXPECT_TRUE(f.source.monitorFiles[0].seen[1]);
  EXPECT_TRUE(f.plates.removeMonitorFile(QStringLiteral("/plates/"), QStringLiteral("A.pdf")));
  EXPECT_TRUE(f.source.monitorFiles.empty());
}

TEST(MonitorFiles, CheckReportsOldFilesAndMissingOutputs) {
  QTemporaryDir dir;
  platform::ManualClock clock(1'000'000);
  // Installed before any file is recorded, so that the later advance of the clock is what makes
  // the entry overdue.
  platform::ScopedClock useClock(clock);
  FolderNode folder;
  folder.name = dir.path() + QStringLiteral("/");
  folder.inUse = 4;
  folder.settings.monitor = true;
  folder.settings.monitorrecursive = true;
  folder.settings.monitortime = 5;
  folder.monitorPattern = QStringLiteral(R"((^(.*\.PDF))$)");
  testsupport::writeFile(dir.filePath(QStringLiteral("new.pdf")), "x");
  testsupport::writeFile(dir.filePath(QStringLiteral("old.tif")), "x");
  testsupport::writeFile(dir.filePath(QStringLiteral("sub/old.pdf")), "x");
  testsupport::writeFile(dir.filePath(QStringLiteral("sub/.hidden.pdf")), "x");
  age(dir.filePath(QStringLiteral("old.tif")), 600);
  age(dir.filePath(QStringLiteral("sub/old.pdf")), 600);
  age(dir.filePath(QStringLiteral("sub/.hidden.pdf")), 600);
  // Only sub/old.pdf counts: new.pdf is too young, old.tif fails the pattern and .hidden.pdf is a
  // hidden file. The pattern says PDF in capitals, so matching ignores case.
  EXPECT_EQ(folder.checkMonitorAlertFiles(), 1);
  EXPECT_EQ(folder.errorType.load(), 5);
  EXPECT_EQ(folder.errorText(), QStringLiteral("Monitor alert files were not removed properly from folder Subfolder : sub"));
  EXPECT_EQ(folder.filesShown.load(), 1);

  folder.settings.monitor = false;
  folder.settings.monitortarget = true;
  folder.replaceMonitorFile(folder.name, QStringLiteral("job.pdf"));
  // The entry was recorded at the present clock time, so nothing is due yet and the earlier error
  // is cleared.
  EXPECT_EQ(folder.checkMonitorAlertFiles(), 0);
  EXPECT_EQ(folder.errorType.load(), 0);
  clock.advance(10 * 60'000 + 1);
  EXPECT_EQ(folder.checkMonitorAlertFiles(), 1);
  EXPECT_EQ(folder.errorText(), QStringLiteral("Monitor error : New file did not appear in designated folder"));

  folder.monitorPattern = QStringLiteral("(unclosed");
  folder.settings.monitor = true;
  folder.checkMonitorAlertFiles();
  // Only the start is compared, because the text goes on after this prefix.
  EXPECT_TRUE(folder.errorText().startsWith(
      QStringLiteral("Monitor alert files : folder not monitored, Regular Expression error ")));
}
