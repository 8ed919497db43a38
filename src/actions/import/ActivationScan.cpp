/*
 * Walks a folder tree depth first and collects matching files as a flat list of rows, linked by
 * the parent's row number. walk adds a folder's row before looking inside, then cuts it off again
 * if nothing was found. The stop flag is checked for each folder and each file, so a scan can end
 * early with the rows gathered so far.
 */
#include "actions/import/ActivationScan.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace actions {

namespace {

struct ActivationScanWalk {
  const std::atomic<bool>& stop;
  const std::function<void(const QString&)>& scanning;
  QRegularExpression pattern;
  bool recursive;
  std::vector<ActivationScanRow> rows;

  // The number of files listed in `path` and below; its row is dropped again when none.
  int walk(const QString& path, const QString& name, int parent) {
    if (stop) return 0;
    if (scanning) scanning(path);
    // Kept as a number, not a pointer or reference, because the vector may move its rows as it
    // grows.
    const int row = int(rows.size());
    rows.push_back({name, parent, {}});
    int found = 0;
    const QDir folder(path);
    if (recursive) {
      const QFileInfoList subs = folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                                                      QDir::Name | QDir::IgnoreCase);
      for (const QFileInfo& sub : subs) found += walk(sub.filePath(), sub.fileName(), row);
    }
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& file : files) {
      if (stop) break;
      if (file.fileName().startsWith(QLatin1String("._")) || !pattern.match(file.fileName()).hasMatch()) continue;
      // Sockets, pipes and devices are no files to process.
      if (!file.isFile()) continue;
      rows.push_back({file.fileName(), row, file.absoluteFilePath()});
      ++found;
    }
    // Subfolders without matches have already removed their rows, so this folder's row is the last
    // one: with row 5 and an empty subfolder at 6, the list shrinks to 6 rows and then to 5.
    if (found == 0) rows.resize(std::size_t(row));
    return found;
  }
};

QRegularExpression activationPattern(const QString& wildcard) {
  // "*.*" takes names without a full stop too, as every file.
  const QString pattern = wildcard.isEmpty() || wildcard == QLatin1String("*.*") ? QStringLiteral("*") : wildcard;
  return QRegularExpression(
      QRegularExpression::wildcardToRegularExpression(pattern),
      QRegularExpression::CaseInsensitiveOption);
}

}  // namespace

std::vector<ActivationScanRow> scanActivationFolder(const ActivationScanRequest& request, const std::atomic<bool>& stop,
                                                    const std::function<void(const QString&)>& scanning) {
  ActivationScanWalk walk{stop, scanning, activationPattern(request.pattern), request.recursive, {}};
  const QString top = QDir::cleanPath(QFileInfo(request.folder).absoluteFilePath());
  walk.walk(top, top, -1);
  // The move is needed because a member of a local object would otherwise be copied on return.
  return std::move(walk.rows);
}

}  // namespace actions
