#include "model/flow/LocalPathRule.h"

#include <QStringList>

QString localPathProblem(const QString& path) {
  if (!path.startsWith(QLatin1Char('/'))) return QStringLiteral("is not an absolute path");
  for (const QChar c : path) {
    if (c.unicode() < 32 || c.unicode() == 127) return QStringLiteral("holds control characters");
  }
  if (path.split(QLatin1Char('/')).contains(QStringLiteral(".."))) return QStringLiteral("leads out of its folder (\"..\")");
  return {};
}
