/*
 * Runs real scans over a hot folder in a temporary program directory and checks which files reach
 * intake and which entries stay in the tree. A test writes files, calls scan() for one pass of the
 * folder and compares the paths offered in that pass. The tree lives on between passes and the
 * offer hook marks what it takes as handled, so the order of writes and scans decides each result.
 * Waiting times run on a manual clock where a test installs one; file times come from the real
 * one.
 */
#include "model/SampleFlow.h"

#include "app/Logs.h"
#include "model/scan/SubFolder.h"
#include "platform/Clock.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The offer hook captures this, so a fixture must stay where it was built: a copy would still
// record into the original. program comes first among the members and is destroyed last, after the
// model that works in its directory.
struct ScanFixture {
  ScanFixture() {
    path = program.path() + QStringLiteral("/hot/");
    QDir().mkpath(path);
    folder = &s.folder(path);
    // The patterns are in capitals and the test files mostly in small letters, so the tests also
    // rely on matching that ignores case.
    filenameTemplateType& pdf = s.definition(QStringLiteral("PDF"), QStringLiteral("*.PDF;*.XML"));
    pdf.compile();
    s.templateNode(*folder, pdf);
    // Taken as intake takes it: the entry is handled.
    hooks.offer = [this](FoundFile& entry, subFolderType& where) {
      offered << where.pathText() + entry.name;
      entry.scanState = scanHandled;
    };
  }

  // Creates missing directories first, so a name such as sub/a.pdf is enough to make a sub folder.
  void write(const QString& name, const QByteArray& content = "content") {
    QDir().mkpath(QFileInfo(path + name).path());
    testsupport::writeFile(path + name, content);
  }
  // The list is cleared before the pass, so the result never contains files offered earlier.
  QStringList scan() {
    offered.clear();
    folder->process(hooks);
    return offered;
  }
  const FoundFile* entry(const QString& name) { return folder->rootSubFolder.findByName(name); }

  testsupport::ProgramFolder program;
  SampleFlow s;
  QString path;
  FolderNode* folder = nullptr;
  ScanHooks hooks;
  QStringList offered;
};

}  // namespace

TEST(SubFolderScan, WithoutCheckchangeAFileIsOfferedInTheFirstPass) {
  ScanFixture f;
  f.write(QStringLiteral("a.pdf"));
  f.write(QStringLiteral("b.txt"));  // no template matches: never listed
  EXPECT_EQ(f.scan(), QStringList{f.path + QStringLiteral("a.pdf")});
  EXPECT_EQ(f.entry(QStringLiteral("b.txt")), nullptr);
}

