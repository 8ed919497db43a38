// The operator's checks of the waiting files in the real window over the
// real engine: the Check button of a folder's Advanced page offers to drop
// the older of two waiting files of one item, deleting on a worker under a
// wait window, and the Backup page's Check button reports a waiting file
// whose temporary copy is gone, checking on a worker under a wait window. Cancel of either sheet leaves Vandrel.XML as
// it was.
#include "GuiDriver.h"
#include "WaitWindowWatch.h"

#include "controls/DiagramItems.h"
#include "engine/EngineServices.h"
#include "engine/startup/VandrelEngine.h"
#include "gui/flowview/CFlowView.h"
#include "model/files/File.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/quorvane/WaitFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class WaitFileChecks : public testing::Test {
 protected:
  // The demo with its move waiting for status 3 and In replacing files of
  // the same item code and project code.
  void SetUp() override {
    home_ = guitest::demoHome(folder_);
    const QString settings = QDir(home_).filePath(QStringLiteral("Vandrel.XML"));
    QByteArray xml = testsupport::readFile(settings);
    xml.replace("type=\"MoveCopyFolder\" priority=\"1\"", "type=\"MoveCopyFolder\" waitstatusid=\"3\" priority=\"1\"");
    xml.replace("checkchange=\"2\"", "checkchange=\"2\" replaceexisting=\"2\"");
    // The Server page, once left, keeps the folder its field gives ("/" for
    // the demo's empty one) whatever the sheet's result: the demo gets that
    // folder, so the Cancel below compares like with like.
    xml.replace("<vandrel type=\"vandrel_setup\"", "<vandrel type=\"vandrel_setup\" quorvanefolder=\"/\"");
    testsupport::writeFile(settings, xml);
    driver_ = std::make_unique<guitest::GuiDriver>(home_, QStringLiteral("demo/In"));
    ASSERT_TRUE(driver_->waitUntilLoaded());
    for (const auto& known : waiting().model().folders()) {
      if (known->path().endsWith(QStringLiteral("/demo/In/"))) in_ = known.get();
    }
    ASSERT_NE(in_, nullptr);
  }
  waitFilesType& waiting() { return driver_->engine()->services().waitFiles; }
  QString temp(const QString& name) const { return QDir(home_).filePath(QStringLiteral("TEMP/1/") + name); }
  // Lists `name` (its copy written when `onDisk`) as a waiting file of In.
  void addWaiting(const QString& name, const QString& itemCode, int minute, bool onDisk = true) {
    File file;
    file.name = name;
    file.folder = in_->path();
    file.projectCode = QStringLiteral("SPR");
    file.itemCode = itemCode;
    file.created = SystemTime{2026, 12, 3, 16, 10, std::uint16_t(minute), 0, 0};
    file.tempName = temp(name);
    file.size = std::uint64_t(name.toUtf8().size());
    if (onDisk) testsupport::writeFile(file.tempName, name.toUtf8());
    {
      const std::lock_guard lock(waiting().mutex());
      ASSERT_TRUE(waiting().addWaitFile(file, replaceNone));
    }
    waiting().finishFileWork();
  }
  QStringList names() {
    QStringList result;
    for (const WaitFile* entry : waiting().entries()) result << entry->name;
    return result;
  }
  QString shown(const QString& start) {
    for (const QString& message : driver_->prompts().messages) {
      if (message.startsWith(start)) return message;
    }
    return {};
  }

  QTemporaryDir folder_;
  QString home_;
  std::unique_ptr<guitest::GuiDriver> driver_;
  FolderNode* in_ = nullptr;
};

TEST_F(WaitFileChecks, TheFoldersCheckDropsTheOlderFileOfAnItemOnYes) {
  addWaiting(QStringLiteral("SPR1_old.pdf"), QStringLiteral("1"), 1);
  addWaiting(QStringLiteral("SPR1_new.pdf"), QStringLiteral("1"), 2);
  addWaiting(QStringLiteral("SPR2.pdf"), QStringLiteral("2"), 3);
  const QPointF at = driver_->frame().flowView().boxOf(in_)->bounds().center();
  driver_->play(QStringLiteral("diagrammenu %1 %2 32841\n"
                               "page Advanced\n"
                               "press 1074\n"
                               "waitclosed\n"
                               "cancel\n"
                               "samexml\n")
                    .arg(at.x())
                    .arg(at.y()));
  const QString message =
      shown(QStringLiteral("1 files have a newer file in this folder with the same itemcode and projectcode, "
                           "Delete affected files from wait list?\n"));
  ASSERT_FALSE(message.isEmpty()) << driver_->prompts().messages.join(u'|').toStdString();
  EXPECT_TRUE(message.contains(QStringLiteral("itemcode 1 projectcode SPR old file SPR1_old.pdf ("))) << message.toStdString();
  // The operator said Yes: the older entry and its copy are gone.
  EXPECT_EQ(names(), (QStringList{QStringLiteral("SPR1_new.pdf"), QStringLiteral("SPR2.pdf")}));
  EXPECT_FALSE(QFile::exists(temp(QStringLiteral("SPR1_old.pdf"))));
  EXPECT_TRUE(QFile::exists(temp(QStringLiteral("SPR1_new.pdf"))));
}

