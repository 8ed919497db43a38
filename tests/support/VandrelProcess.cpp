#include "support/VandrelProcess.h"

#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QThread>

namespace testsupport {

VandrelProcess::VandrelProcess(const QString& programFolder, const QStringList& arguments,
                               QProcess::ProcessChannelMode channels)
    : folder_(programFolder) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("VANDREL_HOME"), programFolder);
  process_.setProcessEnvironment(environment);
  process_.setProcessChannelMode(channels);
  process_.start(programPath(), arguments);
  process_.waitForStarted(10'000);
}

VandrelProcess::~VandrelProcess() {
  if (process_.state() != QProcess::NotRunning) {
    process_.kill();
    process_.waitForFinished(10'000);
  }
}

QString VandrelProcess::programPath() { return binaryDir() + QStringLiteral("/src/vandrel"); }

bool VandrelProcess::waitForTrace(const QString& text, int timeoutMs) const {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < timeoutMs) {
    if (QString::fromUtf8(readFile(folder_ + QStringLiteral("/debugLog.txt"))).contains(text)) return true;
    QThread::msleep(50);
  }
  return false;
}

void VandrelProcess::terminate() { process_.terminate(); }

int VandrelProcess::waitForExit(int timeoutMs) {
  if (!process_.waitForFinished(timeoutMs)) return -1;
  return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

}  // namespace testsupport
