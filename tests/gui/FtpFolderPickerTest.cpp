// The FTP folder picker against a real FTP server (pyftpdlib on 127.0.0.1):
// the folder tree without ".rsrc" and ".VandrelBackup", OK setting the hot
// folder's remote path, and a close during a slow scan that ends the scan
// at once.
#include "GuiDriver.h"

#include "dialogs/folders/CBrowseFtpFolderDlg.h"
#include "dialogs/forms/DialogForm.h"
#include "dialogs/forms/PathField.h"
#include "engine/upload/FtpSession.h"
#include "model/flow/FolderNode.h"
#include "support/PeerProcess.h"
#include "support/ScriptedPrompts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using dialogs::CBrowseFtpFolderDlg;

void makeFtpFolder(FolderNode& folder, int port, const QString& remotePath) {
  folder.settings.ftpServer = true;
  folder.settings.ftphostname = QStringLiteral("127.0.0.1");
  folder.settings.ftpport = std::uint16_t(port);
  folder.settings.ftpusername = QStringLiteral("vandrel");
  folder.settings.ftppassword = QStringLiteral("secret");
  folder.settings.passiveftp = true;
  folder.settings.ftpfolder = remotePath;
}

// PathField has no meta object of its own: found by its id, then cast.
const dialogs::PathField* progressLine(const QDialog& form) {
  return dynamic_cast<const dialogs::PathField*>(
      form.findChild<QLabel*>(QString::number(CBrowseFtpFolderDlg::progressLine)));
}

// The picker open on a server whose listings arrive at 100 bytes a second.
struct SlowScan {
  explicit SlowScan(const QString& root)
      : server(QStringLiteral("ftp_peer.py"), {QStringLiteral("--root"), root, QStringLiteral("--slow"), QStringLiteral("100")}) {
    makeFtpFolder(folder, server.port(), QStringLiteral("/"));
    picker = std::make_unique<CBrowseFtpFolderDlg>(folder, FtpRootSettings{}, prompts);
    form = std::make_unique<dialogs::DialogForm>(*picker, prompts, nullptr);
    form->show();
  }
  testsupport::PeerProcess server;
  FolderNode folder;
  testsupport::ScriptedPrompts prompts;
  // Last: the form goes before its picker.
  std::unique_ptr<CBrowseFtpFolderDlg> picker;
  std::unique_ptr<dialogs::DialogForm> form;
};

TEST(FtpFolderPicker, ListsTheTreeWithoutResourceAndBackupFolders) {
  QTemporaryDir root;
  for (const char* path : {"jobs/in", "jobs/.rsrc", "jobs/in/.VandrelBackup", ".rsrc", ".VandrelBackup", "archive"}) {
    ASSERT_TRUE(QDir(root.path()).mkpath(QString::fromLatin1(path)));
  }
  testsupport::PeerProcess server(QStringLiteral("ftp_peer.py"), {QStringLiteral("--root"), root.path()});
  FolderNode folder;
  makeFtpFolder(folder, server.port(), QStringLiteral("/JOBS/IN/"));
  testsupport::ScriptedPrompts prompts;
  CBrowseFtpFolderDlg picker(folder, FtpRootSettings{}, prompts);
  dialogs::DialogForm form(picker, prompts, nullptr);
  form.show();
  ASSERT_TRUE(guitest::eventuallyWithEvents([&] { return !picker.scanning() && picker.paths().size() == 4; }))
      << picker.paths().join(u' ').toStdString() << prompts.messages.join(u'|').toStdString();
  EXPECT_EQ(picker.paths(), (QStringList{QStringLiteral("/"), QStringLiteral("/archive/"), QStringLiteral("/jobs/"),
                                          QStringLiteral("/jobs/in/")}));
  EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'|').toStdString();
  auto* tree = form.findChild<QTreeWidget*>();
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("127.0.0.1 :"));
  ASSERT_NE(tree->currentItem(), nullptr);
  EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("in")) << "the folder's path is selected, case ignored";
  auto* progress = progressLine(form);
  ASSERT_NE(progress, nullptr) << "the progress line is a path field";
  EXPECT_TRUE(guitest::eventuallyWithEvents([&] { return !progress->isVisible(); }))
      << "no empty field is left when the scan ends";
  QTemporaryDir pictures;
  guitest::shot(form, QStringLiteral("ftp-folder-picker"), guitest::picturesFolder(pictures));

  tree->setCurrentItem(tree->findItems(QStringLiteral("archive"), Qt::MatchExactly | Qt::MatchRecursive).front());
  form.accept();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(folder.settings.ftpfolder, QStringLiteral("/archive/"));
}

