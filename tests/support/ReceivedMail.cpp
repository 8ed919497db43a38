/*
 * Runs a Python helper on a stored mail, hands its JSON answer to tests as an object, and flattens
 * that object into plain text for searching. mailsIn() supplies bare file names, which need the
 * folder put before them.
 */
#include "support/ReceivedMail.h"

#include "support/ChildProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

namespace testsupport {

QJsonObject readMail(const QString& path) {
  const ProgramRun run = runProgram(QStringLiteral("/usr/bin/python3"),
                                    {sourceDir() + QStringLiteral("/tests/peers/read_mail.py"), path});
  // Exit 1 reports defects, which the answer lists; anything else read nothing.
  if (run.exitCode != 0 && run.exitCode != 1) return {};
  // Output that is not a JSON object also ends as an empty object, so callers test isEmpty() for
  // either failure.
  return QJsonDocument::fromJson(run.output).object();
}

QString readableMailText(const QString& path) {
  const QJsonObject mail = readMail(path);
  if (mail.isEmpty()) return {};
  QString text;
  for (const char* header : {"subject", "from", "to"}) text += mail[QLatin1String(header)].toString() + u'\n';
  for (const QJsonValue part : mail[QStringLiteral("parts")].toArray()) {
    text += part.toObject()[QStringLiteral("text")].toString();
  }
  return text;
}

QStringList mailsIn(const QString& folder) {
  return QDir(folder).entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name);
}

}  // namespace testsupport
