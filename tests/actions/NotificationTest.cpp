// Notifications after an action: the one-byte "W" file in its folder, the
// SMS records for the gateway, and a name that must stay in its folder.
#include "ActionTestSupport.h"

#include "app/Logs.h"
#include "model/files/File.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderAlert.h"
#include "model/flow/FolderNode.h"
#include "support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// Keeps the SMS records it is handed.
class RecordingServices : public FolderAlertServices {
 public:
  // Default-constructed defaults and the empty overrides below leave SMS records as the one effect
  // a test can observe here.
  AlertDefaults defaults() const override { return {}; }
  void sendAlertMail(const QStringList&, const QString&) override {}
  void queueSms(const QString& recipient, const QString& text) override { sms.emplace_back(recipient, text); }
  void playSound(const QString&) override {}
  void callUrl(const QString&) override {}
  void queueClear(FolderNode&) override {}
  void forgetFolder(FolderNode&) override {}
  bool otherFolderClearsUrl(const FolderNode&, const QString&) const override { return false; }
  // Recipient and text pairs in the order they were queued, so a test can compare the whole list
  // at once.
  std::vector<std::pair<QString, QString>> sms;
};

// Each test gets a fresh program folder, model and file. A test builds its settings from action
// attributes, calls notify on the file, then checks the recorded SMS, the notify folder or the
// user log.
class Notifications : public ::testing::Test {
 protected:
  Notifications() {
    // Logs is a single shared instance, so the destructor has to switch this back or the setting
    // would carry over into later tests in the same process.
    Logs::instance().setSlowLogging(true);
    model.setAlertServices(services);
    QDir().mkpath(home.path() + QStringLiteral("/notify"));
    // The trailing slash matters: the tests append file names straight to this path.
    folder.name = home.path() + QStringLiteral("/notify/");
    file.name = QStringLiteral("job.pdf");
    file.folder = QStringLiteral("/data/in/");
    // The SMS records go to the services of the file's model.
    file.hotFolder = &model.newFolder(file.folder);
  }
  ~Notifications() override {
    Logs::instance().setSlowLogging(false);
  }
  // Reads an action from XML attributes and links it by hand to the fixture's folder, whatever
  // folder id the attributes give. The link is a pointer, so a test may still change folder.name
  // after this call.
  actions::notificationStruct settings(const char* attributes) {
    auto action = actiontest::read(QStringLiteral("<action type=\"MoveCopyFolder\" %1/>").arg(QLatin1String(attributes)));
    action->notificationFolder = action->notification.empty() ? nullptr : &folder;
    return action->notificationSettings();
  }

  testsupport::ProgramFolder home;
  std::shared_ptr<RecordingServices> services = std::make_shared<RecordingServices>();
  FlowModel model;
  FolderNode folder;
  File file;
};

// "a;b,,c" gives a, b and c; the gap between the two commas queues nothing.
TEST_F(Notifications, RecipientsAreSplitAtCommasAndSemicolonsSkippingEmptyOnes) {
  const auto n = settings("enablesmsnotification=\"1\" smsto=\"a;b,,c\" smsmessage=\"$filename is done\"");
  EXPECT_TRUE(n.notify(file));
  const std::vector<std::pair<QString, QString>> expected{
      {"a", "job.pdf is done"}, {"b", "job.pdf is done"}, {"c", "job.pdf is done"}};
  EXPECT_EQ(services->sms, expected);
}

// One settings object serves both files, so $filename is filled in at each notify. The 13 bytes
// already in the target must shrink to the single "W", not just have their first byte replaced.
TEST_F(Notifications, EachFileWritesItsOwnOneByteFileAndAnOldOneIsOverwritten) {
  const auto n = settings("notificationfolderid=\"2\" notificationfilename=\"$filename.done\"");
  const QString target = folder.name + QStringLiteral("job.pdf.done");
  testsupport::writeFile(target, "older content");
  EXPECT_TRUE(n.notify(file));
  file.name = QStringLiteral("second.pdf");
  EXPECT_TRUE(n.notify(file));
  EXPECT_EQ(testsupport::readFile(target), QByteArray("W"));
  EXPECT_EQ(testsupport::readFile(folder.name + QStringLiteral("second.pdf.done")), QByteArray("W"));
  EXPECT_EQ(testsupport::filesIn(folder.name).size(), 2);
  EXPECT_TRUE(services->sms.empty());
}

TEST_F(Notifications, ANameThatWouldLeaveTheFolderIsRefused) {
  const auto n = settings("notificationfolderid=\"2\" notificationfilename=\"$filename\"");
  for (const char* hostile : {"../escaped", "sub/inner", ".."}) {
    file.name = QString::fromLatin1(hostile);
    // A refused name still returns true: the notification is skipped, not reported as a failure of
    // the file.
    EXPECT_TRUE(n.notify(file));
  }
  EXPECT_TRUE(testsupport::filesIn(folder.name).isEmpty());
  // From the notify folder, "../escaped" would land directly in the program folder.
  EXPECT_FALSE(QFile::exists(home.path() + QStringLiteral("/escaped")));
  const QString log = QString::fromUtf8(testsupport::readFile(Logs::instance().userLogPath()));
  EXPECT_TRUE(log.contains(QStringLiteral("Notification file name ../escaped for file /data/in/../escaped is not a plain "
                                          "file name, no notification written")))
      << log.toStdString();
}

TEST_F(Notifications, AFolderThatCannotBeWrittenIsLoggedAndTheFileGoesOn) {
  const auto n = settings("notificationfolderid=\"2\" notificationfilename=\"done\"");
  // This directory is never created, so the write fails.
  folder.name = home.path() + QStringLiteral("/missing/");
  EXPECT_TRUE(n.notify(file));
  const QString log = QString::fromUtf8(testsupport::readFile(Logs::instance().userLogPath()));
  EXPECT_TRUE(log.contains(QStringLiteral("Could not write notification to %1/missing/done for file /data/in/job.pdf "
                                          "after action was finished").arg(home.path())));
}

TEST_F(Notifications, NoFolderAndNoSmsDoNothing) {
  const auto n = settings("");
  EXPECT_TRUE(n.notify(file));
  EXPECT_TRUE(services->sms.empty());
  EXPECT_TRUE(testsupport::filesIn(folder.name).isEmpty());
}

}  // namespace
