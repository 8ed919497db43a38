// The remote folder test in its window against a real FTP server (pyftpdlib
// on 127.0.0.1) and on a real local folder: the lines in order, a server
// without file times, the folder's settings left as they were, and a close
// during a slow transfer that ends the test at once.
#include "GuiDriver.h"

#include "dialogs/folderlist/CRemoteFolderCheckDlg.h"
#include "dialogs/forms/DialogForm.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "support/PeerProcess.h"
#include "support/ScriptedPrompts.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using dialogs::CRemoteFolderCheckDlg;

// Runs the remote folder test in its dialog against a peer process or a temporary folder, and
// compares the lines it writes and the files it leaves behind. Tests that go to the end use
// runTest, which copies the folders, handles events until the dialog has finished and returns the
// lines; fixedParts then cuts what differs between runs. The two closing tests build dialog and
// form by hand, because they must close the window while the test is still busy. This helper gives
// them the FTP folder, with the peer's own port and the choice of active or passive mode.
std::unique_ptr<FolderNode> ftpFolder(int port, bool passive) {
  auto folder = std::make_unique<FolderNode>();
  folder->name = QStringLiteral("/ftp/");
  folder->settings.ftpServer = true;
  folder->settings.remote = true;
  folder->settings.ftphostname = QStringLiteral("127.0.0.1");
  folder->settings.ftpport = std::uint16_t(port);
  folder->settings.ftpusername = QStringLiteral("vandrel");
  folder->settings.ftppassword = QStringLiteral("secret");
  folder->settings.passiveftp = passive;
  folder->settings.ftpfolder = QStringLiteral("/in/");
  return folder;
}

// Runs the test in its window on copies of `folders`; its lines.
QStringList runTest(std::vector<const FolderNode*> folders, const QString& programFolder, const QString& picture = {}) {
  // The dialog takes ownership of the folders it tests, so it gets copies and the caller's nodes
  // stay alive for later checks.
  std::vector<std::unique_ptr<FolderNode>> copies;
  for (const FolderNode* folder : folders) copies.push_back(folder->copySettings());
  testsupport::ScriptedPrompts prompts;
  CRemoteFolderCheckDlg dialog(std::move(copies), FtpRootSettings{}, programFolder);
  // Declared after the dialog it works on, so it is destroyed first.
  dialogs::DialogForm form(dialog, prompts, nullptr);
  form.show();
  // Checked right after show and before the wait below, while the test still has work to do.
  EXPECT_FALSE(dialog.control(dialogs::IDOK).enabled) << "OK waits for the end";
  // Not a fatal check: after a timeout the lines are still returned, and the caller's comparison
  // shows how far the test came.
  EXPECT_TRUE(guitest::eventuallyWithEvents([&] { return dialog.finished(); }));
  EXPECT_TRUE(dialog.control(dialogs::IDOK).enabled);
  if (!picture.isEmpty()) {
    QTemporaryDir pictures;
    guitest::shot(form, picture, guitest::picturesFolder(pictures));
  }
  return dialog.lines();
}

// The lines with the server's greeting and the times cut to their fixed part.
QStringList fixedParts(QStringList lines) {
  for (QString& line : lines) {
    // A line starting with one of these is replaced by the prefix itself, which drops the
    // greeting, file name or time behind it.
    for (const char* prefix : {"Connected to server info: ", "Setting time for file", "Getting time for file"}) {
      if (line.startsWith(QLatin1String(prefix))) line = QString::fromLatin1(prefix);
    }
    // Keeps the text before the test file's name, closing space included: "Could not set time for
    // file VandrelTest..." becomes "Could not set time for file ". A line without that name, such
    // as "Could not access remote folder", stays whole.
    if (line.startsWith(QLatin1String("Could not"))) line = line.section(QStringLiteral("VandrelTest"), 0, 0);
  }
  return lines;
}

