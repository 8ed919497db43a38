// An OK of File > Options reaches the running engine, not only the file:
// the Fail page's retry rule decides a failing file's next retry without a
// restart, the Backup page's check looks at the folder just chosen, and the
// fail folders are cleaned up to the megabytes typed on the Fail page.
#include "GuiDriver.h"

#include "engine/EngineServices.h"
#include "engine/startup/VandrelEngine.h"
#include "model/files/ActiveFiles.h"
#include "model/files/File.h"
#include "model/flow/FlowModel.h"
#include "model/quorvane/WaitFiles.h"
#include "platform/Clock.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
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

// The clean-up sizes are megabytes on the Fail page, in the file and in the
// engine: a stored limit shows as it stands and stays through an OK that
// changed only the retries, and the limit typed on the page is the one the
// engine's clean-up of the fail folder keeps to.
TEST(OptionsApplyDriver, TheFailCleanUpSizeIsMegabytesFromThePageToTheEngine) {
  QTemporaryDir folder;
  const QString home = guitest::demoHome(folder);
  const QString settings = home + QStringLiteral("/Vandrel.XML");
  QByteArray stored = testsupport::readFile(settings);
  ASSERT_TRUE(stored.contains("failtime=\"1440\""));
  testsupport::writeFile(settings,
                         stored.replace("failtime=\"1440\"", "failtime=\"1440\" failmaxsize=\"500\" backupmaxsize=\"7\""));
  // Three failed files of 600,000 bytes, the newest last: 1 MB keeps only the newest.
  const QStringList failed{QStringLiteral("oldest.pdf"), QStringLiteral("middle.pdf"), QStringLiteral("newest.pdf")};
  for (int i = 0; i < failed.size(); ++i) {
    const QString path = home + QStringLiteral("/demo/Failed/") + failed[i];
    testsupport::writeFile(path, testsupport::randomBytes(600'000, i));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(3600 * (i - 3)), QFileDevice::FileModificationTime));
  }
  guitest::GuiDriver driver(home, QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  driver.play(QStringLiteral("menu 32868\npage Fail\nexpecttext 1095 500\nexpecttext 1099 7\nset 1092 3\nok\n"
                             "expectxml vandrel failmaxsize 500\nexpectxml vandrel backupmaxsize 7\n"));
  EXPECT_EQ(driver.engine()->services().flowModel.processingSettings().failMaxSize, 500'000'000u);
  driver.play(QStringLiteral("menu 32868\npage Fail\nset 1095 1\nok\nexpectxml vandrel failmaxsize 1\nstart\n"));
  EXPECT_EQ(driver.engine()->services().flowModel.processingSettings().failMaxSize, 1'000'000u);
  const QString failedFolder = home + QStringLiteral("/demo/Failed/");
  EXPECT_TRUE(guitest::eventuallyWithEvents([&] {
    return !QFile::exists(failedFolder + failed[0]) && !QFile::exists(failedFolder + failed[1]);
  })) << "the older files over 1 MB go";
  EXPECT_TRUE(QFile::exists(failedFolder + failed[2]));
  driver.play(QStringLiteral("stop\nwaitstopped\n"));
}

}  // namespace
