// The folder tree of an FTP server, read on the picker's DialogWorker:
// connect, then list from "/" down, depth first, sub folders sorted, ".",
// "..", ".rsrc" and ".VandrelBackup" left out. Each folder found, each
// progress text and each error goes out as a step of the work's progress.
// A stop request ends the scan between folders and aborts the client's
// running operation, so the scan ends at once; no thread is killed.
#pragma once

#include "dialogs/workers/DialogWorker.h"
#include "engine/ftp/FtpClient.h"

#include <QString>

#include <memory>
#include <optional>

namespace dialogs {

class FtpFolderScan {
 public:
  struct Folder {
    QString name;  // the root: "<host> :"
    QString path;  // ends with "/"
    int parent = -1;  // the parent's number in the order of reports
  };
  // One of: a folder found, a progress text, an error (fatal: the
  // connection failed and the picker closes).
  struct Step {
    std::optional<Folder> found;
    QString progress;
    QString error;
    bool fatal = false;
  };
  using Work = BasicDialogWork<Step>;

  // `client` is set up for `host` (login, proxy) and not connected.
  FtpFolderScan(std::unique_ptr<ftp::FtpClient> client, QString host);

  // The whole scan, on the worker's thread.
  void run(const Work& work);

  // Sub folders of a listing, as listed: only folders, none of the names left out, sorted.
  static QStringList subFolders(const std::vector<ftp::FtpListEntry>& listing);

 private:
  void scan();
  // False when the scan must end (stopped or an error).
  bool list(const QString& path, const QString& name, int parent);
  void error(const QString& text, bool fatal = false);
  void progress(const QString& text) { work_->progress(Step{{}, text, {}, false}); }
  bool stopped() const { return work_->stopRequested(); }

  std::unique_ptr<ftp::FtpClient> client_;
  QString host_;
  const Work* work_ = nullptr;  // while run() runs
  int count_ = 0;
};

}  // namespace dialogs