TEST(RemoteFolderTest, AnFtpFolderPassesEveryStepAndKeepsItsSettings) {
  QTemporaryDir root, program;
  ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("in")));
  // One file is there from the start, so the first listing isn't empty and a cleanup that deletes
  // too much would be noticed.
  testsupport::writeFile(root.filePath(QStringLiteral("in/existing.pdf")), "pdf");
  testsupport::PeerProcess server(QStringLiteral("ftp_peer.py"), {QStringLiteral("--root"), root.path()});
  const auto folder = ftpFolder(server.port(), false);
  const QStringList lines = runTest({folder.get()}, program.path(), QStringLiteral("remote-test"));
  // The order is part of the check. The count goes from 1 to 2 because the test uploads its own
  // file between the two listings, and only the first listing is followed by file names.
  EXPECT_EQ(fixedParts(lines),
            (QStringList{QStringLiteral("testing : 127.0.0.1:/in/ (vandrel@127.0.0.1:%1/in/)").arg(server.port()),
                         QStringLiteral("Connected to server info: "), QStringLiteral("Server does not support compression"),
                         QStringLiteral("Acces to remote folder /in/ OK"),
                         QStringLiteral("Folder contains 1 files and folder, files : "), QStringLiteral("existing.pdf"),
                         QStringLiteral("Test file uploaded correctly"),
                         QStringLiteral("Folder contains 2 files and folder, files : "),
                         QStringLiteral("Test file found on server"), QStringLiteral("Test file downloaded correctly"),
                         QStringLiteral("Setting time for file"), QStringLiteral("Getting time for file"),
                         QStringLiteral("Test filte deleted OK")}))
      << lines.join(u'\n').toStdString();
  EXPECT_FALSE(folder->settings.passiveftp) << "the test never switches a folder to passive";
  // The server's folder must end as it began: the uploaded file gone and the existing one
  // untouched.
  EXPECT_EQ(QDir(root.filePath(QStringLiteral("in"))).entryList(QDir::Files), QStringList{QStringLiteral("existing.pdf")});
  EXPECT_TRUE(QDir(program.path()).entryList(QDir::Files).isEmpty()) << "the local test file is gone";
}

TEST(RemoteFolderTest, AServerWithoutFileTimesSaysSoAndStillDeletesTheFile) {
  QTemporaryDir root, program;
  ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("in")));
  // This peer refuses MDTM, the FTP command for a file's modification time, so the steps that set
  // and get the time must fail while the others work.
  testsupport::PeerProcess server(QStringLiteral("ftp_peer.py"),
                                  {QStringLiteral("--root"), root.path(), QStringLiteral("--refuse-mdtm")});
  const auto folder = ftpFolder(server.port(), true);
  const QStringList lines = fixedParts(runTest({folder.get()}, program.path()));
  EXPECT_EQ(lines.mid(1, 3), (QStringList{QStringLiteral("Connected to server info: "),
                                          QStringLiteral("Server does not support compression"),
                                          QStringLiteral("Server does not support MDTM (setting/getting filetime for a file)")}))
      << lines.join(u'\n').toStdString();
  EXPECT_TRUE(lines.front().endsWith(QStringLiteral(" passive connection")));
  // Counted from the end, so the listing and transfer lines in between don't matter here. Both
  // time steps fail, yet the last line is still the delete: a failure there must not leave the
  // test file on the server.
  EXPECT_EQ(lines.mid(lines.size() - 5),
            (QStringList{QStringLiteral("Setting time for file"), QStringLiteral("Could not set time for file "),
                         QStringLiteral("Could not get time for file "), QStringLiteral("Getting time for file"),
                         QStringLiteral("Test filte deleted OK")}))
      << lines.join(u'\n').toStdString();
  EXPECT_TRUE(QDir(root.filePath(QStringLiteral("in"))).entryList(QDir::Files).isEmpty());
}

TEST(RemoteFolderTest, ANetworkFolderIsWrittenReadBackAndCleaned) {
  QTemporaryDir share, program;
  FolderNode folder;
  folder.name = share.path() + QLatin1Char('/');
  // Remote but without ftpServer, so the folder is reached as an ordinary path and its label shows
  // that path twice, with no host or user.
  folder.settings.remote = true;
  FolderNode missing;
  missing.name = share.filePath(QStringLiteral("gone/"));
  missing.settings.remote = true;
  // The missing folder comes first to show that a failure doesn't stop the test of the next one.
  const QStringList lines = runTest({&missing, &folder}, program.path());
  EXPECT_EQ(lines, (QStringList{QStringLiteral("testing : %1 (%1)").arg(missing.name), QStringLiteral("Could not access remote folder"),
                                QStringLiteral("testing : %1 (%1)").arg(folder.name), QStringLiteral("Remote folder OK!")}));
  // The test file written into the share must be gone again.
  EXPECT_TRUE(QDir(share.path()).entryList(QDir::Files).isEmpty());
  // A local folder tested from its settings dialog is not called remote.
  folder.settings.remote = false;
  // The same two folders with only this flag changed: the lines must differ just in the word
  // remote.
  missing.settings.remote = false;
  EXPECT_EQ(runTest({&missing, &folder}, program.path()),
            (QStringList{QStringLiteral("testing : %1 (%1)").arg(missing.name), QStringLiteral("Could not access folder"),
                         QStringLiteral("testing : %1 (%1)").arg(folder.name), QStringLiteral("Folder OK!")}));

  // "Every remote folder": the network and FTP folders of the list, as copies.
  FlowModel model;
  // This folder isn't marked remote and must be left out, so one of the two folders in the model
  // remains.
  model.newFolder(program.path() + QLatin1Char('/'));
  model.newFolder(folder.name).settings.remote = true;
  const auto remote = dialogs::RemoteFolderTest::remoteFolders(model);
  ASSERT_EQ(remote.size(), 1U);
  EXPECT_EQ(remote.front()->path(), folder.name);
  // The result must be a copy. Handing out the model's own node would let the test work on a
  // folder the flow is using.
  EXPECT_NE(remote.front().get(), model.folders().back().get());
}

