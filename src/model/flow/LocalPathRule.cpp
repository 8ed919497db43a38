/*
 * Judges paths in two stages: by their text alone, then by where they lead on disk.
 * pathInsideProblem first applies localPathProblem, then needs one folder that holds the path both
 * as written and with links resolved.
 */
#include "model/flow/LocalPathRule.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool below(const QString& path, const QString& folder) {
  // The added separator keeps "/data/input/x" from counting as below "/data/in".
  return path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

// The path with its existing part resolved (links followed); empty when a
// link of it leads nowhere.
QString resolvedPath(const QString& path) {
  QString existing = QDir::cleanPath(path);
  QString rest;
  // A link that leads nowhere does not count as existing, so the link test stops the climb there
  // and the canonical path comes out empty. With only "/data/in" present, "/data/in/new/a.pdf"
  // leaves "/new/a.pdf" in rest.
  while (!QFileInfo::exists(existing) && !QFileInfo(existing).isSymLink()) {
    const qsizetype cut = existing.lastIndexOf(QLatin1Char('/'));
    if (cut <= 0) return existing.isEmpty() ? QString() : QDir::cleanPath(existing + rest);
    rest.prepend(existing.mid(cut));
    existing = existing.left(cut);
  }
  const QString canonical = QFileInfo(existing).canonicalFilePath();
  return canonical.isEmpty() ? QString() : QDir::cleanPath(canonical + rest);
}

}  // namespace

QString localPathProblem(const QString& path) {
  if (!path.startsWith(QLatin1Char('/'))) return QStringLiteral("is not an absolute path");
  for (const QChar c : path) {
    if (c.unicode() < 32 || c.unicode() == 127) return QStringLiteral("holds control characters");
  }
  // Only a whole part ".." is refused; "a..b" passes.
  if (path.split(QLatin1Char('/')).contains(QStringLiteral(".."))) return QStringLiteral("leads out of its folder (\"..\")");
  return {};
}

QString pathInsideProblem(const QString& path, const QStringList& folders) {
  if (const QString problem = localPathProblem(path); !problem.isEmpty()) return problem;
  const QString clean = QDir::cleanPath(path);
  const QString resolved = resolvedPath(clean);
  bool named = false;
  for (const QString& folder : folders) {
    if (folder.isEmpty() || !localPathProblem(folder).isEmpty() || !below(clean, QDir::cleanPath(folder))) continue;
    // Remembered to tell a path led away by a link from one that lies in none of the folders.
    named = true;
    const QString resolvedFolder = resolvedPath(folder);
    if (!resolved.isEmpty() && !resolvedFolder.isEmpty() && below(resolved, resolvedFolder)) return {};
  }
  return named ? QStringLiteral("reaches another place through a link") : QStringLiteral("is outside the program's folders");
}
