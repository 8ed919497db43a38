// Checks that the program can work with remote hot folders, on the thread
// of its dialog's worker: an FTP folder is connected in its own passive mode, probed for
// the FTP features the program uses, listed, and a test file is uploaded,
// found, downloaded, time-stamped and deleted; a network folder gets a test
// file written, read back and deleted. Every step reports one line.
//
// The test works on copies of the folders' settings and with absolute
// paths: it never changes the configuration nor the process's current
// folder. A stop request of the worker ends the test between steps and
// aborts the FTP client's running operation, so the wait ends at once.
#pragma once

#include "dialogs/workers/DialogWorker.h"
#include "engine/upload/FtpSession.h"

#include <QString>

#include <memory>
#include <vector>

class FlowModel;
class FolderNode;

namespace ftp {
class FtpClient;
}

namespace dialogs {

class RemoteFolderTest {
 public:
  // `folders` are copies (FolderNode::copySettings) the test owns.
  RemoteFolderTest(std::vector<std::unique_ptr<FolderNode>> folders, FtpRootSettings root, QString programFolder);

  // Copies of every remote (FTP or network) folder of the model, in list order.
  static std::vector<std::unique_ptr<FolderNode>> remoteFolders(FlowModel& model);

  // The whole test on the worker's thread; every line goes out as the work's progress.
  void run(const DialogWork& work);

 private:
  void testFtpFolder(const FolderNode& folder);
  void testNetworkFolder(const FolderNode& folder);
  void ftpSteps(ftp::FtpClient& client, const FolderNode& folder);
  // Adds ", error : <the client's last error>" to an error line.
  void line(const QString& text, bool error = false);
  bool stopped() const;

  std::vector<std::unique_ptr<FolderNode>> folders_;
  FtpRootSettings root_;
  QString programFolder_;
  const DialogWork* work_ = nullptr;  // while run() runs
  ftp::FtpClient* client_ = nullptr;  // the connection of the running FTP pass
};

}  // namespace dialogs