// The deleting the folder's check offers runs under a wait window: while
// the list of waiting files is held elsewhere (here by the test, on the
// window's thread), the deleting's worker waits for it, the windows keep
// answering and nothing is deleted yet; once the list is free the older
// file goes and the window closes.
TEST_F(WaitFileChecks, TheFoldersCheckDeletesOnItsWorkerWhileTheWindowsAnswer) {
  addWaiting(QStringLiteral("SPR1_old.pdf"), QStringLiteral("1"), 1);
  addWaiting(QStringLiteral("SPR1_new.pdf"), QStringLiteral("1"), 2);
  std::unique_lock held(waiting().mutex(), std::defer_lock);
  const QString caption = QStringLiteral("Check");
  const guitest::WaitWindowWatch watch(caption);
  driver_->addCondition(QStringLiteral("held"), [&held] {
    held.lock();
    return true;
  });
  driver_->addCondition(QStringLiteral("answered"), [&watch] { return watch.turns() > 10; });
  driver_->addCondition(QStringLiteral("undeleted"), [this] {
    return QFile::exists(temp(QStringLiteral("SPR1_old.pdf"))) && names().size() == 2;
  });
  driver_->addCondition(QStringLiteral("released"), [&held] {
    held.unlock();
    return true;
  });
  const QPointF at = driver_->frame().flowView().boxOf(in_)->bounds().center();
  driver_->play(QStringLiteral("diagrammenu %1 %2 32841\n"
                               "page Advanced\n"
                               "waitfor held\n"
                               "press 1074\n"
                               "expectcaption %3\n"
                               "waittext 1000 Deleting 1 files from the wait list\n"
                               "waitfor answered\n"
                               "waitfor undeleted\n"
                               "shot wait-duplicates-delete\n"
                               "waitfor released\n"
                               "waitclosed\n"
                               "cancel\n")
                    .arg(at.x())
                    .arg(at.y())
                    .arg(caption));
  EXPECT_EQ(names(), QStringList{QStringLiteral("SPR1_new.pdf")});
  EXPECT_FALSE(QFile::exists(temp(QStringLiteral("SPR1_old.pdf"))));
}

TEST_F(WaitFileChecks, TheBackupPagesCheckReportsAndDropsAWaitingFileWithoutItsCopy) {
  addWaiting(QStringLiteral("SPR1.pdf"), QStringLiteral("1"), 1);
  addWaiting(QStringLiteral("SPR2.pdf"), QStringLiteral("2"), 2, false);
  driver_->play(QStringLiteral("menu 32868\n"
                               "page Backup\n"
                               "press 1074\n"
                               "waitclosed\n"
                               "cancel\n"
                               "samexml\n"));
  const QString expected = QStringLiteral(
                               "2 files are in backup queue (ie. files waiting for statuscode not yet backed up) \n"
                               "1 errors first errors (all errors are in Vandrel.log):\n"
                               "%1SPR2.pdf temp file %2 not found\n")
                               .arg(in_->path(), temp(QStringLiteral("SPR2.pdf")));
  EXPECT_TRUE(driver_->prompts().messages.contains(expected)) << driver_->prompts().messages.join(u'|').toStdString();
  EXPECT_EQ(names(), QStringList{QStringLiteral("SPR1.pdf")});
}

// The Backup page's check waits under a window of its own: while the list
// of waiting files is held elsewhere (here by the test, on the window's
// thread), the check's worker waits for it, the windows keep answering,
// and the check reports once the list is free.
TEST_F(WaitFileChecks, TheBackupPagesCheckWaitsOnItsWorkerWhileTheWindowsAnswer) {
  addWaiting(QStringLiteral("SPR2.pdf"), QStringLiteral("2"), 2, false);
  std::unique_lock held(waiting().mutex());
  const QString caption = QStringLiteral("Check files waiting for statuscode");
  const guitest::WaitWindowWatch watch(caption);
  driver_->addCondition(QStringLiteral("answered"), [&watch] { return watch.turns() > 10; });
  driver_->addCondition(QStringLiteral("released"), [&held] {
    if (held.owns_lock()) held.unlock();
    return true;
  });
  driver_->play(QStringLiteral("menu 32868\n"
                               "page Backup\n"
                               "press 1074\n"
                               "expectcaption %1\n"
                               "waittext 1000 Checking the files waiting for statuscode and their backup copies\n"
                               "waitfor answered\n"
                               "expectcaption %1\n"
                               "shot wait-backup-check\n"
                               "waitfor released\n"
                               "waitclosed\n"
                               "cancel\n")
                    .arg(caption));
  EXPECT_FALSE(shown(QStringLiteral("1 files are in backup queue")).isEmpty())
      << driver_->prompts().messages.join(u'|').toStdString();
  EXPECT_TRUE(names().isEmpty());
}

}  // namespace