TEST(SubFolderScan, CheckchangeWaitsUntilTheFileStayedUnchangedAndARewriteStartsAgain) {
  ScanFixture f;
  // The clock is declared before the scope that uses it, so the scope ends first.
  platform::ManualClock clock;
  platform::ScopedClock scoped(clock);
  f.folder->settings.checkchange = 10;
  f.write(QStringLiteral("a.pdf"));
  EXPECT_TRUE(f.scan().isEmpty());
  clock.advance(9'000);
  EXPECT_TRUE(f.scan().isEmpty());
  // Now exactly 10 seconds have passed since the first listing, and that is enough: the limit
  // itself counts as waited.
  clock.advance(1'000);
  EXPECT_EQ(f.scan().size(), 1);

  f.write(QStringLiteral("b.pdf"), "one");
  EXPECT_TRUE(f.scan().isEmpty());
  clock.advance(6'000);
  f.write(QStringLiteral("b.pdf"), "longer content");  // rewritten: a new size (and time)
  EXPECT_TRUE(f.scan().isEmpty());
  clock.advance(6'000);
  // It is 12 seconds since b.pdf was first seen but only 6 since the rewrite was listed. The wait
  // counts from the rewrite, so the file is due 4 seconds later.
  EXPECT_FALSE(f.scan().contains(f.path + QStringLiteral("b.pdf")));
  clock.advance(4'000);
  EXPECT_TRUE(f.scan().contains(f.path + QStringLiteral("b.pdf")));
}

TEST(SubFolderScan, AFileGrowingUnderTheSameTimeIsStillBeingWrittenNotAnAlarm) {
  ScanFixture f;
  platform::ManualClock clock;
  platform::ScopedClock scoped(clock);
  f.folder->settings.checkchange = 10;
  const QDateTime time = QDateTime::currentDateTime().addSecs(-60);
  // Writing changes the modification time, so it is set back afterwards, and the size (3 bytes,
  // then 7) is all a scan can see change. A failed ASSERT in here leaves only the lambda, not the
  // test.
  const auto writeAt = [&](const QByteArray& content) {
    f.write(QStringLiteral("a.pdf"), content);
    QFile file(f.path + QStringLiteral("a.pdf"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
  };
  writeAt("one");
  EXPECT_TRUE(f.scan().isEmpty());
  clock.advance(6'000);
  writeAt("one two");
  EXPECT_TRUE(f.scan().isEmpty());
  clock.advance(6'000);
  EXPECT_TRUE(f.scan().isEmpty()) << "the stability wait starts again with the new size";
  clock.advance(4'000);
  EXPECT_EQ(f.scan().size(), 1);
  // The log is closed before it is read, so that everything written to it is in the file.
  Logs::instance().close();
  EXPECT_FALSE(testsupport::readFile(f.program.file(QStringLiteral("Vandrel.log"))).contains("outside program"));
}

TEST(SubFolderScan, HiddenFilesOurTemporaryCopiesAndTheBackupFolderAreNeverTaken) {
  ScanFixture f;
  // With recursion on, sub/deep.pdf proves that sub folders are walked, so the backup folder is
  // missing for a reason of its own.
  f.folder->settings.recursive = true;
  f.write(QStringLiteral(".hidden.pdf"));
  f.write(QStringLiteral(".a.pdf.Xy12.vdtmp"));
  f.write(QStringLiteral(".VandrelBackup/old.pdf"));
  f.write(QStringLiteral("sub/deep.pdf"));
  EXPECT_EQ(f.scan(), QStringList{f.path + QStringLiteral("sub/deep.pdf")});

  // The hidden file was passed over before, not handled, so it is still new to the folder when the
  // setting lets it in.
  f.folder->settings.readhiddensystem = true;
  EXPECT_TRUE(f.scan().contains(f.path + QStringLiteral(".hidden.pdf")));
  EXPECT_FALSE(f.scan().join(' ').contains(QStringLiteral("vdtmp")));
  EXPECT_FALSE(f.scan().join(' ').contains(QStringLiteral("VandrelBackup")));
}

// Whether the folder holds Mac companions comes from the listing in hand:
// intake looks for a file's companion only when a "._" name was listed.
TEST(SubFolderScan, TheListingTellsWhetherTheFolderHoldsMacCompanions) {
  ScanFixture f;
  EXPECT_TRUE(f.folder->rootSubFolder.scan.listedCompanion) << "unknown before a listing";
  f.write(QStringLiteral("a.pdf"));
  f.scan();
  EXPECT_FALSE(f.folder->rootSubFolder.scan.listedCompanion);
  // The name starts with a dot and hidden files are not read here, yet it must count: the flag
  // follows the names listed, not the files taken. It is worked out again at each listing, so it
  // also falls back to false.
  f.write(QStringLiteral("._b.pdf"));
  f.write(QStringLiteral("b.pdf"));
  f.scan();
  EXPECT_TRUE(f.folder->rootSubFolder.scan.listedCompanion);
  ASSERT_TRUE(QFile::remove(f.path + QStringLiteral("._b.pdf")));
  f.scan();
  EXPECT_FALSE(f.folder->rootSubFolder.scan.listedCompanion);
}

TEST(SubFolderScan, ActivationFoldersSeeOnlyXmlFiles) {
  ScanFixture f;
  f.folder->settings.enableactivation = true;
  // The template accepts both names, so it is the activation setting that holds back a.pdf.
  f.write(QStringLiteral("a.pdf"));
  f.write(QStringLiteral("b.xml"));
  EXPECT_EQ(f.scan(), QStringList{f.path + QStringLiteral("b.xml")});
}

TEST(SubFolderScan, AnEmptyFileIsKeptUntilItHasContentAndNeverDeleted) {
  ScanFixture f;
  f.folder->feedsZip = true;
  f.write(QStringLiteral("empty.pdf"), QByteArray());
  EXPECT_TRUE(f.scan().isEmpty());
  EXPECT_TRUE(f.scan().isEmpty());
  EXPECT_TRUE(QFile::exists(f.path + QStringLiteral("empty.pdf")));
  // The empty file has an entry although it was not offered, so the folder knows it and takes it
  // in the first pass that finds content.
  ASSERT_NE(f.entry(QStringLiteral("empty.pdf")), nullptr);
  f.write(QStringLiteral("empty.pdf"), "now complete");
  EXPECT_EQ(f.scan(), QStringList{f.path + QStringLiteral("empty.pdf")});
}

TEST(SubFolderScan, DeletedAndRenamedFilesLeaveTheList) {
  ScanFixture f;
  f.write(QStringLiteral("a.pdf"));
  f.scan();
  ASSERT_NE(f.entry(QStringLiteral("a.pdf")), nullptr);
  ASSERT_TRUE(QFile::rename(f.path + QStringLiteral("a.pdf"), f.path + QStringLiteral("b.pdf")));
  f.scan();
  // A file entry goes at the first listing without the file, unlike a sub folder, which survives
  // one such listing.
  EXPECT_EQ(f.entry(QStringLiteral("a.pdf")), nullptr);
  EXPECT_NE(f.entry(QStringLiteral("b.pdf")), nullptr);
  QFile::remove(f.path + QStringLiteral("b.pdf"));
  f.scan();
  EXPECT_TRUE(f.folder->rootSubFolder.scan.files.empty());
}

TEST(SubFolderScan, AVanishedSubFolderIsDroppedAtTheSecondListingWithoutIt) {
  ScanFixture f;
  f.folder->settings.recursive = true;
  f.write(QStringLiteral("sub/a.pdf"));
  f.scan();
  ASSERT_NE(f.folder->rootSubFolder.findChild(QStringLiteral("sub")), nullptr);
  QDir(f.path + QStringLiteral("sub")).removeRecursively();
  f.scan();
  EXPECT_NE(f.folder->rootSubFolder.findChild(QStringLiteral("sub")), nullptr);
  f.scan();
  EXPECT_EQ(f.folder->rootSubFolder.findChild(QStringLiteral("sub")), nullptr);
}

TEST(SubFolderScan, AFileTheProgramWritesIsNotOfferedUntilItsWriteIsFinished) {
  ScanFixture f;
  File source;
  // Seven bytes is also the length of the default content that write() puts on disk below.
  source.size = 7;
  // The entry exists before the file does, so the scan meets a file it already knows as being
  // written. The pointer is used again after that scan, so the entry has to survive it.
  FoundFile* writing = f.folder->rootSubFolder.addWriteFile(source, QStringLiteral("w.pdf"));
  f.write(QStringLiteral("w.pdf"));
  EXPECT_TRUE(f.scan().isEmpty());
  const QString written = f.path + QStringLiteral("w.pdf");
  writing->copyFinished(&written);
  EXPECT_EQ(f.scan(), QStringList{f.path + QStringLiteral("w.pdf")});
}

TEST(SubFolderScan, APriorityFolderIsReadFirst) {
  ScanFixture f;
  f.folder->settings.recursive = true;
  f.write(QStringLiteral("a/1.pdf"));
  f.write(QStringLiteral("b/2.pdf"));
  // This pass makes the sub folders known, since pollNow needs the node of b, and gets the old
  // files out of the way.
  f.scan();
  f.write(QStringLiteral("a/3.pdf"));
  f.write(QStringLiteral("b/4.pdf"));
  f.folder->pollNow(f.folder->rootSubFolder.findChild(QStringLiteral("b")));
  const QStringList order = f.scan();
  ASSERT_FALSE(order.isEmpty());
  EXPECT_EQ(order.first(), f.path + QStringLiteral("b/4.pdf"));
  // The request is used up by the pass that serves it.
  EXPECT_TRUE(f.folder->priorityFolders.empty());
}

TEST(SubFolderScan, APriorityFolderAskedForDuringAWalkEndsItAndTheWalkGoesOnWhereItWas) {
  ScanFixture f;
  f.folder->settings.recursive = true;
  for (const char* sub : {"a", "b", "c"}) f.write(QLatin1String(sub) + QStringLiteral("/old.pdf"));
  f.scan();
  for (const char* sub : {"a", "b", "c"}) f.write(QLatin1String(sub) + QStringLiteral("/new.pdf"));
  // The first sub folder the walk reads asks for another one to be read first.
  QString first, priority;
  // A copy of the fixture's hook, because the member is replaced next and the new hook still has
  // to call it.
  const auto offer = f.hooks.offer;
  f.hooks.offer = [&](FoundFile& entry, subFolderType& where) {
    // Only the first file offered makes a request. The order of the walk is not fixed, so the
    // names are picked as it runs: if it starts with a, then b gets priority and c is left for
    // last; if it starts with b, a gets priority.
    if (first.isEmpty()) {
      first = where.name;
      for (const char* sub : {"a", "b", "c"}) {
        if (priority.isEmpty() && first != QLatin1String(sub)) priority = QLatin1String(sub);
      }
      f.folder->pollNow(f.folder->rootSubFolder.findChild(priority));
    }
    offer(entry, where);
  };
  const QStringList cut = f.scan();
  ASSERT_EQ(cut, QStringList{f.path + first + QStringLiteral("/new.pdf")});
  // The second pass reads only the priority folder, and the third takes up the interrupted walk at
  // the folder still unread. A fourth finds nothing, and no place to resume is left.
  EXPECT_EQ(f.scan(), QStringList{f.path + priority + QStringLiteral("/new.pdf")});
  const QString last = QStringLiteral("abc").remove(first).remove(priority);
  EXPECT_EQ(f.scan(), QStringList{f.path + last + QStringLiteral("/new.pdf")});
  EXPECT_TRUE(f.scan().isEmpty());
  EXPECT_EQ(f.folder->resumeFolder, nullptr);
}

TEST(SubFolderScan, TheTraceNamesTheNamesakesOfAVanishedFile) {
  // A vanished entry and the one of the same name (but for case) found a
  // second later.
  const QStringList gone{QStringLiteral("a.pdf"), QString::fromUtf8("\xC3\xA4.pdf"), QString::fromUtf8("\xF0\x90\x90\xA8.pdf")};
  // The pairs cover ASCII, a two-byte and a four-byte UTF-8 letter. The last is a surrogate pair
  // in a QString, so comparing single UTF-16 units without case is not enough, and its extension
  // is the same on both sides. Both names of a pair must exist side by side, which takes a file
  // system that tells case apart.
  const QStringList namesakes{QStringLiteral("A.PDF"), QString::fromUtf8("\xC3\x84.PDF"), QString::fromUtf8("\xF0\x90\x90\x80.pdf")};
  ScanFixture f;
  for (const QString& name : gone) f.write(name);
  f.scan();
  // File times are compared with the real clock here, so the test waits for the next full second
  // before it writes the namesakes.
  const qint64 listed = QDateTime::currentSecsSinceEpoch();
  ASSERT_TRUE(testsupport::eventually([&] { return QDateTime::currentSecsSinceEpoch() > listed; }));
  for (const QString& name : namesakes) f.write(name);
  f.write(QStringLiteral("other.pdf"));
  f.scan();
  for (const QString& name : gone) ASSERT_TRUE(QFile::remove(f.path + name));
  f.scan();
  Logs::instance().close();
  const QString trace = QString::fromUtf8(testsupport::readFile(f.program.file(QStringLiteral("debugLog.txt"))));
  for (qsizetype i = 0; i < gone.size(); ++i) {
    EXPECT_TRUE(trace.contains(QStringLiteral("clearNotFound %1 time").arg(gone[i]))) << gone[i].toStdString();
    // The namesake must be reported with the word FOUND after its values; the name is escaped
    // because its dot would otherwise match any character.
    const QRegularExpression found(
        QStringLiteral("clearNotFound %1 time \\d+ size \\d+ crc \\d+ FOUND").arg(QRegularExpression::escape(namesakes[i])));
    EXPECT_TRUE(trace.contains(found)) << namesakes[i].toStdString();
  }
  // other.pdf was listed together with the namesakes but resembles no vanished name, so the trace
  // must not mention it.
  EXPECT_FALSE(trace.contains(QStringLiteral("clearNotFound other.pdf"))) << trace.toStdString();
}
