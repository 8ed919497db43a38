// Running the Ghostscript console program (and the library's helper) for a
// conversion: the program paths, the arguments every console render starts
// with, the run itself under the worker's time limit and stop, and
// Ghostscript's own message taken from a run's log.
#pragma once

#include "convert/CRedirect.h"

#include <QString>
#include <QStringList>

struct ConvertJob;

namespace render {

// The console program; throwFail "Could not initialize external gs exe" (also
// in the user log) when there is none.
QString consoleProgram();
// The library's helper beside the program (vandrel-gsrender).
QString libraryHelper();

// "-dSAFER -dNOPAUSE -dBATCH -sDEVICE=<device>".
QStringList consoleStart(const char* device);
// The page switches that render only the first page, unless the additional
// arguments choose the pages themselves.
QStringList firstPageOnly(const QStringList& additional);
// "-sOutputFile=<path>", with "%" doubled (Ghostscript reads "%d" in it as
// the page number).
QString outputFileArgument(const QString& path);

// Starts the program with its log at `logPath` (empty: none); throwFail
// "Could not initialize external gs exe" (with the system error, also in the
// user log) when it cannot start.
void startGhostscript(CRedirect& program, const CRedirect::Command& command, const QString& logPath);
// Starts the program with its log at `logPath` (empty: none) and waits for
// it; throws on a failed start ("Could not initialize external gs exe"), a
// stop (throwW `stopText`) and the time limit. The exit code when it ended.
int runGhostscript(ConvertJob& job, const CRedirect::Command& command, const QString& logPath,
                   const char* stopText = "Vandrel disconnecting");

// Ghostscript's messages in a log: everything but the command line and the
// banner, line feeds as blanks, at most 600 characters: from its first error
// on when it names one, else the last ones.
QString ghostscriptMessage(const QString& logPath);

}  // namespace render
