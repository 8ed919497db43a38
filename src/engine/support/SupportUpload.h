// The upload of files for support to the maker's upload account, on a
// thread of its own: each file goes into a new folder named after the time
// the upload was set up ("%m%d_%H%M_%S" below the server folder of the
// settings), a dropped folder's tree recreated under it. A pass that fails
// (no connection, a file not sent) is repeated after a growing delay and
// sends only what is still missing; files queued while a pass runs are
// sent by it or the next one. stop() ends the thread (never killed).
//
// Nothing leaves with a password in it: every file is sent from a scrubbed
// copy, the settings (Vandrel.XML) without their password attributes, the
// profile (Vandrel.ini) without its password values, and in every file each
// form of every secret the settings and the profile hold is masked.
#pragma once

#include "app/crash/CrashReportScrubber.h"
#include "engine/support/SupportFtpAccount.h"
#include "platform/Event.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QTemporaryDir;

// The wait before the next pass: `firstMs` at the start and after every
// file sent; after each failed pass it grows by `stepMs` while below `growBelowMs`.
struct SupportRetryDelays {
  int firstMs = 2'000;
  int stepMs = 5'000;
  int growBelowMs = 60'000;
};

class SupportUpload {
 public:
  enum class EntryState { waiting, uploading, ok, error };
  struct Entry {
    QString path;
    QString subFolder;  // "/"-separated below the upload folder; empty: in it
    qint64 size = 0;
    EntryState state = EntryState::waiting;
    int percent = 0;  // while uploading
  };
  struct Reports {
    std::function<void(const QString&)> line;      // a status line, from any thread
    std::function<void()> changed;                 // the entries changed, from any thread
    std::function<void(const QString&)> protocol;  // the FTP protocol log (passwords masked)
  };
  using RetryDelays = SupportRetryDelays;

  // `programFolder`: where the settings and the profile whose secrets are
  // masked lie.
  SupportUpload(SupportFtpAccount account, QString remoteFolder, const QString& programFolder, Reports reports,
                RetryDelays delays = {});
  ~SupportUpload();
  SupportUpload(const SupportUpload&) = delete;
  SupportUpload& operator=(const SupportUpload&) = delete;

  // The upload folder: the server folder, then the time as "%m%d_%H%M_%S".
  static QString uploadFolder(const QString& serverFolder, const QDateTime& now);

  // A missing file reports "Could not find %s" and is not queued.
  void addFile(const QString& path, const QString& subFolder = {});
  // Every file below, each sub folder as "<subFolder>/<name>".
  void addFolder(const QString& path, const QString& subFolder);
  // A dropped folder goes in under its own name, a dropped file into the upload folder.
  void drop(const QStringList& paths);

  std::vector<Entry> entries() const;
  bool running() const;
  // Ends a running pass (its FTP operation aborted) and joins the thread.
  void stop();

 private:
  void startIfIdle();  // under lock_
  void run();
  // False when the pass failed; `failure` says why.
  bool pass(QString& failure);
  void sendEntry(std::size_t index, int& errors);
  // Each level is made once while the upload lives; a refusal (it is there already) is no failure.
  void ensureSubFolder(const QString& subFolder);
  // The scrubbed copy of the file to send; empty when it cannot be made.
  QString scrubbedCopy(const QString& path);
  void setState(std::size_t index, EntryState state, int percent = 0);
  void line(const QString& text);

  SupportFtpAccount account_;
  QString remoteFolder_;
  Reports reports_;
  RetryDelays delays_;
  CrashReportScrubber scrubber_;

  mutable std::mutex lock_;
  std::vector<Entry> entries_;   // under lock_
  bool running_ = false;         // under lock_: the thread works on the queue
  ftp::FtpClient* client_ = nullptr;  // under lock_: the running pass's connection
  QStringList createdFolders_;   // the thread's: remote folders made while open
  std::unique_ptr<QTemporaryDir> scratch_;  // the thread's
  int retryDelay_ = 0;  // the thread's
  std::atomic<bool> abort_ = false;
  platform::Event wake_{true, false};
  std::thread thread_;
};
