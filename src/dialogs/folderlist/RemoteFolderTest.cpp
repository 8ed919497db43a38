/*
 * Tests a list of folders one after the other and reports in text lines, with no other result.
 * While run is active, work_ carries the progress and stop requests that line and stopped rely on,
 * so the private methods may only be called from inside it. FTP folders go through testFtpFolder,
 * which owns the connection and its cleanup, and ftpSteps, which does the actual checks; the
 * others go to testNetworkFolder. client_ is set only during an FTP pass and lets line add the
 * client's last error.
 */
#include "dialogs/folderlist/RemoteFolderTest.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "dialogs/workers/DialogWorker.h"
#include "engine/ftp/FtpClient.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/flow/MoveFolders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <thread>

namespace dialogs {

namespace {

// Must stay one short line without blanks at its ends: the downloaded copy is read with
// readLine(4096) and trimmed before it is compared with this text.
const QByteArray testText = QByteArrayLiteral("Vandrel test file");

// "%02d_%02d_%02d_%02d_%02d%02d_%4d" of hour, minute, second, milliseconds, day, month and year.
QString timeParts(const QDateTime& t) {
  // Underscores instead of colons keep the result usable in a file name. 09:05:07 and 45 ms starts
  // as 09_05_07_45; 250 ms gives three digits, since %02d is only a minimum width.
  return QString::asprintf("%02d_%02d_%02d_%02d_%02d%02d_%4d", t.time().hour(), t.time().minute(), t.time().second(),
                           t.time().msec(), t.date().day(), t.date().month(), t.date().year());
}

// The day stands before the month. The time set and the time read back both use this layout, so
// the two lines can be compared by eye.
QString timeLine(const char* what, const QDateTime& t) {
  return QString::asprintf("%s %02d %02d : %02d(%02d) %02d/%02d %4d", what, t.time().hour(), t.time().minute(),
                           t.time().second(), t.time().msec(), t.date().day(), t.date().month(), t.date().year());
}

}  // namespace

RemoteFolderTest::RemoteFolderTest(std::vector<std::unique_ptr<FolderNode>> folders, FtpRootSettings root,
                                   QString programFolder)
    : folders_(std::move(folders)), root_(std::move(root)), programFolder_(std::move(programFolder)) {}

std::vector<std::unique_ptr<FolderNode>> RemoteFolderTest::remoteFolders(FlowModel& model) {
  std::vector<std::unique_ptr<FolderNode>> copies;
  for (FolderNode* folder : model.folderList()) {
    if (folder->isFtp() || folder->settings.remote) copies.push_back(folder->copySettings());
  }
  return copies;
}

// Needs work_, so it is valid only while run is active.
bool RemoteFolderTest::stopped() const { return work_->stopRequested(); }

void RemoteFolderTest::line(const QString& text, bool error) {
  // The cut to 4000 characters comes before the error is added, so a long text can't push the
  // error out. In a network pass client_ is null and the error flag adds nothing.
  QString shown = text.left(4000);
  if (error && client_ && !client_->lastError().isEmpty()) shown += QStringLiteral(", error : ") + client_->lastError();
  work_->progress(shown);
}

void RemoteFolderTest::run(const DialogWork& work) {
  debugLog("Thread id %lu CRemoteFolderCheckDlg thread", static_cast<unsigned long>(std::hash<std::thread::id>{}(std::this_thread::get_id())));
  // Set before the first call of stopped or line, and cleared at the end because the object
  // belongs to the caller.
  work_ = &work;
  for (const auto& folder : folders_) {
    // Checked between folders; an FTP pass also checks between its own steps.
    if (stopped()) break;
    if (folder->isFtp()) {
      testFtpFolder(*folder);
    } else {
      testNetworkFolder(*folder);
    }
  }
  work_ = nullptr;
}

void RemoteFolderTest::testFtpFolder(const FolderNode& folder) {
  const FolderSettings& s = folder.settings;
  line(QStringLiteral("testing : %1 (%2@%3:%4%5)%6")
           .arg(folderDisplayPath(folder), s.ftpusername, s.ftphostname)
           .arg(s.ftpport)
           .arg(s.ftpfolder, s.passiveftp ? QStringLiteral(" passive connection") : QString()));
  ftp::FtpClient client;
  prepareConnection(client, folder, root_);
  // Borrowed from the local client, so it must be cleared again before this method returns.
  client_ = &client;
  {
    // Closing the window ends the running operation, not only the next step.
    const std::stop_callback abortClient(work_->stopToken(), [&client] { client.abort(); });
    // If a stop was already requested, creating the callback aborts the client at once on this
    // thread, and the first check in ftpSteps then returns.
    try {
      ftpSteps(client, folder);
    } catch (const CWException& error) {
      // An exception ends only this folder's pass. client_ is still set here, so the line can
      // carry the client's last error.
      line(error.message(), true);
    }
  }
  // The callback is gone by now: its destructor waits for an abort that is still running on
  // another thread. Moving this into the block would let an abort run during the disconnect.
  client.disconnect();
  client_ = nullptr;
}

void RemoteFolderTest::ftpSteps(ftp::FtpClient& client, const FolderNode& folder) {
  using ftp::FtpFeature;
  using ftp::FtpResult;
  if (stopped()) return;
  // Without a connection no later step can work, so this failure ends the pass. The number in the
  // line is the FtpResult value.
  if (const FtpResult result = client.connect(); result != FtpResult::Ok) {
    line(QStringLiteral("Could not connect to server (%1)").arg(int(result)));
    return;
  }
  line(QStringLiteral("Connected to server info: %1 (%2 %3)")
           .arg(client.serverInfo().text.simplified())
           .arg(client.serverInfo().replyCode)
           .arg(client.serverInfo().port));
  client.setTransferMode(ftp::FtpTransferMode::Normal);
  line(QStringLiteral("Server does not support compression"));
  const std::pair<FtpFeature, const char*> features[] = {
      {FtpFeature::Mdtm, "Server does not support MDTM (setting/getting filetime for a file)"},
      {FtpFeature::Rest, "Server does not support REST (resume stopped upload or download)"},
      {FtpFeature::Size, "Server does not support SIZE (get size for single file)"},
      {FtpFeature::Xcrc, "Server does not support XCRC (get CRC32 checksum for file)"},
      {FtpFeature::Xmd5, "Server does not support XMD5 (get MD5 hash for file)"}};
  // Only missing features get a line, and none of them ends the test. A server that supports all
  // five adds nothing here.
  for (const auto& [feature, text] : features) {
    if (!client.isFeatureSupported(feature)) line(QString::fromLatin1(text));
  }
  const QString& remote = folder.settings.ftpfolder;
  // An empty path means no directory change, so the test runs in the directory the connection
  // starts in.
  if (!remote.isEmpty()) {
    if (client.changeDirectory(remote) != FtpResult::Ok) {
      line(QStringLiteral("Could not access remote directory %1 on FTP server %2").arg(folderDisplayPath(folder), remote), true);
    } else {
      line(QStringLiteral("Acces to remote folder %1 OK").arg(remote));
    }
  }
  // Used before and after the upload; each call reads the directory again, so the second listing
  // can contain the test file. The reported count includes folders, while the names listed below
  // it are files only.
  const auto listFolder = [&] {
    if (client.readDirectory() != FtpResult::Ok) {
      line(QStringLiteral("Could not read folder contents"), true);
      return false;
    }
    line(QStringLiteral("Folder contains %1 files and folder, files : ").arg(client.listing().size()));
    return true;
  };
  if (listFolder()) {
    for (const ftp::FtpListEntry& entry : client.listing()) {
      if (entry.type == ftp::FtpListEntry::File) line(entry.name);
    }
  }
  if (stopped()) return;
  // One moment serves for the test file's name, the raw listing's name and the file time set
  // later, so all three belong together.
  const QDateTime now = QDateTime::currentDateTime();
  const QString testName = QStringLiteral("VandrelTest%1_.txt").arg(timeParts(now));
  const QString localPath = QDir(programFolder_).filePath(testName);
  {
    // NewOnly fails if the file exists, so nothing is overwritten. The block closes the file
    // before the upload reads it, which also writes out buffered data.
    QFile local(localPath);
    if (!local.open(QIODevice::WriteOnly | QIODevice::NewOnly) || local.write(testText) != testText.size()) {
      line(QStringLiteral("Could not create test file on this computer %1").arg(localPath));
      return;
    }
  }
  if (client.uploadFile(localPath, testName) != FtpResult::Ok) {
    line(QStringLiteral("Could not upload test file"), true);
  } else {
    line(QStringLiteral("Test file uploaded correctly"));
  }
  // The download goes to the same path, so removing the local copy first ensures that what is
  // checked later came from the server.
  QFile::remove(localPath);
  if (stopped()) return;
  if (listFolder()) {
    bool found = false;
    // Only a file with exactly this name counts; a folder of that name or a different letter case
    // does not.
    for (const ftp::FtpListEntry& entry : client.listing()) found = found || (entry.type == ftp::FtpListEntry::File && entry.name == testName);
    line(found ? QStringLiteral("Test file found on server") : QStringLiteral("Test file not found on server"));
    if (!found) {
      // Saved only when the file is missing from the parsed listing, so the server's own text can
      // be compared with it. The file stays in the program folder.
      const QString raw = QDir(programFolder_).filePath(QStringLiteral("FTPfolder%1_.txt").arg(timeParts(now)));
      if (client.saveRawListing(raw) == FtpResult::Ok) line(QStringLiteral("Raw folder contents saved to %1").arg(raw));
    }
  }
  if (stopped()) return;
  if (client.downloadFile(testName, localPath) != FtpResult::Ok) {
    line(QStringLiteral("Could not download test file"), true);
  } else {
    line(QStringLiteral("Test file downloaded correctly"));
    QFile downloaded(localPath);
    if (downloaded.open(QIODevice::ReadOnly)) {
      // Trimming drops a line ending, so one added in the transfer does not count as a difference.
      const QByteArray first = downloaded.readLine(4096).trimmed();
      downloaded.close();
      if (first == testText) {
        // A correct copy is removed, after the close above because Windows does not delete an open
        // file. A copy with other contents stays, and the line below names its path.
        QFile::remove(localPath);
      } else {
        line(QStringLiteral("Contents of test file %1 not correct \"Vandrel test file\"").arg(localPath));
      }
    } else {
      line(QStringLiteral("Could not open downloaded file %1").arg(localPath));
    }
  }
  if (stopped()) return;
  line(timeLine("Setting time for file", now));
  if (client.setFileTime(testName, now) != FtpResult::Ok) line(QStringLiteral("Could not set time for file %1").arg(testName), true);
  if (client.getFileTime(testName) != FtpResult::Ok) line(QStringLiteral("Could not get time for file %1").arg(testName), true);
  // Converted to local time because now, printed in the line before, is local too.
  line(timeLine("Getting time for file", client.fileTime().toLocalTime()));
  if (client.deleteFile(testName) != FtpResult::Ok) {
    line(QStringLiteral("Could not delete uploaded test file %1").arg(testName), true);
  } else {
    line(QStringLiteral("Test filte deleted OK"));
  }
}

void RemoteFolderTest::testNetworkFolder(const FolderNode& folder) {
  const QString path = folder.path();
  line(QStringLiteral("testing : %1 (%2)").arg(folderDisplayPath(folder), path));
  // An absolute path instead of the process's current folder, which every thread shares.
  // A local folder is tested the same way from its settings dialog; its lines do not call it remote.
  const bool remote = folder.settings.remote;
  // The check for an absolute path comes first, so a relative or empty one is never looked up
  // against the current folder.
  if (!QDir::isAbsolutePath(path) || !QFileInfo(path).isDir()) {
    line(remote ? QStringLiteral("Could not access remote folder") : QStringLiteral("Could not access folder"));
    return;
  }
  const QString testPath = QDir(path).filePath(QStringLiteral("testfile.test"));
  QFile test(testPath);
  // Never over a file that is there: it is not ours.
  if (!test.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    line(QStringLiteral("Could not create a test file in folder."));
    return;
  }
  // The text written is the file's own path, counted in UTF-8 bytes. For /hot/æ/testfile.test that
  // is 21 bytes for 20 characters, so the sizes below must come from this array and not from the
  // string.
  const QByteArray written = testPath.toUtf8();
  bool failed = false;
  // write may only fill QFile's buffer. The flush brings out errors such as a full disk here,
  // while they can still be reported.
  if (test.write(written) != written.size() || !test.flush()) {
    line(QStringLiteral("Could not write to testfile in folder. Error : %1").arg(test.errorString().left(2000)));
    failed = true;
  }
  test.close();
  if (!failed) {
    if (test.open(QIODevice::ReadOnly)) {
      // Opening again starts at the first byte. A short read gives a smaller array and so also
      // counts as a failure.
      if (test.read(written.size()) != written) {
        line(QStringLiteral("Could not read from testfile (that was created and written to succesfully) in folder. Error : %1")
                 .arg(test.errorString().left(2000)));
        failed = true;
      }
      test.close();
    } else {
      line(QStringLiteral("Could not open testfile (that was created and written to succesfully) in read mode in folder"));
      failed = true;
    }
  }
  // Runs after a failed write or read too, so the test file does not stay behind. It can only be
  // the file made above, since NewOnly refused an existing one.
  if (!test.remove()) {
    line(QStringLiteral("Could not delete testfile in folder. Error : %1").arg(test.errorString().left(2000)));
    failed = true;
  }
  // Each failure has already reported its own line, so the OK line appears only when none
  // occurred.
  if (!failed) line(remote ? QStringLiteral("Remote folder OK!") : QStringLiteral("Folder OK!"));
}

}  // namespace dialogs
