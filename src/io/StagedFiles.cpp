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

namespace {

// The random part of the safe writer's hidden names: 8 hex digits.
constexpr qsizetype randomDigits = 8;

}  // namespace

bool StagedFiles::stage(const QString& target, QByteArrayView bytes) {
  auto file = std::make_unique<AsideFile>(target, deliveryMode());
  if (!file->valid() || !file->write(bytes) || !file->sync() || !file->close()) return false;
  files_.push_back(std::move(file));
  return true;
}

QString StagedFiles::reserve(const QString& target) {
  auto file = std::make_unique<AsideFile>(target, deliveryMode());
  if (!file->valid() || !file->close()) return {};
  files_.push_back(std::move(file));
  return files_.back()->path();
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

// The name a hidden file stands for: ".<name>.<random>.vdtmp" gives <name>,
// and so on down (a writer's own hidden file beside a staged one); the random
// part is the safe writer's 8 hex digits or a temporary file's 6 letters or
// digits. Empty for any other name.
QString stagedFor(QString name) {
  static const QString suffix = QStringLiteral(".vdtmp");
  bool peeled = false;
  while (name.startsWith(QLatin1Char('.')) && name.endsWith(suffix)) {
    const QString rest = name.chopped(suffix.size());
    const qsizetype dot = rest.lastIndexOf(QLatin1Char('.'));
    const QString random = rest.mid(dot + 1);
    const bool plain = std::all_of(random.begin(), random.end(), [](QChar c) { return c.isLetterOrNumber() && c.unicode() < 128; });
    if (dot < 2 || random.size() < 6 || random.size() > randomDigits || !plain) break;
    name = rest.mid(1, dot - 1);
    peeled = true;
  }
  return peeled ? name : QString();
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
      const QString target = stagedFor(name);
      if (!target.isEmpty() && names.count(target) != 0) QFile::remove(folder.filePath(name));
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
