// The operator's checks of the waiting files: older entries of one item in a
// folder, and the temporary files and backup copies against the list.
#include "model/xml/CSave.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/quorvane/WaitFiles.h"

#include "support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// One line of waitFiles.dat, together with the temporary file that belongs to it.
struct Entry {
  const char* name;
  const char* folder;  // below the program folder
  const char* itemCode;
  std::uint64_t time;
  const char* temp;    // below the program folder; its content is the name
  bool backedUp = false;
};

// A list loaded from a waitFiles.dat of the entries.
class Waiting {
 public:
  // Creates the temporary files, writes a matching waitFiles.dat and loads it. The settings go in
  // before load, because they name the folder the list is read from.
  explicit Waiting(const std::vector<Entry>& entries, bool backupFolder = false) {
    WaitFilesSettings settings;
    settings.dbFilesFolder = home.file(QStringLiteral("db/"));
    if (backupFolder) settings.backupFolder = home.file(QStringLiteral("backup/"));
    QDir().mkpath(settings.dbFilesFolder);
    list.setSettings(settings);
    // The header is the number of entries, padded to six digits.
    QByteArray lines = QByteArray::number(qulonglong(entries.size())).rightJustified(6, '0') + "\n";
    for (const Entry& e : entries) {
      const QString temp = home.file(QLatin1String(e.temp));
      QDir().mkpath(QFileInfo(temp).path());
      testsupport::writeFile(temp, e.name);
      // Nine fields separated by tabs. The project code is SPR for every entry, so only the item
      // code and the folder tell them apart. The size is the length of the name, because the name
      // was written as the file's content.
      lines += QByteArray(e.name) + '\t' + home.file(QLatin1String(e.folder)).toUtf8() + "\tSPR\t" + e.itemCode + '\t' +
               temp.toUtf8() + "\t\t" + QByteArray::number(qstrlen(e.name)) + '\t' + QByteArray::number(e.time) + '\t' +
               (e.backedUp ? "1" : "0") + '\n';
    }
    testsupport::writeFile(settings.dbFilesFolder + QStringLiteral("waitFiles.dat"), lines);
    // EXPECT and not ASSERT, since a fatal assertion returns from its function and cannot be used
    // in a constructor.
    EXPECT_TRUE(list.load());
  }
  // The names of the entries, sorted (the list keeps the file's order).
  QStringList names() const {
    QStringList result;
    for (const WaitFile* entry : list.entries()) result << entry->name;
    result.sort();
    return result;
  }

  // Declared first and so destroyed last, which keeps the folder until the list is gone. The list
  // is built from model and writer and must stay below them.
  testsupport::ProgramFolder home;
  FlowModel model;
  CSave writer;
  waitFilesType list{model, writer};
};

TEST(WaitFileChecks, TheOlderFileOfAnItemInTheFolderGoesWhenTheOperatorSaysYes) {
  // Only SPR1_a.pdf has a newer file with the same codes in the same folder, 100 against 200.
  // SPR2.pdf is another item and SPR1_c.pdf lies in another folder, so both stay although their
  // times are lower.
  Waiting w({{"SPR1_a.pdf", "hot/", "1", 100, "t/1/SPR1_a.pdf"},
             {"SPR1_b.pdf", "hot/", "1", 200, "t/1/SPR1_b.pdf"},
             {"SPR2.pdf", "hot/", "2", 50, "t/1/SPR2.pdf"},
             {"SPR1_c.pdf", "other/", "1", 10, "t/1/SPR1_c.pdf"}});
  FolderNode& hot = w.model.newFolder(w.home.file(QStringLiteral("hot/")));
  QString shown;
  bool offered = true;
  const auto answer = [&](bool yes) {
    // The flag yes is captured by value because it is a parameter of the outer lambda and is gone
    // when the question is asked.
    return [&, yes](const QString& message, bool offerDelete) {
      shown = message;
      offered = offerDelete;
      return yes;
    };
  };
  // The deleting runs where the caller says (the wait window's worker).
  int deleted = 0;
  // Runs the deleting at once in this thread, so the results can be checked as soon as
  // checkDuplicates returns.
  const waitFilesType::DuplicatesDeleting here = [&deleted](int count, const auto& deleting) {
    deleted += count;
    deleting({});
  };
  // While processing runs the files are only shown.
  EXPECT_EQ(w.list.checkDuplicates(hot, true, answer(true), here), 1);
  EXPECT_EQ(deleted, 0);
  EXPECT_FALSE(offered);
  EXPECT_TRUE(shown.startsWith(QStringLiteral("1 files have a newer file in this folder with the same itemcode and "
                                              "projectcode, Please disconnect and press check to be able to delete files\n")))
      << shown.toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("itemcode 1 projectcode SPR old file SPR1_a.pdf (")));
  EXPECT_EQ(w.list.size(), 4u);

  EXPECT_EQ(w.list.checkDuplicates(hot, false, answer(true), here), 1);
  EXPECT_TRUE(offered);
  EXPECT_EQ(deleted, 1);
  EXPECT_TRUE(shown.contains(QStringLiteral("Delete affected files from wait list?")));
  EXPECT_EQ(w.names(), (QStringList{"SPR1_b.pdf", "SPR1_c.pdf", "SPR2.pdf"}));
  // The temporary file goes along with the list entry.
  EXPECT_FALSE(QFile::exists(w.home.file(QStringLiteral("t/1/SPR1_a.pdf"))));
  EXPECT_EQ(w.list.checkDuplicates(hot, false, answer(true), here), 0);
}

