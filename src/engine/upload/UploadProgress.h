// The upload workers: three kinds (0 to the service's FTP server, 1 to FTP
// hot folders with their own server settings, 2 copies into FTP folders
// reached through their path), `uploadThreads` workers of each. A worker wakes
// on its kind's wake event or when a busy server should be free again, takes
// the queued file (state 8) of its kind with the highest action priority that
// the per-server limits allow, transfers it and decides where it goes next.
//
// Picking runs under the active-files lock; the transfer runs without it.
// The per-server limits read the other workers' upload folder without a lock.
#pragma once

#include "engine/upload/CopyProgress.h"
#include "engine/upload/UploadEnvironment.h"
#include "engine/upload/UploadJournal.h"

#include <atomic>
#include <cstdint>
#include <memory>

class ActionNodeBase;
class CWException;

class uploadProgress final : public copyProgressType {
 public:
  static constexpr std::uint32_t noWait = platform::Event::infinite;
  // The delay of a kind-2 copy that failed with the retry flag.
  static constexpr std::uint64_t copyRetryDelay = 60'000;

  uploadProgress(int kind, int threadNumber, std::shared_ptr<UploadEnvironment> environment);

  int kind() const { return kind_; }
  // The folder this worker uploads to (or is about to), or null.
  FolderNode* uploadFolder() const { return uploadFolder_.load(); }

  // What the thread does first: the FTP client of kinds 0 and 1 with the
  // send time-out. False when the worker cannot work.
  bool initTransfers();
  // One working pass: uploads files until none qualifies; returns the time
  // after which a busy server should be free (noWait when none is busy).
  std::uint32_t processQueue();

 protected:
  void go() override;

 private:
  struct Pick {
    File* file = nullptr;
    FolderNode* target = nullptr;
    ActionNodeBase* action = nullptr;
  };
  // Takes the settings record published last for the next file: the file
  // keeps it to the end of its upload.
  void takeSettings();
  Pick pickFile(std::uint64_t& shortestWait);
  int workersOn(const FolderNode& target) const;

  // One file; true when it went through.
  bool copyToFolder(const Pick& pick);
  bool uploadByFtp(const Pick& pick);
  void connectTo(FolderNode& target, ActionNodeBase& action);
  void enterRemoteFolder(FolderNode& target, ActionNodeBase& action);
  // Steps before the transfer when a file of the name is on the server;
  // returns the restart offset.
  std::uint64_t prepareRemoteName(File& file, FolderNode& target, ActionNodeBase& action);
  // Sets the file's md5 and CRC-32 when it has none yet.
  void knowHash(File& file);
  // The upload journal's identity of `file` going to `target` under its
  // upload name (server, folder, name, size and md5); empty without an md5.
  QString journalId(const File& file, const FolderNode& target) const;
  QString journalId(const File& file, const FolderNode& target, const QString& remote) const;
  // Whose file stands on the server as `remote` (UploadJournal.h).
  RemoteCopy remoteCopy(const File& file, const FolderNode& target, const QString& remote, std::uint64_t existingSize);
  // The file under the name on the server is this file's own, left by an
  // upload that was cut off or not confirmed: whole, resumed or replaced.
  std::uint64_t continueOwnUpload(File& file, FolderNode& target, RemoteCopy copy, std::uint64_t existingSize,
                                  bool canResume);
  void deleteRemoteFile(File& file, FolderNode& target);
  void backupRemoteFile(File& file, FolderNode& target);
  bool transfer(File& file, FolderNode& target, std::uint64_t offset);
  // The time the target's listing shows for `remote`; 0 when it is not listed.
  std::int64_t listedTime(const QString& remote, const FolderNode& target);
  void afterUpload(File& file, FolderNode& target);
  void handleFailure(const CWException& error, File& file, FolderNode& target, ActionNodeBase& action);
  void finishFile(bool ok, const Pick& pick);
  void disconnect();

  const int kind_;
  const std::shared_ptr<UploadEnvironment> environment_;
  std::shared_ptr<const UploadSettings> job_;  // the settings of the file in hand
  FolderNode* connected_ = nullptr;
  std::atomic<FolderNode*> uploadFolder_{nullptr};
  std::uint64_t transferStartTick_ = 0;
  std::uint64_t transferStartBytes_ = 0;
  bool alreadyWhole_ = false;  // the server holds the whole file already (continueOwnUpload)
};

// The entry of a file named `name` (ignoring case), searched from the last
// entry to the first; null when there is none.
const ftp::FtpListEntry* findListingEntry(const std::vector<ftp::FtpListEntry>& listing, const QString& name);
// True when the action waits for a status code and the file was not activated.
bool waitsForStatusCode(const ActionNodeBase& action, const File& file);
