// The listing worker of a group of FTP folders (one server, or one folder
// when `downloadthreadsperserver` is not 1): every `remotePollInterval` ms it
// connects, lists each folder of the group and its sub folders, keeps their
// lists of found files, carries out the renames, creations and deletions of
// mirroring on the server, and wakes the group's download threads (or
// downloads itself when the group has none). Network folders without FTP
// server settings are scanned through their paths instead.
//
// A failure inside one folder's pass (FTP error, inaccessible directory) is
// that folder's error: it is shown on the folder and the other folders of the
// group are still served.
#pragma once

#include "engine/download/DownloadThread.h"
#include "platform/Event.h"

#include <atomic>
#include <vector>

class downloadProgress final : public downloadThread {
 public:
  // `group` counts from 0; `groupCount` staggers the first passes.
  downloadProgress(int group, int groupCount, std::vector<FolderNode*> folders,
                   std::shared_ptr<DownloadEnvironment> environment);
  ~downloadProgress() override;

  int group() const { return group_; }
  const std::vector<FolderNode*>& folders() const { return folders_; }
  const std::vector<FolderNode*>& groupFolders() const override { return folders_; }
  // Creates the group's download threads (started by the scheduler's pass).
  void createThreads(int count);
  const std::vector<std::shared_ptr<downloadThread>>& threads() const { return threads_; }
  // Signalled when a listing found files to download; one signal wakes one thread.
  platform::Event& downloadWork() { return downloadWork_; }

  // One pass over the group's FTP folders, from `folderNow` on (all when
  // null); returns how long to wait before the next pass (0: the usual time).
  std::uint32_t remoteFolderCheck(FolderNode* folderNow = nullptr);
  // FolderNode::pollNow of a folder of this group: a pass at once.
  void checkNow(FolderNode& folder);
  // A pass at once (the scheduler wakes the download workers when it resumes them).
  void wake() override { checkNow_.set(); }
  // recheckFile on every download thread of the group, or on this object
  // when the group has none (it downloads itself then).
  void recheckFiles();
  // Stops the download threads too.
  bool stop(bool wait) override;
  // The wait before the first pass: `remotePollInterval` plus this group's share of it.
  std::uint32_t firstWait() const;

 protected:
  void go() override;

 private:
  void processFolder(FolderNode& folder);
  void processSubfolder(FolderNode& folder, subFolderType& sub, bool cleanUp);
  // Renames and deletions that mirroring asks for on the server's files;
  // returns how many entries are ready to download.
  int applyEntryChanges(FolderNode& folder, subFolderType& sub, const QString& remote);
  void removeMarkedChild(FolderNode& folder, subFolderType& child);
  void reConnect(FolderNode& folder, subFolderType& sub);
  void scanNetworkFolder(FolderNode& folder);

  const int group_;
  const int groupCount_;
  const std::vector<FolderNode*> folders_;
  const bool ftp_;
  std::vector<std::shared_ptr<downloadThread>> threads_;
  platform::Event downloadWork_{false, false};
  platform::Event checkNow_{false, false};
  std::atomic<FolderNode*> folderToCheck_{nullptr};
  // The folder the group serves now: each folder of a pass in turn, or the
  // one a priority folder was asked of. A walk of another folder ends there
  // (FolderNode::continueReading) and goes on at its resume point next time.
  std::atomic<const FolderNode*> servedFolder_{nullptr};
  // The walk under way ended because the group was asked to serve another folder.
  bool walkCut_ = false;
};
