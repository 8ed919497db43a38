// The folder databases: the exact lines of subfolders.dat and of the
// per-folder file, the archive files of the sub folders, and the trees they
// rebuild at the next start (after a clean close and after a crash).
#include "model/SampleFlow.h"

#include "model/xml/CSave.h"
#include "model/flow/FolderDatabases.h"
#include "model/scan/MirrorSync.h"
#include "model/scan/SubFolder.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

namespace {

// Sixteen bytes counting up from first, so that a digest is easy to recognise in the written
// lines: digest(16) appears there as 10, 11, 12 and so on up to 1F.
std::array<std::uint8_t, 16> digest(std::uint8_t first) {
  std::array<std::uint8_t, 16> d{};
  for (std::size_t i = 0; i < d.size(); ++i) d[i] = std::uint8_t(first + i);
  return d;
}

// One model with a single mirrored hot folder, and the directory for the database files. The tests
// fill the sub folder tree by hand or from those files and never scan, so hotPath serves only as a
// name and is not created on disk. program is declared first and therefore destroyed last, after
// the model.
struct DatabaseFixture {
  DatabaseFixture() {
    db = program.path() + QStringLiteral("/DB files/");
    hotPath = program.path() + QStringLiteral("/hot");
    QDir().mkpath(db);
    folder = makeFolder(first);
  }

  // The model is a parameter because the reload tests need the same hot folder, with equal path
  // and settings, in a second model before they load into it. The model keeps the node; callers
  // get a bare pointer that is good only as long as that model lives.
  FolderNode* makeFolder(SampleFlow& flow) {
    FolderNode* made = &flow.folder(hotPath);
    made->settings.mirror = mirrorNormal;
    made->settings.recursive = true;
    made->inUse = 1;
    return made;
  }

