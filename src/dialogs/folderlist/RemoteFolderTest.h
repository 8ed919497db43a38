// Checks that the program can work with remote hot folders, on a thread of
// its own: an FTP folder is connected in its own passive mode, probed for
// the FTP features the program uses, listed, and a test file is uploaded,
// found, downloaded, time-stamped and deleted; a network folder gets a test
// file written, read back and deleted. Every step reports one line.
//
// The test works on copies of the folders' settings and with absolute
// paths: it never changes the configuration nor the process's current
// folder. stop() clears the keep-running flag and aborts the FTP client's
// running operation, then joins the thread (never killed).
#pragma once

#include "engine/upload/FtpSession.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class FlowModel;
class FolderNode;

namespace ftp {
class FtpClient;
}

namespace dialogs {

class RemoteFolderTest {
 public:
  struct Reports {
    std::function<void(const QString& line)> line;  // from the test thread
    std::function<void()> finished;                 // from the test thread, last
  };

  // `folders` are copies (FolderNode::copySettings) the test owns.
  RemoteFolderTest(std::vector<std::unique_ptr<FolderNode>> folders, FtpRootSettings root, QString programFolder,
                   Reports reports);
  ~RemoteFolderTest();
  RemoteFolderTest(const RemoteFolderTest&) = delete;
  RemoteFolderTest& operator=(const RemoteFolderTest&) = delete;

  // Copies of every remote (FTP or network) folder of the model, in list order.
  static std::vector<std::unique_ptr<FolderNode>> remoteFolders(FlowModel& model);

  void start();
  void stop();

 private:
  void run();
  void testFtpFolder(const FolderNode& folder);
  void testNetworkFolder(const FolderNode& folder);
  void ftpSteps(ftp::FtpClient& client, const FolderNode& folder);
  // Adds ", error : <the client's last error>" to an error line.
  void line(const QString& text, bool error = false);
  bool stopped() const { return !keepRunning_; }

  std::vector<std::unique_ptr<FolderNode>> folders_;
  FtpRootSettings root_;
  QString programFolder_;
  Reports reports_;
  std::atomic<bool> keepRunning_ = true;
  std::mutex clientLock_;               // guards client_ against stop()
  ftp::FtpClient* client_ = nullptr;    // the connection of the running FTP pass
  std::thread thread_;
};

}  // namespace dialogs
