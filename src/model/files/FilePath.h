// A path that a file in work keeps (its temporary copy, its fail file): the
// folder and the name apart, each a shared text. Up to 100,000 files are in
// work, and their paths differ only in the name: the folder part is one
// buffer for the files of a folder (the list shares equal folders, see
// ActiveFiles::append), and a name equal to the file's own name shares that
// one. The whole path is put together when it is read.
//
// Assigning a whole path cuts it after its last separator; the parts given
// back always join to exactly the text assigned. It reads like the QString
// it was (isEmpty, compare, ==, a QString by conversion).
#pragma once

#include "model/files/FileText.h"

#include <QString>

class FilePath {
 public:
  FilePath() = default;
  FilePath& operator=(const QString& path);

  // The whole path.
  QString path() const { return folder_.isEmpty() ? QString(name_) : folder_ + name_; }
  operator QString() const { return path(); }  // NOLINT: reads as the path it was
  // A trace line prints the two parts without joining them (platform/Format.h).
  static constexpr bool formatsAsFolderAndName = true;

  // Up to and with the last separator; empty when the path has none.
  const QString& folder() const { return folder_; }
  // After the last separator.
  const QString& name() const { return name_; }

  bool isEmpty() const { return folder_.isEmpty() && name_.isEmpty(); }
  qsizetype size() const { return folder_.size() + name_.size(); }
  void clear();
  bool startsWith(const QString& text) const { return path().startsWith(text); }
  int compare(const QString& other, Qt::CaseSensitivity cs = Qt::CaseSensitive) const {
    return path().compare(other, cs);
  }

  // Takes the buffer of `recentFolder` when the folder part equals it (else
  // makes this folder the recent one), and the buffer of `ownName` when the
  // name part equals it.
  void shareParts(QString& recentFolder, const QString& ownName);

  friend bool operator==(const FilePath& a, const FilePath& b) { return a.size() == b.size() && a.path() == b.path(); }
  friend bool operator==(const FilePath& a, const QString& b) {
    const QStringView whole(b);
    return a.size() == b.size() && whole.left(a.folder_.size()) == a.folder_ &&
           whole.mid(a.folder_.size()) == a.name_;
  }

 private:
  FileText folder_;
  FileText name_;
};
