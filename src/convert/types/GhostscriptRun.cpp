/*
 * Supplies the pieces of a Ghostscript command line, runs the program as a child process and
 * condenses its log into a short message. Callers join the argument pieces into a command, pass it
 * to runGhostscript, and can then give the same log path to ghostscriptMessage. A missing program
 * and a failed start both end in cannotStart.
 */
#include "convert/types/GhostscriptRun.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "convert/ConvertJob.h"
#include "convert/ExternalProgram.h"
#include "platform/Paths.h"
#include "platform/ghostscript/GSModule.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>

namespace render {
namespace {

[[noreturn]] void cannotStart(int error) {
  QString text;
  // Fills `text`, which is then passed as an argument and not as the format, so a percent sign in
  // it does no harm.
  logSystemError(&text, true, error, "Could not initialize external gs exe");
  throwFail("%s", text);
}

bool isBanner(const QString& line) {
  for (const char* start : {"GPL Ghostscript", "Copyright (C)", "This software is supplied", "see the file COPYING",
                            "Processing pages", "Page ", "Loading ", "Querying operating system"}) {
    if (line.startsWith(QLatin1String(start))) return true;
  }
  return false;
}

}  // namespace

QString consoleProgram() {
  const QString& path = platform::ghostscript::consoleProgram();
  // Nothing was started that could report an error, so ENOENT stands in for it.
  if (path.isEmpty()) cannotStart(ENOENT);
  return path;
}

QString libraryHelper() {
  return platform::joinPath(QCoreApplication::applicationDirPath(), QStringLiteral("vandrel-gsrender"));
}

QStringList consoleStart(const char* device) {
  return {QStringLiteral("-dSAFER"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
          QStringLiteral("-sDEVICE=") + QLatin1String(device)};
}

QStringList firstPageOnly(const QStringList& additional) {
  // "-dLastPage=3" or "-sPageList=1,3" matches and leaves the pages to the caller; "-r300" does
  // not, so both switches are added.
  static const QRegularExpression choosesPages(QStringLiteral("^-[ds](FirstPage|LastPage|PageList)="));
  for (const QString& argument : additional) {
    if (choosesPages.match(argument).hasMatch()) return {};
  }
  return {QStringLiteral("-dFirstPage=1"), QStringLiteral("-dLastPage=1")};
}

QString outputFileArgument(const QString& path) {
  // Works on a copy, as replace changes the string in place: "a%d.tif" becomes
  // "-sOutputFile=a%%d.tif".
  return QStringLiteral("-sOutputFile=") + QString(path).replace(QLatin1Char('%'), QLatin1String("%%"));
}

void startGhostscript(CRedirect& program, const CRedirect::Command& command, const QString& logPath) {
  if (!program.StartChildProcess(command, logPath)) cannotStart(program.startError());
}

int runGhostscript(ConvertJob& job, const CRedirect::Command& command, const QString& logPath, const char* stopText) {
  CRedirect program;
  startGhostscript(program, command, logPath);
  waitForProgram(program, job, stopText);
  // A non-zero exit code is returned, not thrown, so the caller has to check it.
  return program.exitCode();
}

QString ghostscriptMessage(const QString& logPath) {
  QFile log(logPath);
  if (!log.open(QIODevice::ReadOnly)) return {};
  const QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'));
  QStringList message;
  // The first line is the command.
  for (qsizetype i = 1; i < lines.size(); ++i) {
    // Trimming also removes a carriage return left by the split, which the exact comparison with
    // "Operand stack:" below relies on.
    const QString line = lines.at(i).trimmed();
    if (!line.isEmpty() && !isBanner(line)) message << line;
  }
  // From Ghostscript's first error on, when it names one, up to the dump of
  // its interpreter's stacks.
  const auto error = std::find_if(message.cbegin(), message.cend(),
                                  [](const QString& line) { return line.contains(QLatin1String("rror")); });
  // "rror" matches both "Error" and "error". Without such a line the end of the log is kept,
  // otherwise the text from the error on, so the cut falls on opposite sides.
  if (error == message.cend()) return message.join(QLatin1Char(' ')).right(600);
  // When there is no stack dump, find returns the end and every line from the error on is kept.
  const auto dump = std::find(error, message.cend(), QStringLiteral("Operand stack:"));
  return QStringList(error, dump).join(QLatin1Char(' ')).left(600);
}

}  // namespace render
