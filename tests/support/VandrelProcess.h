// Runs the real vandrel program on a program folder of the test's own.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace testsupport {

class VandrelProcess {
 public:
  // The program's standard output and error go to the test's own unless
  // `channels` keeps them apart for the test to read.
  VandrelProcess(const QString& programFolder, const QStringList& arguments,
                 QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels);
  ~VandrelProcess();
  VandrelProcess(const VandrelProcess&) = delete;
  VandrelProcess& operator=(const VandrelProcess&) = delete;

  static QString programPath();

  // Waits until the trace holds `text` (or the time runs out).
  bool waitForTrace(const QString& text, int timeoutMs = 10'000) const;
  void terminate();  // SIGTERM
  // Exit code, or -1 when it did not end in time or crashed.
  int waitForExit(int timeoutMs = 30'000);
  QProcess& process() { return process_; }

 private:
  QString folder_;
  QProcess process_;
};

}  // namespace testsupport