TEST(FtpFolderPicker, ClosingDuringAScanEndsItAtOnce) {
  QTemporaryDir root;
  for (int top = 0; top < 2; ++top) {
    for (int sub = 0; sub < 40; ++sub) {
      ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("folder%1/sub%2").arg(top).arg(sub)));
    }
  }
  // Each sub folder's listing takes half a minute.
  SlowScan scan(root.path());
  ASSERT_TRUE(guitest::eventuallyWithEvents([&] { return scan.picker->paths().size() >= 2; }));
  ASSERT_TRUE(scan.picker->scanning());
  QElapsedTimer closing;
  closing.start();
  scan.form->reject();
  scan.form.reset();
  scan.picker.reset();
  EXPECT_LT(closing.elapsed(), 5'000) << "the scan ends when the picker closes";
  EXPECT_EQ(scan.folder.settings.ftpfolder, QStringLiteral("/")) << "a cancelled picker changes nothing";
  EXPECT_TRUE(scan.prompts.messages.isEmpty()) << "a stopped scan reports no error: "
                                               << scan.prompts.messages.join(u'|').toStdString();
}

// A folder whose path is longer than the screen is wide: while it is
// listed, the progress line shows the path without its middle and the
// picker keeps its width.
TEST(FtpFolderPicker, ALongPathBeingScannedLeavesThePickersWidth) {
  QTemporaryDir root;
  const QString longName = QString(200, QLatin1Char('w'));
  for (int sub = 0; sub < 30; ++sub) ASSERT_TRUE(QDir(root.path()).mkpath(longName + QStringLiteral("/sub%1").arg(sub)));
  // The long folder's listing takes a while.
  SlowScan scan(root.path());
  auto& picker = scan.picker;
  auto& form = scan.form;
  ASSERT_TRUE(guitest::eventuallyWithEvents([&] { return picker->paths().size() >= 1; }));
  const int width = form->width();
  const QString longProgress = QStringLiteral("Scanning /%1/ (2 total)").arg(longName);
  ASSERT_TRUE(guitest::eventuallyWithEvents([&] { return picker->text(CBrowseFtpFolderDlg::progressLine) == longProgress; }))
      << picker->text(CBrowseFtpFolderDlg::progressLine).toStdString();
  ASSERT_TRUE(picker->scanning());
  auto* progress = progressLine(*form);
  ASSERT_NE(progress, nullptr) << "the progress line is a path field";
  ASSERT_TRUE(guitest::eventuallyWithEvents([&] { return progress->path() == longProgress; }));
  EXPECT_TRUE(progress->isVisible());
  EXPECT_EQ(form->width(), width) << "the scanned path does not widen the picker";
  EXPECT_LE(form->minimumSizeHint().width(), width);
  form->reject();
}

// A server that accepts and never greets: the picker keeps answering (its
// progress line shows) and closing it ends the wait on the connect at once.
TEST(FtpFolderPicker, ClosingWhileTheServerNeverAnswersEndsTheWaitAtOnce) {
  testsupport::PeerProcess silent(QStringLiteral("mail_fault_peer.py"),
                                  {QStringLiteral("--protocol"), QStringLiteral("smtp"), QStringLiteral("--fault"),
                                   QStringLiteral("silent")});
  FolderNode folder;
  makeFtpFolder(folder, silent.port(), QStringLiteral("/"));
  testsupport::ScriptedPrompts prompts;
  auto picker = std::make_unique<CBrowseFtpFolderDlg>(folder, FtpRootSettings{}, prompts);
  auto form = std::make_unique<dialogs::DialogForm>(*picker, prompts, nullptr);
  form->show();
  ASSERT_TRUE(guitest::eventuallyWithEvents([&] {
    return picker->text(CBrowseFtpFolderDlg::progressLine) == QStringLiteral("Scanning folders on ftp") &&
           silent.output().contains(QStringLiteral("ACCEPTED"));
  }));
  ASSERT_TRUE(picker->scanning());
  QElapsedTimer closing;
  closing.start();
  form->reject();
  form.reset();
  picker.reset();
  EXPECT_LT(closing.elapsed(), 5'000) << "the wait on the greeting ends when the picker closes";
  EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'|').toStdString();
}

}  // namespace
