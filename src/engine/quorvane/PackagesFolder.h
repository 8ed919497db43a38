// The packages folder of the program folder: a copy of every message posted
// to Quorvane and every reply worth keeping, named by the local time stamp and
// a name, extension ".XML". The clean-up keeps the newest files.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

class PackagesFolder {
 public:
  explicit PackagesFolder(QString folder) : folder_(std::move(folder)) {}

  // "YYYY-MM-DD_hh-mm-ss-mmm" of the local time.
  static QString stamp(const QDateTime& localTime = QDateTime::currentDateTime());

  // Writes "<stamp><name>.XML" (no stamp when `stamped` is false). Names from
  // replies are reduced to plain file names. False when it could not be written.
  bool savePackageFile(const QString& name, const QByteArray& bytes, bool stamped) const;
  bool savePackageText(const QString& name, const QString& text, bool stamped) const {
    return savePackageFile(name, text.toUtf8(), stamped);
  }

  // Deletes all but the `keep` newest files (names begin with their stamp, so
  // the greatest names are the newest). Returns the number deleted.
  int cleanupFiles(int keep) const;

  const QString& folder() const { return folder_; }

 private:
  QString folder_;
};
