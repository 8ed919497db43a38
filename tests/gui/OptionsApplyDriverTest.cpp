// An OK of File > Options reaches the running engine, not only the file:
// the Fail page's retry rule decides a failing file's next retry without a
// restart, and the Backup page's check looks at the folder just chosen.
#include "GuiDriver.h"

#include "engine/EngineServices.h"
#include "engine/startup/VandrelEngine.h"
#include "model/files/ActiveFiles.h"
#include "model/files/File.h"
#include "model/flow/FlowModel.h"
#include "model/quorvane/WaitFiles.h"
#include "platform/Clock.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// The milliseconds until the retry of the file of that name, once it waits for one.
std::optional<std::uint64_t> retryDueIn(ActiveFiles& files, const QString& name) {
  const ActiveFilesLock lock = files.lock();
  for (const auto& file : files.records()) {
    if (file->name == name && file->state() == fileRetryWait) return file->activationTick() - platform::tickCount();
  }
  return std::nullopt;
}

TEST(OptionsApplyDriver, TheFailPagesRetryRuleDecidesTheNextRetryWithoutARestart) {
  QTemporaryDir folder;
  const QString home = guitest::demoHome(folder);
  // A folder where the moved file should go: the move fails, and the file waits for its retry.
  ASSERT_TRUE(QDir(home).mkpath(QStringLiteral("demo/Out/job.pdf")));
  guitest::GuiDriver driver(home, QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  driver.play(QStringLiteral("menu 32868\npage Fail\nset 1092 3\nset 1093 1\nok\n"
                             "expectxml vandrel retrytime 60000\n"
                             "start\ndrop job.pdf first day\n"));
  ActiveFiles& files = driver.engine()->services().flowModel.activeFiles();
  std::optional<std::uint64_t> due;
  ASSERT_TRUE(guitest::eventuallyWithEvents([&] { return (due = retryDueIn(files, QStringLiteral("job.pdf"))).has_value(); }));
  // The file loaded with the program's 5 minutes; the page said 1 minute.
  EXPECT_LE(*due, 60'000u);
  EXPECT_GT(*due, 30'000u);
  EXPECT_EQ(driver.engine()->services().flowModel.processingSettings().minRetries, 3u);
  driver.play(QStringLiteral("stop\nwaitstopped\n"));
}

TEST(OptionsApplyDriver, TheBackupPagesCheckLooksAtTheFolderJustChosen) {
  QTemporaryDir folder, backup;
  guitest::GuiDriver driver(guitest::demoHome(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  driver.prompts().answers.push_back(backup.path());
  driver.play(QStringLiteral("menu 32868\npage Backup\ncheck 1227 1\npress 1031\ncheck 1308 1\nok\nwaitclosed\n"));
  EXPECT_FALSE(driver.prompts().messages.join(u'|').contains(QStringLiteral("Could not access backup folder")))
      << driver.prompts().messages.join(u'|').toStdString();
  EXPECT_EQ(driver.engine()->services().waitFiles.settings().backupFolder, backup.path() + u'/');
  EXPECT_TRUE(driver.engine()->services().waitFiles.settings().backupFolderInUse);
}

}  // namespace
