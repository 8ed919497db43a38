// finished.log and failed.log, and the two rings of their last lines that
// the monitor list shows.
//
// A line: "%4d %02d/%02d %02d:%02d:%02d" (local time), then TAB and the
// project code, name, folder, action text and status text. In a failed line
// the action text is itself two fields (the active mark or the fail path,
// then the message), so a failed line has seven fields, the last one empty.
// The files hold the lines in UTF-8 with CR LF; lines of older files in
// Windows-1252 are read too.
//
// The rings and the folder are guarded by the object's finished-log lock,
// which is held only while a line is parsed into its slot; the changed flags
// are atomics set without it. The two files stay open between lines (one
// look-up of the name per line instead of an open and a close) and are
// opened again when their name no longer leads to them (moved aside,
// deleted, cleared); the file lock guards them and is held for the append.
#pragma once

#include "app/TraceBatch.h"
#include "platform/NamedAppendFile.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

// One line of a log in a ring: a monitor-list item.
class logLineType {
 public:
  static constexpr int itemType = 7;
  static constexpr int fieldCount = 7;

  // Splits the line at its tabs. False (and the slot is left empty) when
  // fewer than six fields are found; a missing seventh field is empty.
  bool parseLine(const QString& line);
  bool isUsed() const { return used_; }
  QStringView field(int index) const;
  const QString& line() const { return buffer_; }
  // Replaces the fifth field (the mark of a failed line).
  void replaceField(int index, const QString& text);

  int type = itemType;
  bool rowCurrent = true;
  bool active = false;          // failed list: the file is still in its hot folder
  void* groupRow = nullptr;     // set and cleared by the monitor list

 private:
  QString buffer_;
  std::array<std::pair<qsizetype, qsizetype>, fieldCount> fields_{};  // offset, length
  bool used_ = false;
};

// The mark words of a failed line whose file is still in its hot folder,
// and of one whose file has gone. The loader reads a line back as active
// when its fifth field is the active mark.
inline constexpr char activeMark[] = "Yes";
inline constexpr char clearedMark[] = "No";

class FileLogRing {
 public:
  explicit FileLogRing(std::size_t capacity = 500) : slots_(capacity == 0 ? 1 : capacity) {}

  // Under the finished-log lock.
  void reset(std::size_t capacity);
  // Moves the write position (the loader: the position continues where
  // writing every line of the file would have left it).
  void setWritePosition(std::size_t position) { next_ = position % slots_.size(); }
  void add(const QString& line, bool active);
  std::size_t capacity() const { return slots_.size(); }
  std::size_t writePosition() const { return next_; }
  logLineType& slot(std::size_t index) { return slots_[index]; }
  // The used slots, oldest first.
  std::vector<const logLineType*> inOrder() const;

  std::atomic<bool> changed{false};

 private:
  std::vector<logLineType> slots_;
  std::size_t next_ = 0;
};

// Inside a thread's trace batch (a burst of moves) the lines wait and are
// appended together when the batch ends, a long step begins or many wait
// (app/TraceBatch.h); elsewhere each line is appended at once.
class FileLogs : private HeldLog {
 public:
  FileLogs() = default;
  // Appends the lines still waiting.
  ~FileLogs();
  FileLogs(const FileLogs&) = delete;
  FileLogs& operator=(const FileLogs&) = delete;

  enum Kind { finished = 0, failed = 1 };

  // The folder of the two logs and the ring size (setting "filelogentries",
  // read when the configuration is loaded). Empties the rings.
  void configure(const QString& folder, std::size_t ringSize);
  // Fills the rings from the ends of the two log files (at load).
  void loadFromFiles();
  QString path(Kind kind) const;
  FileLogRing& ring(Kind kind) { return kind == finished ? finished_ : failed_; }

  // Puts the line into its ring (under the finished-log lock) and appends it
  // to its file. `active` marks a failed line whose file stays in its folder.
  void addLine(Kind kind, const QString& line, bool active);
  // True when the failed ring holds an active line for this name and folder.
  bool hasActiveFailure(const QString& name, const QString& folder);
  // Clears the active mark of failed lines whose file has gone from its folder.
  void refreshFailedMarks();
  // The fields of the ring's lines, oldest first, copied under the lock
  // (the monitor list shows them).
  std::vector<QStringList> copyLines(Kind kind) const;
  // Deletes the log's file and empties its ring (the monitor list's clear).
  void clear(Kind kind);

  // "%4d %02d/%02d %02d:%02d:%02d" and the fields joined by tabs.
  static QString formatLine(const QDateTime& localTime, const QStringList& fields);

 private:
  // The lines of one log not appended yet, oldest first.
  struct Waiting {
    QByteArray bytes;
    int lines = 0;
  };

  void appendToFile(Kind kind, const QString& line);
  void writeHeld() override;
  // Appends the kind's waiting lines; the caller holds fileMutex_.
  void appendWaiting(Kind kind, const QString& logPath);

  mutable std::recursive_mutex mutex_;  // the finished-log lock
  std::mutex fileMutex_;                // the file lock: guards files_ and waiting_
  platform::NamedAppendFile files_[2];  // by Kind
  Waiting waiting_[2];                  // by Kind
  QString folder_;
  FileLogRing finished_;
  FileLogRing failed_;
};
