/*
 * Gives an FTP worker thread its client, lets other threads abort the transfer running in it, and
 * stamps server-busy records in the worker's name. The client is built without the lock and
 * published under connectionMutex_, which the stop and abort paths take before they touch the
 * pointer.
 */
#include "engine/upload/CopyProgress.h"

#include "app/Logs.h"
#include "model/files/File.h"
#include "platform/Clock.h"

copyProgressType::copyProgressType(QString name, std::shared_ptr<ServerBusyTable> serverBusy)
    : CVandrelThread(std::move(name), longStopTimeout, true), serverBusy_(std::move(serverBusy)) {}

copyProgressType::~copyProgressType() {
  debugLog("~copyProgressType() %s thread %i", name(), threadNumber_);
}

bool copyProgressType::initFtp(const FtpRootSettings& root) {
  debugLog("initFtp %s %i", name(), threadNumber_);
  auto client = std::make_unique<ftp::FtpClient>();
  if (root.logFtp && !client->setLogFile(ftpLogPath(root.programFolder, name(), threadNumber_, protocolLogIndex()))) {
    debugLog("could not open the FTP protocol log of %s %i", name(), threadNumber_);
  }
  {
    std::lock_guard guard(connectionMutex_);
    connection_ = std::move(client);
  }
  debugLog("initFtp2 %s %i", name(), threadNumber_);
  return true;
}

bool copyProgressType::stop(bool wait) {
  {
    std::lock_guard guard(connectionMutex_);
    if (connection_) {
      debugLog("copyProgressType::stop (%i) %s , aborting ftp threadnum %i thread id %lu ", wait ? 1 : 0, name(),
               threadNumber_, threadId());
      connection_->abort();
    }
  }
  // The inner block has released connectionMutex_ by now, so a worker still on its way into
  // initFtp can take it while the base class stops the thread. The abort comes first so that a
  // blocked transfer returns early.
  return CVandrelThread::stop(wait);
}

void copyProgressType::abortTransfer() {
  std::lock_guard guard(connectionMutex_);
  if (connection_) connection_->abort();
}

serverBusyType& copyProgressType::busyRecord(const FolderNode& folder) const {
  // Matched by address, not by host and port: a hot folder on the same server still gets the
  // shared record.
  if (&folder == serviceFolder_) return serverBusy_->serviceRecord();
  return serverBusy_->recordFor(folder);
}

void copyProgressType::stampAlive(FolderNode* folder, bool tickOnly) {
  if (folder != nullptr) busyRecord(*folder).stamp(this, tickOnly, platform::tickCount());
}

void copyProgressType::setFile(File* file, FolderNode* folder) {
  std::lock_guard guard(lock());
  setfile(file, folder);
}
