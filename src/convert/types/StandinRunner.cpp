/*
 * Runs a program through render::runGhostscript and returns its exit code together with the output
 * read back from the log.
 */
#include "convert/types/StandinRunner.h"

#include "convert/types/GhostscriptRun.h"

#include <QFile>

platform::standin::ProgramRunner standinRunner(ConvertJob& job, const QString& logPath) {
  return [&job, logPath](const QString& program, const QStringList& arguments) {
    const int exitCode = render::runGhostscript(job, CRedirect::Command{program, arguments, {}}, logPath);
    platform::standin::ProgramResult result;
    result.exitCode = exitCode;
    QFile log(logPath);
    // A log that cannot be opened leaves the output empty; the exit code is still returned.
    if (log.open(QIODevice::ReadOnly)) {
      // Without a line break indexOf gives -1, so mid(0) keeps the whole text.
      const QString text = QString::fromUtf8(log.readAll());
      // The first line is the command.
      result.output = text.mid(text.indexOf(QLatin1Char('\n')) + 1);
    }
    return result;
  };
}