TEST(RemoteFolderTest, ClosingDuringASlowTransferEndsTheTestAtOnce) {
  QTemporaryDir root, program;
  ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("in")));
  // Many names make the listing long, so at the slow rate it is still arriving when the window
  // closes.
  for (int i = 0; i < 200; ++i) testsupport::writeFile(root.filePath(QStringLiteral("in/file%1.pdf").arg(i)), "x");
  // The listing arrives at 50 bytes a second: about two minutes.
  testsupport::PeerProcess server(QStringLiteral("ftp_peer.py"),
                                  {QStringLiteral("--root"), root.path(), QStringLiteral("--slow"), QStringLiteral("50")});
  // Built by hand, since runTest would wait for the end that this test must not reach.
  std::vector<std::unique_ptr<FolderNode>> copies;
  copies.push_back(ftpFolder(server.port(), true));
  testsupport::ScriptedPrompts prompts;
  auto dialog = std::make_unique<CRemoteFolderCheckDlg>(std::move(copies), FtpRootSettings{}, program.path());
  auto form = std::make_unique<dialogs::DialogForm>(*dialog, prompts, nullptr);
  form->show();
  // The third line comes after the connect and the compression check, so the close below falls
  // into the work on the folder and not into the connect.
  ASSERT_TRUE(guitest::eventuallyWithEvents([&] { return dialog->lines().size() >= 3; }));
  QElapsedTimer closing;
  // Started before the reject and read after both resets, so a wait hidden in either destructor
  // counts too.
  closing.start();
  form->reject();
  // The form goes before the dialog, because it was built on a reference to it.
  form.reset();
  dialog.reset();
  // Five seconds is far less than the listing needs, so a close that waited for the transfer would
  // fail here.
  EXPECT_LT(closing.elapsed(), 5'000) << "the test ends when its window closes";
}

// A server that accepts and never greets: the window keeps answering (the
// first line shows) and closing it ends the wait on the connect at once.
TEST(RemoteFolderTest, ClosingWhileTheServerNeverAnswersEndsTheWaitAtOnce) {
  QTemporaryDir program;
  // A mail peer can stand in for an FTP server because in both protocols the server speaks first;
  // as this one stays silent, the client never gets as far as sending a command.
  testsupport::PeerProcess silent(QStringLiteral("mail_fault_peer.py"),
                                  {QStringLiteral("--protocol"), QStringLiteral("smtp"), QStringLiteral("--fault"),
                                   QStringLiteral("silent")});
  std::vector<std::unique_ptr<FolderNode>> copies;
  copies.push_back(ftpFolder(silent.port(), true));
  testsupport::ScriptedPrompts prompts;
  auto dialog = std::make_unique<CRemoteFolderCheckDlg>(std::move(copies), FtpRootSettings{}, program.path());
  auto form = std::make_unique<dialogs::DialogForm>(*dialog, prompts, nullptr);
  form->show();
  // Both conditions are needed: the single line shows that the window still displays output, and
  // ACCEPTED shows that the peer has taken the connection, so what gets interrupted is the wait
  // for the greeting.
  ASSERT_TRUE(guitest::eventuallyWithEvents(
      [&] { return dialog->lines().size() == 1 && silent.output().contains(QStringLiteral("ACCEPTED")); }));
  // Makes sure the close below meets a running test; one that had already given up would pass the
  // time limit without proving anything.
  EXPECT_FALSE(dialog->finished());
  QElapsedTimer closing;
  closing.start();
  form->reject();
  form.reset();
  dialog.reset();
  EXPECT_LT(closing.elapsed(), 5'000) << "the wait on the greeting ends when the window closes";
}

}  // namespace
