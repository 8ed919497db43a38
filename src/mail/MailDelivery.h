// The files one fetched mail gives (attachments, text, metadata, the whole
// mail), written beside their names first and renamed into place together,
// so that a hot folder sees all of them or none. Files not committed are
// removed when the delivery goes.
#pragma once

#include "io/AsideFile.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class MailDelivery {
 public:
  // Writes `bytes` to a temporary file for `target`, flushed and closed;
  // false with errno set when it could not.
  bool stage(const QString& target, QByteArrayView bytes);
  // The staged files: (temporary file, name).
  std::vector<std::pair<QString, QString>> moves() const;
  // Renames every staged file onto its name; the names of those that failed.
  QStringList commit();

 private:
  std::vector<std::unique_ptr<io::AsideFile>> files_;
};
