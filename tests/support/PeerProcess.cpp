#include "support/PeerProcess.h"

#include "support/TestSupport.h"

#include <QDeadlineTimer>

#include <stdexcept>

namespace testsupport {

PeerProcess::PeerProcess(const QString& script, const QStringList& arguments, int readyTimeoutMs) {
  // The interpreter must be Debian's: the peers use Debian's python3 packages.
  const QString python = qEnvironmentVariable("VANDREL_PYTHON", QStringLiteral("/usr/bin/python3"));
  process_.setProgram(python);
  process_.setArguments(QStringList{QStringLiteral("-u"), QStringLiteral("-B"), sourceDir() + QStringLiteral("/tests/peers/") + script} + arguments);
  process_.start();
  if (!process_.waitForStarted(readyTimeoutMs)) {
    throw std::runtime_error("cannot start " + python.toStdString() + " " + script.toStdString());
  }
  const QDeadlineTimer deadline(readyTimeoutMs);
  while (!deadline.hasExpired()) {
    if (process_.canReadLine()) {
      const QString line = QString::fromUtf8(process_.readLine()).trimmed();
      if (line.startsWith(QStringLiteral("READY "))) {
        port_ = line.mid(6).toInt();
        return;
      }
      continue;
    }
    if (process_.state() != QProcess::Running) break;
    process_.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
  }
  const QString why = QString::fromUtf8(process_.readAllStandardError());
  process_.kill();
  process_.waitForFinished(2000);
  throw std::runtime_error("peer " + script.toStdString() + " did not get ready: " + why.toStdString());
}

PeerProcess::~PeerProcess() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.terminate();
  if (!process_.waitForFinished(2000)) {
    process_.kill();
    process_.waitForFinished(2000);
  }
}

QString PeerProcess::output() { return QString::fromUtf8(process_.readAllStandardOutput()); }
QString PeerProcess::errors() { return QString::fromUtf8(process_.readAllStandardError()); }

}  // namespace testsupport
