// The folder tree of an FTP server, read on a thread of its own: connect,
// then list from "/" down, depth first, sub folders sorted, ".", "..",
// ".rsrc" and ".VandrelBackup" left out. Each folder found and each error
// is reported from the scan thread (the picker passes them on to the GUI
// thread). stop() clears the keep-running flag and aborts the client's
// running operation, then joins: the scan ends at once, no thread is killed.
#pragma once

#include "engine/ftp/FtpClient.h"

#include <QString>

#include <atomic>
#include <functional>
#include <thread>

namespace dialogs {

class FtpFolderScan {
 public:
  struct Folder {
    QString name;  // the root: "<host> :"
    QString path;  // ends with "/"
    int parent = -1;  // the parent's number in the order of reports
  };
  struct Reports {
    std::function<void(const Folder&)> found;
    std::function<void(const QString&)> progress;
    // fatal: the connection failed and the picker closes.
    std::function<void(const QString&, bool fatal)> error;
    std::function<void()> finished;
  };

  // `client` is set up for `host` (login, proxy) and not connected.
  FtpFolderScan(std::unique_ptr<ftp::FtpClient> client, QString host, Reports reports);
  ~FtpFolderScan();
  FtpFolderScan(const FtpFolderScan&) = delete;
  FtpFolderScan& operator=(const FtpFolderScan&) = delete;

  void start();
  void stop();
  bool running() const { return running_; }

  // Sub folders of a listing, as listed: only folders, none of the names left out, sorted.
  static QStringList subFolders(const std::vector<ftp::FtpListEntry>& listing);

 private:
  void scan();
  // False when the scan must end (stopped or an error).
  bool list(const QString& path, const QString& name, int parent);

  std::unique_ptr<ftp::FtpClient> client_;
  QString host_;
  Reports reports_;
  std::atomic<bool> keepRunning_ = true;
  std::atomic<bool> running_ = false;
  int count_ = 0;
  std::thread thread_;
};

}  // namespace dialogs
