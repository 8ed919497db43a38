/*
 * Stages the files of one mail, lists them and renames them, each in the order they were added.
 */
#include "mail/MailDelivery.h"

#include <cerrno>

bool MailDelivery::stage(const QString& target, QByteArrayView bytes) {
  auto file = std::make_unique<io::AsideFile>(target, io::deliveryMode());
  // Any failed step leaves before the push_back, so files_ holds only files written whole.
  if (!file->valid() || !file->write(bytes) || !file->sync() || !file->close()) return false;
  files_.push_back(std::move(file));
  return true;
}

std::vector<std::pair<QString, QString>> MailDelivery::moves() const {
  std::vector<std::pair<QString, QString>> moves;
  for (const auto& file : files_) moves.emplace_back(file->path(), file->target());
  return moves;
}

QStringList MailDelivery::commit() {
  QStringList failed;
  for (const auto& file : files_) {
    // A failed rename does not stop the others.
    if (!file->commit(true)) failed << file->target();
  }
  return failed;
}
