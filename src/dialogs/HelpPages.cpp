/*
 * Picks the help file to open: the topic's page when it exists as a file, else index.html, which
 * is returned without a check that it is there.
 */
#include "dialogs/HelpPages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace dialogs {

QString helpPagePath(const QString& folder, int helpId) {
  const QDir pages(folder);
  if (helpId != 0) {
    const QString topic = pages.filePath(QString::number(helpTopicBase + helpId) + QStringLiteral(".html"));
    if (QFileInfo(topic).isFile()) return topic;
  }
  return pages.filePath(QStringLiteral("index.html"));
}

QString programHelpFolder() { return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("help")); }

}  // namespace dialogs
