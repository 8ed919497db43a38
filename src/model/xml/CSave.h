// The text builder and data-file reader every self-written file goes through.
//
// Writing: reset(), then add()/addLine()/addAttribute(), then save() (or
// toUTF8() alone when the caller writes the bytes itself). save() writes UTF-8,
// optionally preceded by the "%06i" CR LF entry-count line, through a temporary
// file renamed over the target (owner-only permissions), so a crash never
// leaves a half-written file.
//
// Reading: load(), then readLine() until it returns false; each line is split
// at tabs into at most 99 fields. A file whose first line is not a bare entry
// count is an older data file and is read as 8-bit (Latin-1) text.
//
// Locking: one CSave object is not thread-safe. Users of a shared writer (the
// model's data-file writer, ModelServices::dataFileWriter) hold mutex() for a
// whole build-and-save or load-and-read cycle. Lock order: the active-files
// lock before the CSave lock, never the other way round.
#pragma once

#include "platform/Format.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <array>
#include <mutex>

class CSave {
 public:
  // Backup handling of save(): see saveFile().
  enum BackupMode { noBackup = 0, alwaysBackup = 1, backupUnlessSameSize = 2 };

  static constexpr qsizetype initialCapacity = 1'000'000;
  static constexpr qsizetype maxLineCharacters = 10'000;
  static constexpr int maxFields = 99;

  CSave();
  CSave(const CSave&) = delete;
  CSave& operator=(const CSave&) = delete;

  std::recursive_mutex& mutex() { return mutex_; }

  // --- writing ---
  // Empties the text; `noCountLine` true makes save() write the text alone.
  void reset(qsizetype minimumCapacity = 0, bool noCountLine = false);

  template <class... Args>
  void add(const char* format, const Args&... args) {
    text_ += platform::formatText(format, args...);
  }
  // Appends text as it stands (no format).
  void append(QStringView text) { text_ += text; }
  // Counts one entry and ends it with LF.
  void addLine() {
    ++entryCount_;
    text_ += QLatin1Char('\n');
  }
  template <class... Args>
  void addLine(const char* format, const Args&... args) {
    ++entryCount_;
    text_ += platform::formatText(format, args...);
    text_ += QLatin1Char('\n');
  }
  // ` name="escaped value" `
  void addAttribute(QStringView name, QStringView value);
  // ` name="1" ` when set, nothing otherwise.
  void addBoolAttribute(QStringView name, bool flag);

  const QString& text() const { return text_; }
  int entryCount() const { return entryCount_; }

  // Converts the text (up to its first NUL) to UTF-8 and renews the digest.
  void toUTF8();
  const QByteArray& bytes() const { return bytes_; }
  // md5 of bytes() as 32 upper-case hexadecimal digits.
  const QString& digest() const { return digest_; }

  // Writes the file the formatted name gives. Mode 0 leaves any ".OLD" alone;
  // mode 1 first turns the current file into "<name>.OLD"; mode 2 does the
  // same unless "<name>.OLD" is exactly the size the new file will have.
  template <class... Args>
  bool save(int mode, const char* format, const Args&... args) {
    return saveFile(mode, platform::formatText(format, args...));
  }
  bool saveFile(int mode, const QString& path);

  // --- reading ---
  template <class... Args>
  bool load(const char* format, const Args&... args) {
    return loadFile(platform::formatText(format, args...));
  }
  bool loadFile(const QString& path);
  // Makes the next non-empty line current; false at the end of the file.
  bool readLine();

  // True when the loaded file began with an entry-count line (UTF-8 file).
  bool utf8() const { return utf8_; }
  int fieldCount() const { return fieldCount_; }
  // The field numbered `index` from 0; empty past the last field.
  QStringView field(int index) const;
  qint64 fieldInt(int index) const;
  quint64 fieldUInt64(int index) const;
  // The current line as stored in the file, without its line end.
  QByteArrayView rawLine() const { return rawLine_; }
  // The current line as text.
  QStringView line() const { return line_; }

 private:
  bool backUp(int mode, const QString& path);
  void splitFields();
  void reportEntryCount();

  std::recursive_mutex mutex_;

  QString text_;
  int entryCount_ = 0;
  bool noCountLine_ = false;
  QByteArray bytes_;
  QString digest_;

  QString loadedPath_;
  qsizetype readPos_ = 0;
  bool utf8_ = false;
  int linesRead_ = 0;
  bool countReported_ = false;
  QString line_;
  QByteArrayView rawLine_;
  std::array<QStringView, maxFields> fields_{};
  int fieldCount_ = 0;
};
