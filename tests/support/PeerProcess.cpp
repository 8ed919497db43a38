
/*
 * Starts a Python peer script, waits in the constructor until it announces its port, and stops it
 * in the destructor, so an object that exists has had its peer's READY line.
 */
#include "support/TestSupport.h"
#include "support/PeerProcess.h"

#include <csignal>
#include <stdexcept>

namespace testsupport {

PeerProcess::PeerProcess(const QString& script, const QStringList& arguments, int readyTimeoutMs) {
  // The interpreter must be Debian's: the peers use Debian's python3 packages.
  const QString python = qEnvironmentVariable("VANDREL_PYTHON", QStringLiteral("/usr/bin/python3"));
  process_ = std::make_unique<ChildProcess>(
      python, QStringList{QStringLiteral("-u"), QStringLiteral("-B"), sourceDir() + QStringLiteral("/tests/peers/") + script} +
                  arguments);
  // Lines before the READY one are taken and dropped, and each wait is given the full timeout
  // anew.
  while (const std::optional<QByteArray> line = process_->takeLine(readyTimeoutMs)) {
    if (line->startsWith("READY ")) {
      port_ = line->mid(6).trimmed().toInt();
      return;
    }
  }
  const QString why = QString::fromUtf8(process_->errors());
  throw std::runtime_error("peer " + script.toStdString() + " did not get ready: " + why.toStdString());
}

PeerProcess::~PeerProcess() {
  process_->signal(SIGTERM);
  // A peer still running 2 seconds after SIGTERM is killed.
  if (process_->waitForExit(2000) == -1 && process_->running()) process_->kill();
}

QString PeerProcess::output() { return QString::fromUtf8(process_->untakenOutput()); }
QString PeerProcess::errors() { return QString::fromUtf8(process_->errors()); }

}  // namespace testsupport
