#include "io/StagedFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <set>

namespace io {

bool StagedFiles::stage(const QString& target, QByteArrayView bytes) {
  auto file = std::make_unique<AsideFile>(target, deliveryMode());
  if (!file->valid() || !file->write(bytes) || !file->sync() || !file->close()) return false;
  files_.push_back(std::move(file));
  return true;
}

AsideFile* StagedFiles::reserve(const QString& target) {
  auto file = std::make_unique<AsideFile>(target, deliveryMode());
  if (!file->valid()) return nullptr;
  files_.push_back(std::move(file));
  return files_.back().get();
}

std::vector<StagedMove> StagedFiles::moves() const {
  std::vector<StagedMove> moves;
  for (const auto& file : files_) moves.emplace_back(file->path(), file->target());
  return moves;
}

QStringList StagedFiles::commit() {
  QStringList failed;
  for (const auto& file : files_) {
    if (!file->commit(true)) failed << file->target();
  }
  return failed;
}

namespace {

// Whether `name` is a hidden file the safe writer made for `target`, or one
// a writer made beside such a file (a PDF writer writing a staged page
// whole): the program's own temporary names, peeled one mark at a time.
bool stagedFor(const QString& name, const QString& target) {
  if (isAsideNameOf(name, target)) return true;
  if (!isAsideName(name)) return false;
  const qsizetype mark = name.lastIndexOf(QLatin1String(".vandrel-"));
  return mark > 1 && stagedFor(name.mid(1, mark - 1), target);
}

}  // namespace

void removeStagedFiles(const QStringList& targets) {
  // Each folder is listed once, however many targets it has.
  std::map<QString, std::set<QString>> namesByFolder;
  for (const QString& target : targets) {
    const QFileInfo info(target);
    namesByFolder[info.path()].insert(info.fileName());
  }
  for (const auto& [path, names] : namesByFolder) {
    const QDir folder(path);
    for (const QString& name : folder.entryList({QStringLiteral(".*.vdtmp")}, QDir::Files | QDir::Hidden | QDir::System)) {
      const bool staged = std::any_of(names.begin(), names.end(), [&](const QString& target) { return stagedFor(name, target); });
      if (staged) QFile::remove(folder.filePath(name));
    }
  }
}

QStringList finishMoves(const std::vector<StagedMove>& moves) {
  QStringList failed;
  for (const auto& [from, to] : moves) {
    if (!QFileInfo::exists(from)) continue;
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) failed << to;
  }
  return failed;
}

QByteArray journalField(const QString& text) { return QUrl::toPercentEncoding(text); }
QString journalText(const QByteArray& field) { return QUrl::fromPercentEncoding(field); }

}  // namespace io