  // A sub folder "A" with three entries, as a scan leaves it.
  subFolderType& fillTree() {
    subFolderType& root = folder->rootSubFolder;
    root.children.push_back(std::make_unique<subFolderType>(folder, &root, QStringLiteral("A"), false));
    // The vector holds unique_ptrs, so this reference stays valid when a test adds a second child
    // later and the vector grows.
    subFolderType& a = *root.children.back();
    a.scan.time = 1'700'000'000;
    a.mirror.guid = CGuid::fromString(u"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
    a.scan.changed = true;
    const int states[] = {scanHandled, scanReady, scanDownloading};
    // The values differ from entry to entry, so a mixed-up line or column shows in the exact
    // comparisons: entry 1 is f1.pdf with size 11, time 1700000002, CRC 305419897 and a digest
    // running from 10 to 1F.
    for (int i = 0; i < 3; ++i) {
      auto entry = std::make_unique<FoundFile>(QStringLiteral("f%1.pdf").arg(i), std::uint64_t(10 + i),
                                               std::int64_t(1'700'000'001 + i));
      entry->crc32 = 305419896u + std::uint32_t(i);
      entry->md5 = digest(std::uint8_t(16 * i));
      entry->scanState = states[i];
      a.scan.files.push_back(std::move(entry));
    }
    // Only one entry has a new name, because the writer adds that column at the end of a line just
    // for such entries; the other two lines must stay one column shorter.
    a.scan.files[1]->renameTo = QStringLiteral("renamed.pdf");
    return a;
  }

  FolderDatabasePaths paths() const { return {db, QString()}; }
  QString text(const QString& name) const { return QString::fromUtf8(testsupport::readFile(db + name)); }

  testsupport::ProgramFolder program;
  CSave writer;
  QString db, hotPath;
  SampleFlow first;
  FolderNode* folder = nullptr;
};

}  // namespace

// A save takes its folders on the model's thread and writes their trees on
// another: a folder the operator deletes in between stays until the hold
// goes, so its tree is written as it was taken.
TEST(FolderDatabase, AFolderDeletedWhileASaveHoldsTheFoldersIsWrittenAsTaken) {
  DatabaseFixture f;
  f.fillTree();
  // The hold has to come before the list is taken: the list refers to nodes of the model, and the
  // hold is what keeps a deleted one alive until saveFolderTrees has read it.
  std::shared_ptr<const void> hold = f.first.model.holdFolders();
  const std::vector<NumberedFolder> folders = mirrorFoldersInUse(f.first.model);
  ASSERT_EQ(folders.size(), 1u);
  f.first.model.deleteFolder(*f.folder);
  // The model's own list must be rid of the folder at once, even though the node still exists for
  // the save.
  EXPECT_TRUE(f.first.model.folders().empty() ||
              std::none_of(f.first.model.folders().begin(), f.first.model.folders().end(),
                           [&](const auto& each) { return each.get() == f.folder; }));
  ASSERT_TRUE(saveFolderTrees(f.first.model.folderDatabases, folders, f.writer, f.paths(), true));
  EXPECT_TRUE(f.text(QStringLiteral("1.files.dat")).contains(QStringLiteral("\tf1.pdf\t")));
  hold.reset();
  // The next hold lets the deleted folder go; nothing else is touched.
  const std::shared_ptr<const void> next = f.first.model.holdFolders();
  EXPECT_TRUE(mirrorFoldersInUse(f.first.model).empty());
}

TEST(FolderDatabase, AClosingSaveWritesTheSubFolderLinesAndTheFolderFileExactly) {
  DatabaseFixture f;
  subFolderType& a = f.fillTree();
  ASSERT_TRUE(saveFolderDatabases(f.first.model, f.writer, f.paths(), true));

  // The digits in the archive name are not known beforehand, so only the form of the name is
  // checked here. The name actually chosen is then put into the expected line below and used to
  // open the archive file.
  ASSERT_TRUE(QRegularExpression(QStringLiteral("^local_hot_A_\\.files\\.\\d+\\.dat$")).match(a.record.archiveName).hasMatch())
      << a.record.archiveName.toStdString();
  const QString root = f.hotPath + QLatin1Char('/');
  // The first line is the number of lines that follow, in six digits, and ends with CR LF, while
  // the others end with LF alone. The root has number 1 and parent -1; A has number 2, parent 1
  // and, in the last column, its 3 entries. The arg call binds to the last literal only, so the
  // path in root is never searched for a placeholder.
  EXPECT_EQ(f.text(QStringLiteral("subfolders.dat")),
            QStringLiteral("000002\r\n") + root +
                QStringLiteral("\t1\t0\t\t0\t0\t-1\t-1\t1\t-1\t00000000-0000-0000-0000-000000000000\t0\n") + root +
                QStringLiteral("A/\t2\t1700000000\t%1\t0\t0\t-1\t-1\t1\t1\t0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0\t3\n")
                    .arg(a.record.archiveName));
  // A transfer under way is written as ready: it starts again after the restart.
  EXPECT_EQ(f.text(QStringLiteral("1.files.dat")),
            QStringLiteral("000003\r\n"
                           "1700000001\tf0.pdf\t305419896\t10\t2\t000102030405060708090A0B0C0D0E0F\t2\n"
                           "1700000002\tf1.pdf\t305419897\t11\t0\t101112131415161718191A1B1C1D1E1F\t2\trenamed.pdf\n"
                           "1700000003\tf2.pdf\t305419898\t12\t0\t202122232425262728292A2B2C2D2E2F\t2\n"));
  // The archive file: the same lines without the sub folder number.
  EXPECT_EQ(QString::fromUtf8(testsupport::readFile(mirrorFilesFolder(f.db) + a.record.archiveName)),
            QStringLiteral("000003\r\n"
                           "1700000001\tf0.pdf\t305419896\t10\t2\t000102030405060708090A0B0C0D0E0F\n"
                           "1700000002\tf1.pdf\t305419897\t11\t0\t101112131415161718191A1B1C1D1E1F\trenamed.pdf\n"
                           "1700000003\tf2.pdf\t305419898\t12\t0\t202122232425262728292A2B2C2D2E2F\n"));
  EXPECT_TRUE(mirrorFilesFolder(f.db).endsWith(QStringLiteral("DB files/Mirror files/")));
  // fillTree set this flag, so the save itself must have cleared it.
  EXPECT_FALSE(a.scan.changed);
}

TEST(FolderDatabase, TheTreeComesBackAfterACleanCloseAndAfterACrash) {
  // The flag passed to the save is the whole difference between the two rounds; the tree that
  // comes back has to be the same.
  for (const bool closing : {true, false}) {
    SCOPED_TRACE(closing ? "clean close" : "crash");
    DatabaseFixture f;
    f.fillTree();
    ASSERT_TRUE(saveFolderDatabases(f.first.model, f.writer, f.paths(), closing));

    // A second, empty model stands for the restarted program. Its hot folder must exist before the
    // load, since the lines are attached to folders the model already has.
    SampleFlow next;
    FolderNode* folder = f.makeFolder(next);
    loadFolderDatabases(next.model, f.writer, f.paths());
    ASSERT_EQ(folder->rootSubFolder.children.size(), 1u);
    const subFolderType& a = *folder->rootSubFolder.children[0];
    EXPECT_EQ(a.name, QStringLiteral("A"));
    EXPECT_EQ(a.mirror.guid.toString(), QStringLiteral("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"));
    EXPECT_EQ(a.scan.time, 1'700'000'000);
    ASSERT_EQ(a.scan.files.size(), 3u);
    EXPECT_EQ(a.scan.files[0]->name, QStringLiteral("f0.pdf"));
    EXPECT_EQ(a.scan.files[0]->scanState, scanHandled);
    EXPECT_EQ(a.scan.files[0]->md5, digest(0));
    EXPECT_EQ(a.scan.files[0]->crc32, 305419896u);
    EXPECT_EQ(a.scan.files[1]->renameTo, QStringLiteral("renamed.pdf"));
    // This entry was saved as scanDownloading, so it does not come back in the state it had.
    EXPECT_EQ(a.scan.files[2]->scanState, scanReady);
    for (const auto& entry : a.scan.files) EXPECT_EQ(entry->seen, 0);
    // The per-folder file is read once, then kept aside.
    EXPECT_FALSE(QFileInfo::exists(f.db + QStringLiteral("1.files.dat")));
    // Only the closing save leaves a per-folder file to be set aside. After the other save the
    // entries above have come back without one.
    EXPECT_EQ(QFileInfo::exists(f.db + QStringLiteral("1.files.dat.OLD")), closing);
  }
}

TEST(FolderDatabase, ASubFolderSavedWithoutEntriesLosesItsArchiveFile) {
  DatabaseFixture f;
  subFolderType& a = f.fillTree();
  ASSERT_TRUE(saveFolderDatabases(f.first.model, f.writer, f.paths(), false));
  // The path is built now because the second save empties archiveName.
  const QString archive = mirrorFilesFolder(f.db) + a.record.archiveName;
  ASSERT_TRUE(QFileInfo::exists(archive));

  a.scan.files.clear();
  // The list was emptied directly, not by a scan, so the test has to mark the sub folder as
  // changed itself.
  a.scan.changed = true;
  ASSERT_TRUE(saveFolderDatabases(f.first.model, f.writer, f.paths(), false));
  EXPECT_FALSE(QFileInfo::exists(archive));
  EXPECT_TRUE(a.record.archiveName.isEmpty());
  const QStringList lines = testsupport::readLines(f.db + QStringLiteral("subfolders.dat"));
  // The count line, the root and A: the sub folder keeps its line, and only its archive column,
  // index 3, becomes empty.
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[2].split(QLatin1Char('\t')).value(3), QString());
}

TEST(FolderDatabase, RenameLinksSurviveAsNumbers) {
  DatabaseFixture f;
  subFolderType& a = f.fillTree();
  subFolderType& root = f.folder->rootSubFolder;
  root.children.push_back(std::make_unique<subFolderType>(f.folder, &root, QStringLiteral("B"), false));
  subFolderType& b = *root.children.back();
  // The link joins two objects of this tree by pointer, which means nothing after a restart. The
  // files hold sub folder numbers instead, and the load must turn them into pointers to the new
  // objects.
  MirrorSync(b).linkRename(a);
  ASSERT_TRUE(saveFolderDatabases(f.first.model, f.writer, f.paths(), true));

  SampleFlow next;
  FolderNode* folder = f.makeFolder(next);
  loadFolderDatabases(next.model, f.writer, f.paths());
  subFolderType* loadedA = folder->rootSubFolder.findChild(QStringLiteral("A"));
  subFolderType* loadedB = folder->rootSubFolder.findChild(QStringLiteral("B"));
  ASSERT_TRUE(loadedA && loadedB);
  // Both directions are compared with the objects of the second model, so a link restored on one
  // side only would fail.
  EXPECT_EQ(loadedA->mirror.renameTo, loadedB);
  EXPECT_EQ(loadedB->mirror.renameFrom, loadedA);
  EXPECT_TRUE(loadedB->mirror.create);
}

TEST(FolderDatabase, LinesThatCannotComeFromTheWriterAreSkipped) {
  DatabaseFixture f;
  const QString root = f.hotPath + QLatin1Char('/');
  // The last two columns are the same in each complete line. With them a line has 12 columns; the
  // Short line has 5.
  const QString guid = QStringLiteral("\t00000000-0000-0000-0000-000000000000\t0\n");
  testsupport::writeFile(f.db + QStringLiteral("subfolders.dat"),
                         (QStringLiteral("000007\r\n") +
                          root + QStringLiteral("\t1\t0\t\t0\t0\t-1\t-1\t1\t-1") + guid +
                          root + QStringLiteral("Good/\t2\t0\t\t0\t0\t-1\t-1\t1\t1") + guid +
                          root + QStringLiteral("Short/\t3\t0\t\t0\n") +                              // too few columns
                          root + QStringLiteral("Far/\t4\t0\t\t0\t0\t-1\t-1\t9\t1") + guid +           // no folder 9
                          root + QStringLiteral("Orphan/\t5\t0\t\t0\t0\t-1\t-1\t1\t77") + guid +       // no parent 77
                          QStringLiteral("../\t6\t0\t\t0\t0\t-1\t-1\t1\t1") + guid +                 // not a plain name
                          root + QStringLiteral("Good/\t7\t0\t../../x\t0\t0\t-1\t-1\t1\t1") + guid)  // same name again
                             .toUtf8());
  loadFolderDatabases(f.first.model, f.writer, f.paths());
  ASSERT_EQ(f.folder->rootSubFolder.children.size(), 1u);
  EXPECT_EQ(f.folder->rootSubFolder.children[0]->name, QStringLiteral("Good"));
  // Two lines claim the name Good, with the numbers 2 and 7. The number shows that the first one
  // was kept and the later one dropped.
  EXPECT_EQ(f.folder->rootSubFolder.children[0]->record.number, 2);
}

TEST(FolderDatabase, AnArchiveNameMustBeAPlainFileName) {
  DatabaseFixture f;
  const QString root = f.hotPath + QLatin1Char('/');
  // Seen from the archive folder "DB files/Mirror files/", the name ../../outside.dat leads to
  // exactly this file. It exists and has the form of an archive with one entry, so an empty list
  // at the end comes from refusing the name, not from a missing or unreadable file.
  testsupport::writeFile(f.db + QStringLiteral("../outside.dat"), "000001\r\n1\tx.pdf\t0\t1\t2\t0\n");
  testsupport::writeFile(f.db + QStringLiteral("subfolders.dat"),
                         (QStringLiteral("000001\r\n") + root +
                          QStringLiteral("\t1\t0\t../../outside.dat\t0\t0\t-1\t-1\t1\t-1\t00000000-0000-0000-0000-000000000000\t1\n"))
                             .toUtf8());
  loadFolderDatabases(f.first.model, f.writer, f.paths());
  EXPECT_TRUE(f.folder->rootSubFolder.record.archiveName.isEmpty());
  EXPECT_TRUE(f.folder->rootSubFolder.scan.files.empty());
}
