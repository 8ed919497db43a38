/*
 * Locates the help pages on disk and leads from an error text to its description, errorNumberOf
 * giving the number, or -1, that errorHelpAddress turns into a page anchor.
 */
#include "dialogs/presenters/HelpPages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace dialogs {

QString helpPagePath(const QString& folder, int helpId) {
  const QDir pages(folder);
  if (helpId != 0) {
    const QString topic = pages.filePath(QString::number(helpTopicBase + helpId) + QStringLiteral(".html"));
    if (QFileInfo(topic).isFile()) return topic;
  }
  // Returned without a check that the file exists.
  return pages.filePath(QStringLiteral("index.html"));
}

QString programHelpFolder() {
  const QDir program(QCoreApplication::applicationDirPath());
  const QString beside = program.filePath(QStringLiteral("help"));
  const QString installed = program.filePath(QStringLiteral("../share/vandrel/help"));
  // The installed folder wins only when it exists and the one beside does not; with neither, the
  // path beside is returned.
  return !QFileInfo(beside).isDir() && QFileInfo(installed).isDir() ? QDir::cleanPath(installed) : beside;
}

int errorNumberOf(const QString& errorText) {
  static const QRegularExpression pattern(QStringLiteral("^Error (\\d+):"));
  const QRegularExpressionMatch match = pattern.match(errorText);
  bool ok = false;
  const int number = match.hasMatch() ? match.captured(1).toInt(&ok) : -1;
  // Digits too large for int fail toInt and also give -1.
  return ok ? number : -1;
}

QString errorHelpAddress(const QString& folder, int errorNumber) {
  QUrl page = QUrl::fromLocalFile(QDir(folder).filePath(QStringLiteral("errors.html")));
  if (errorNumber >= 0) page.setFragment(QString::number(errorNumber));
  return page.toString();
}

}  // namespace dialogs
