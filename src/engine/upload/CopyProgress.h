// The base of the FTP transfer workers (uploads now, downloads later): a
// worker thread with one FTP client, the File it transfers and that File's
// transfer stream.
//
// The client is created when the thread starts (`initFtp`) and used only by
// the worker's own thread, except the abort that `stop` sends from the
// stopping thread.
#pragma once

#include "engine/CVandrelThread.h"
#include "engine/ftp/FtpClient.h"
#include "engine/upload/CVandrelStreamFile.h"
#include "engine/upload/FtpSession.h"
#include "engine/upload/ServerBusy.h"

#include <memory>
#include <mutex>

class copyProgressType : public CVandrelThread {
 public:
  static constexpr int nodeType = 23;

  // `serverBusy`: the engine's table (EngineServices::serverBusy).
  copyProgressType(QString name, std::shared_ptr<ServerBusyTable> serverBusy);
  ~copyProgressType() override;

  int threadNumber() const { return threadNumber_; }
  void setThreadNumber(int number) { threadNumber_ = number; }

  // Aborts a transfer under way, then stops as every worker does.
  bool stop(bool wait) override;

 protected:
  // Creates the FTP client; false (with a message box and a user-log line)
  // when it cannot be made.
  bool initFtp(const FtpRootSettings& root);
  // The worker's index among the threads of its group (download threads); -1: none.
  virtual int protocolLogIndex() const { return -1; }
  // Stamps the server-busy record of `folder` with this worker (tick only:
  // after a failed transfer).
  void stampAlive(FolderNode* folder, bool tickOnly);
  serverBusyType& busyRecord(const FolderNode& folder) const;
  // The folder record of the service's FTP server in the settings of the
  // job in hand (its busy record is the service's); the worker's thread only.
  void setServiceFolder(const FolderNode* folder) { serviceFolder_ = folder; }
  // Ends the transfer under way (from any thread); it returns FtpResult::Aborted.
  void abortTransfer();
  // The File shown for this worker in the monitor views.
  void setFile(File* file, FolderNode* folder);

  ftp::FtpClient& connection() { return *connection_; }
  bool hasConnection() const { return connection_ != nullptr; }

  File* transferFile_ = nullptr;
  CVandrelStreamFile stream_{transferFile_};
  ftp::FtpResult lastResult_ = ftp::FtpResult::Ok;

 private:
  const FolderNode* serviceFolder_ = nullptr;
  const std::shared_ptr<ServerBusyTable> serverBusy_;
  int threadNumber_ = -1;
  std::mutex connectionMutex_;  // guards the pointer against stop() on another thread
  std::unique_ptr<ftp::FtpClient> connection_;
};
