// Runs the real vandrel program on a program folder of the test's own.
#pragma once

#include "support/ChildProcess.h"

#include <QString>
#include <QStringList>

namespace testsupport {

// How the service tests start the program: headless, beside other instances.
inline const QStringList serviceArguments{QStringLiteral("-service"), QStringLiteral("-multivandrel")};

class VandrelProcess {
 public:
  enum class Output { forwarded, captured };
  // The program's standard output and error go to the test's own unless
  // `output` keeps them for the test to read (output(), errors()).
  // `environment` is set on top of the test's own.
  VandrelProcess(const QString& programFolder, const QStringList& arguments, Output output = Output::forwarded,
                 const std::vector<std::pair<QString, QString>>& environment = {});

  static QString programPath();

  // Waits until the trace holds `text` (or the time runs out).
  bool waitForTrace(const QString& text, int timeoutMs = 10'000) const;
  void terminate();  // SIGTERM
  void kill();       // SIGKILL: a hard stop
  // Exit code, or -1 when it did not end in time or crashed.
  int waitForExit(int timeoutMs = 30'000);
  // The program's process id, e.g. to read its /proc entries.
  pid_t pid() const { return process_.pid(); }
  // Captured standard output and error so far (Output::captured).
  QByteArray output() const { return process_.output(); }
  QByteArray errors() const { return process_.errors(); }

 private:
  QString folder_;
  ChildProcess process_;
};

}  // namespace testsupport
