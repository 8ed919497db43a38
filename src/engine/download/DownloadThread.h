// A download worker: takes complete files found in the FTP folders of its
// group, downloads them into the temporary folder (resuming an interrupted
// transfer where the server allows it) and hands them to intake. The group's
// listing object (downloadProgress) is one too: it downloads itself when the
// group has no download threads.
//
// Entries are claimed under the folder's tree lock (scanState 0 or 6 becomes
// 7), the one place every worker of every group checks, so no file is ever
// downloaded twice at the same time; the entry then belongs to the claiming
// worker until it gives it back. FTP failures are handled here: logged, the
// entry given back for the next pass, the connection renewed; nothing of it
// reaches the thread framework.
#pragma once

#include "engine/download/ConnectFailures.h"
#include "engine/download/DownloadEnvironment.h"
#include "engine/upload/CopyProgress.h"

#include <QString>

#include <memory>
#include <mutex>
#include <set>
#include <vector>

class FoundFile;
class FolderNode;
class downloadProgress;
class subFolderType;

class downloadThread : public copyProgressType {
 public:
  // A download thread of `parent`'s group (index from 0).
  downloadThread(downloadProgress& parent, int index, std::shared_ptr<DownloadEnvironment> environment);
  ~downloadThread() override;

  int index() const { return index_; }
  // Prepares the FTP client (what the thread does first); false when it cannot work.
  bool initTransfers();
  // Downloads every claimable file of `folder` (of `only` and nothing else
  // when given) until none is left; true when at least one was taken.
  bool processDownloads(FolderNode& folder, subFolderType* only = nullptr);
  // The same for every folder of the group.
  bool downloadAll();
  // Looks for files to download at once.
  void wake() override;
  // Offers the file being downloaded to its template again (the flows and
  // projects may have changed while the workers were suspended): a file its
  // template took that no template takes now is aborted; any other goes on.
  // Called from the thread that resumes the workers.
  void recheckFile();

 protected:
  // The group object itself.
  downloadThread(QString name, int group, std::shared_ptr<DownloadEnvironment> environment);
  void go() override;
  int protocolLogIndex() const override { return index_; }

  struct Claim {
    subFolderType* sub = nullptr;
    FoundFile* entry = nullptr;
  };
  // Finds a file ready to download and takes it (scanState 7).
  Claim claimEntry(FolderNode& folder, subFolderType* only, const std::set<const FoundFile*>& skip);
  // Gives a claimed entry back (scanState 0) wherever it is now.
  static void releaseClaim(FolderNode& folder, FoundFile* entry);
  // A claimed entry the server refuses: kept as handled (scanState 2), not offered again until it changes.
  static void markHandled(FolderNode& folder, FoundFile* entry);

  // Connects to the folder's server unless connected there already. False
  // (logged) when it fails.
  bool ensureConnected(FolderNode& folder);
  void disconnect();
  const QString& loginDirectory() const { return loginDirectory_; }
  // The identity stamped into the server-busy records: the whole group is one user.
  const void* busyIdentity() const;
  // The folders of the group.
  virtual const std::vector<FolderNode*>& groupFolders() const;
  // The settings of the job in hand: takeSettings, at the start of every
  // pass and every file, takes the record published last; the job keeps it
  // to its end, whatever is applied meanwhile. The worker's thread only.
  void takeSettings() { job_ = environment_->settings.load(); }
  const DownloadSettings& jobSettings() const { return *job_; }

  const std::shared_ptr<DownloadEnvironment> environment_;
  downloadProgress* const parent_;  // null for the group object

 private:
  std::shared_ptr<const DownloadSettings> job_;

 private:
  // One claimed file: download, check, hand over; false when it failed. Never throws.
  bool downloadEntry(FolderNode& folder, subFolderType& sub, FoundFile& entry);
  bool transfer(FolderNode& folder, subFolderType& sub, FoundFile& entry, File& file, const QString& remote);
  // A part of the same remote file that a run stopped by a kill left (the
  // download journal): `file` resumes it. False when there is none to resume
  // (a part that does not fit is removed).
  bool takeUpPart(TransferJournal& journal, const QString& partId, const FoundFile& entry, File& file);

  const int index_;
  // Guards the recheck against the end of a transfer: the File is rechecked
  // only while the client moves its bytes, when nothing else touches it.
  std::mutex recheckMutex_;
  subFolderType* transferSub_ = nullptr;  // under recheckMutex_; null: no transfer under way
  QString connectedKey_;
  QString loginDirectory_;
  // The group's: used through connectFailures(), which reaches the group object's.
  ConnectFailures connectFailures_;
  ConnectFailures& connectFailures();
};
