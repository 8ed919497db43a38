// Two models in one process: each keeps its own data-file writer, item-code
// and status-code lists, folder-database paths and action-step logger.
#include "model/settings/ModelServices.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

TEST(ModelServices, TwoModelsShareNeitherTheirListsNorTheirFolderDatabasePaths) {
  ModelServices first;
  ModelServices second;
  // With true an unknown code is added to the list. The call with false further down only
  // searches, so it gives null for the second model and leaves its list empty.
  first.flowModel.itemCodeList().lookup(QStringLiteral("I1"), QStringLiteral("P1"), true);
  first.flowModel.statusCodeList().activateWaiting(QStringLiteral("I1"), QStringLiteral("P1"), 4);
  EXPECT_EQ(first.flowModel.itemCodeList().size(), 1u);
  EXPECT_EQ(first.flowModel.statusCodeList().size(), 1u);
  EXPECT_EQ(second.flowModel.itemCodeList().size(), 0u);
  EXPECT_EQ(second.flowModel.statusCodeList().size(), 0u);
  EXPECT_EQ(second.flowModel.itemCodeList().lookup(QStringLiteral("I1"), QStringLiteral("P1"), false), nullptr);

  first.flowModel.folderDatabases.setPaths({QStringLiteral("/first/DB files/"), QString()});
  EXPECT_EQ(first.flowModel.folderDatabases.paths().dbFolder, QStringLiteral("/first/DB files/"));
  EXPECT_TRUE(second.flowModel.folderDatabases.paths().dbFolder.isEmpty());

  int logged = 0;
  // The counter serves only as something to capture; what matters is that setting this logger
  // leaves the other model's empty.
  first.actionStepLogger = [&](File&) { ++logged; };
  EXPECT_FALSE(second.actionStepLogger);
}

TEST(ModelServices, ASaveOfOneModelDoesNotWaitForTheWriterOfAnother) {
  testsupport::ProgramFolder folder;
  ModelServices first;
  ModelServices second;
  // Shows that the settings file saves through the writer whose mutex is locked below, so the lock
  // really stands for a settings save.
  EXPECT_EQ(&first.settingsFile.dataFileWriter(), &first.dataFileWriter);
  EXPECT_EQ(&second.settingsFile.dataFileWriter(), &second.dataFileWriter);

  const QString db = folder.path() + QStringLiteral("/second/");
  QDir().mkpath(db);
  WaitFilesSettings settings;
  settings.dbFilesFolder = db;
  second.waitFiles.setSettings(settings);
  // Marks the list as changed, so that save has something to write.
  second.waitFiles.setPending();

  // The first model's writer is busy (a settings save in progress): the
  // second model's list is written meanwhile, through its own writer.
  std::unique_lock busy(first.dataFileWriter.mutex());
  // Atomic because the saving thread sets it while this one polls it.
  std::atomic<bool> saved{false};
  std::thread save([&] { saved = second.waitFiles.save(); });
  const bool done = testsupport::eventually([&] { return saved.load(); }, 10'000);
  // Released before the join: if the save did wait for this mutex, joining first would hang
  // forever. The result is checked only after the join, so a failure is reported normally.
  busy.unlock();
  save.join();
  EXPECT_TRUE(done);
  EXPECT_TRUE(QFileInfo::exists(db + QStringLiteral("waitFiles.dat")));
}