TEST(WaitFileChecks, TheBackupCheckDropsLostFilesClearsLostCopiesAndCleansUpStrays) {
  // One entry for each outcome: good.pdf keeps both its files, gone.pdf loses its temporary file
  // below, and copyless.pdf is marked as backed up but never gets a copy.
  Waiting w({{"good.pdf", "hot/", "1", 1, "t/7/good.pdf", true},
             {"gone.pdf", "hot/", "2", 1, "t/7/gone.pdf"},
             {"copyless.pdf", "hot/", "3", 1, "t/7/copyless.pdf", true}},
            true);
  QFile::remove(w.home.file(QStringLiteral("t/7/gone.pdf")));
  testsupport::writeFile(w.home.file(QStringLiteral("backup/files/7/good.pdf")), "good.pdf");
  const QString stray = w.home.file(QStringLiteral("backup/files/3/stray.pdf"));
  testsupport::writeFile(stray, "left over");
  const waitFilesType::BackupCheck check = w.list.checkBackupFolder(true);
  // One error for the temporary file of gone.pdf and one for the copy of copyless.pdf. Only the
  // first leaves the list, since copyless.pdf still has its temporary file.
  EXPECT_EQ(check.errors, 2);
  EXPECT_EQ(check.withoutBackup, 2);
  EXPECT_TRUE(check.report.contains(QStringLiteral("gone.pdf temp file %1 not found\n").arg(w.home.file(QStringLiteral("t/7/gone.pdf")))));
  EXPECT_TRUE(check.report.contains(QStringLiteral("copyless.pdf backup file %1 not found\n")
                                        .arg(w.home.file(QStringLiteral("backup/files/7/copyless.pdf")))));
  // Every entry was checked, also after one left the list.
  EXPECT_EQ(w.names(), (QStringList{"copyless.pdf", "good.pdf"}));
  EXPECT_EQ(check.strays, std::vector<QString>{stray});
  EXPECT_TRUE(QFile::exists(stray)) << "the check asks nothing and deletes nothing";
  // Deleting is a second step that takes the strays found by the check, so a caller can ask in
  // between. Folder 3 is removed too once it is empty, while folder 7 keeps its valid copy.
  w.list.finishBackupCheck(check.strays);
  EXPECT_FALSE(QFile::exists(stray));
  EXPECT_FALSE(QFileInfo::exists(w.home.file(QStringLiteral("backup/files/3"))));
  EXPECT_TRUE(QFile::exists(w.home.file(QStringLiteral("backup/files/7/good.pdf"))));
}

// A stopped check (the wait window's Cancel) ends before it judges any
// entry: nothing leaves the list and no mark is cleared on a partial listing.
TEST(WaitFileChecks, AStoppedBackupCheckChangesNothing) {
  Waiting w({{"gone.pdf", "hot/", "2", 1, "t/7/gone.pdf", true}}, true);
  QFile::remove(w.home.file(QStringLiteral("t/7/gone.pdf")));
  std::stop_source stop;
  // Stopped before the check begins. The entry has lost its temporary file, so a full check would
  // count an error and drop it.
  stop.request_stop();
  const waitFilesType::BackupCheck check = w.list.checkBackupFolder(true, stop.get_token());
  EXPECT_EQ(check.errors, 0);
  EXPECT_EQ(w.names(), QStringList{QStringLiteral("gone.pdf")});
}

}  // namespace

// An entry is made only from a file that is both in state fileWaiting and has status flags. The
// first two files each meet one of these conditions and old.pdf meets both.
TEST(WaitFileChecks, OnlyWaitingFilesWithStatusFlagsOfEarlierVersionsBecomeEntries) {
  Waiting w({});
  const auto inWork = [&](const char* name, FileState state, const QByteArray& statusFlags) {
    auto file = std::make_unique<File>();
    file->name = QLatin1String(name);
    file->folder = w.home.file(QStringLiteral("hot/"));
    file->tempName = w.home.file(QStringLiteral("t/") + QLatin1String(name));
    file->setState(state);
    file->editExtras().statusCodeChange = statusFlags;
    w.model.activeFiles().append(std::move(file));
  };
  inWork("waiting.pdf", fileWaiting, {});
  inWork("ready.pdf", fileReady, QByteArray("\x01", 1));
  EXPECT_FALSE(w.list.hasOldWaitFiles());

  // The length is given because the first byte is zero; without it the text would end there and
  // the flags would be empty.
  inWork("old.pdf", fileWaiting, QByteArray("\x00\x01", 2));
  EXPECT_TRUE(w.list.hasOldWaitFiles());
  w.list.addOldWaitFiles();
  EXPECT_EQ(w.names(), QStringList{QStringLiteral("old.pdf")});
  EXPECT_FALSE(w.list.hasOldWaitFiles());
  // The file has moved from the active files to the wait list, and the two others stay in their
  // order.
  ASSERT_EQ(w.model.activeFiles().size(), 2u);
  EXPECT_EQ(w.model.activeFiles().at(0).name, QStringLiteral("waiting.pdf"));
  EXPECT_EQ(w.model.activeFiles().at(1).name, QStringLiteral("ready.pdf"));
}
