// What other threads read of a file in work, published by the file: its
// state, wait, current action, timer and message, the texts its monitor row
// shows, and its progress. Whoever changes one of these publishes a new
// record (File::publishStatus), under the active-files lock while the file
// is on the list; a record never changes once published, so a reader needs
// no lock to read it.
//
// The window knows a file by its id and holds its PublishedFile: a row may
// outlive the file (the removal of its row travels by id, posted), and reads
// the last record until the removal arrives.
#pragma once

#include "model/files/FilePath.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <thread>

class ActionNodeBase;
class FolderNode;
class templateType;

// A file's identity in the process: never 0, never given twice.
using FileId = std::uint64_t;

// A local date and time in the Windows SYSTEMTIME layout; files.xml stores
// its 16 bytes (eight little-endian 16-bit fields) in Base64.
struct SystemTime {
  std::uint16_t year = 0, month = 0, dayOfWeek = 0, day = 0;
  std::uint16_t hour = 0, minute = 0, second = 0, milliseconds = 0;

  static SystemTime nowLocal();
  QByteArray toBytes() const;
  // Nothing read (all zero) when `bytes` holds fewer than 16 bytes.
  static SystemTime fromBytes(const QByteArray& bytes);
  friend bool operator==(const SystemTime&, const SystemTime&) = default;
};

struct FileStatus {
  static constexpr std::uint64_t noActivation = std::numeric_limits<std::uint64_t>::max();

  FileId id = 0;
  // The state narrow and beside the two flags and the wait type, in one
  // word: the window holds a record for every file shown (16 bytes less a
  // record as the allocator rounds it).
  std::int16_t state = 0;
  bool hasPostData = false;
  bool movedToFail = false;  // a failed file's copy is in its fail folder (`failFile`)
  int waitType = 0;
  // The template (null: a failed file) and its action at the file's action
  // index (null: none): nodes of the flow model, which outlive the files.
  const templateType* fileTemplate = nullptr;
  const ActionNodeBase* action = nullptr;
  std::uint64_t activationTick = noActivation;
  std::uint64_t size = 0;
  QString message;
  QString name;
  QString folder;
  QString projectCode;
  QString projectName;
  FilePath tempName;
  FilePath failFile;
  const FolderNode* hotFolder = nullptr;
  // Where an upload goes when it is not its action's destination (a prefix
  // entry's folder, the alternative destination; for a sub folder node a
  // distribution made, the folder it was made below); null otherwise.
  const FolderNode* uploadTarget = nullptr;
  SystemTime created;
};

class PublishedFile {
 public:
  explicit PublishedFile(FileId id) : id_(id), status_(firstStatus(id)) {}
  PublishedFile(const PublishedFile&) = delete;
  PublishedFile& operator=(const PublishedFile&) = delete;

  FileId id() const { return id_; }
  // The last record published; never null.
  std::shared_ptr<const FileStatus> status() const {
    const Hold hold(statusLock_);
    return status_;
  }
  void publish(std::shared_ptr<const FileStatus> status) {
    {
      const Hold hold(statusLock_);
      status_.swap(status);
    }
    // The record replaced goes with `status`, after the lock is let go.
  }

  // Written by the worker that moves the file after every block, read by the views.
  std::atomic<std::uint64_t> bytesDone{0};

 private:
  static std::shared_ptr<const FileStatus> firstStatus(FileId id) {
    auto status = std::make_shared<FileStatus>();
    status->id = id;
    return status;
  }

  // A lock of one byte (a mutex costs 40 in every file shown), held for a
  // pointer copy only, so a waiter spins: the library's atomic<shared_ptr>
  // of GCC 12 locks by a bit of its own that ThreadSanitizer cannot see, so
  // every reader would be reported; this flag's acquire and release it sees.
  class Hold {
   public:
    explicit Hold(std::atomic_flag& lock) : lock_(lock) {
      while (lock_.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
    }
    ~Hold() { lock_.clear(std::memory_order_release); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    std::atomic_flag& lock_;
  };

  const FileId id_;
  mutable std::atomic_flag statusLock_;
  std::shared_ptr<const FileStatus> status_;
};

// Whole seconds from `nowTick` to `activationTick`; 0 when there is none or
// it is due by then.
std::uint32_t secondsToActivation(std::uint64_t activationTick, std::uint64_t nowTick);
