/*
 * Runs an outside console program for a conversion and judges it by whether the expected output
 * exists, since its exit code is not looked at. A runner starts the program with its command and
 * log path, blocks in waitForProgram, checks the input with checkInPlaceFile and then looks for
 * the output. externalProgram also moves the result to the destination folder, while runProgram
 * leaves that to its caller. Failures leave as exceptions, so the code after the wait runs only
 * when the program ended by itself.
 */
#include "convert/ExternalProgram.h"

#include "actions/AConvert.h"
#include "app/CWException.h"
#include "app/Logs.h"
#include "convert/ConvertJob.h"
#include "convert/ConvertTypes.h"
#include "engine/copy/CopyEngine.h"
#include "model/files/File.h"
#include "model/files/FileNameText.h"
#include "model/flow/FolderNode.h"
#include "model/flow/InPlaceFile.h"
#include "platform/Event.h"
#include "platform/Paths.h"

#include "io/AsideFile.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

QString destinationFolderPath(const ConvertJob& job) {
  const FolderNode* destination = job.action.destinationFolder;
  if (!destination) throwFail("The action has no destination folder");
  return destination->path();
}

void moveToDestination(const ConvertJob& job, const QString& source, const QString& name) {
  const FolderNode* destination = job.action.destinationFolder;
  // A file made here (by Ghostscript or another program, under the program's
  // owner-only umask) is for others: it gets the delivery mode, as the files
  // written through the safe writer do. The file in work keeps its own.
  if (source != job.file.tempName.path()) {
    ::chmod(QFile::encodeName(source).constData(), io::deliveryMode());
  }
  // The arguments are evaluated before the copy starts, so a missing folder throws from
  // destinationFolderPath and nothing is moved. The null test in the last argument is needed
  // because that argument may be evaluated first.
  copyengine::copyFile2(source, platform::joinPath(destinationFolderPath(job), name),
                        {job.action.overwriteRule, job.action.versionSuffix}, true,
                        destination && destination->settings.writethrough);
}

void waitForProgram(CRedirect& program, ConvertJob& job, const char* stopText, std::uint32_t limitMs) {
  // The result is the index in the list: 0 for the stop event, 1 for the program's end; anything
  // else is taken as the time limit running out.
  const int woken =
      platform::Event::waitAny({&job.stopEvent, &program.endedEvent()}, limitMs ? limitMs : job.limits.programMs);
  if (woken == 1) {
    program.cleanUp();
    return;
  }
  // This comes before both throws below, so neither way out leaves the program without its
  // cleanup.
  program.cleanUp();
  if (woken == 0) {
    job.stopEvent.set();
    throwW("%s", QString::fromLatin1(stopText));
  }
  // The text gives the whole limit even when limitMs was only the rest of it: 600000 ms reads as
  // 600 seconds.
  writelog("External program for %s%s did not end within %u seconds and was ended", job.file.folder, job.file.name,
           job.limits.programMs / 1000);
  throwW("External program did not end within %u seconds", job.limits.programMs / 1000);
}

namespace {

// "$in" and "$out" replaced in one pass over the text: a name holding "$out"
// stays that name instead of being replaced in its turn.
QString withInOut(const QString& argument, const QString& in, const QString& out) {
  static const QLatin1String inMark("$in");
  static const QLatin1String outMark("$out");
  QString expanded;
  for (qsizetype at = 0; at < argument.size();) {
    // A mark needs no word boundary: with `in` as "/t/a.eps", "-f$in" becomes "-f/t/a.eps" and
    // "$input" becomes "/t/a.epsput".
    if (QStringView(argument).mid(at).startsWith(inMark)) {
      expanded += in;
      at += inMark.size();
    } else if (QStringView(argument).mid(at).startsWith(outMark)) {
      expanded += out;
      at += outMark.size();
    } else {
      expanded += argument[at++];
    }
  }
  return expanded;
}

}  // namespace

void externalProgram(ConvertJob& job) {
  File& file = job.file;
  const actions::AConvert& action = job.action;
  debugLog("AConvert::externalProgram %s%s %x", file.folder, file.name, traceAddress(&file));
  const QString outputName = changeExtension(file.name, action.newExtension, true);
  const QString tempOutput = platform::joinPath(job.tempFolder, outputName);
  const QString logName = changeExtension(file.name, QStringLiteral("log"), true);
  const QString logPath = platform::joinPath(job.tempFolder, logName);
  CRedirect::Command command;
  command.program = action.filePath;
  // Each value stays inside its own argument, whatever it holds.
  for (const QString& argument : action.commandArguments) command.arguments << withInOut(argument, file.tempName, tempOutput);
  CRedirect program;
  if (!program.StartChildProcess(command, logPath)) {
    QString text;
    logSystemError(&text, true, program.startError(), "Could not initialize external program");
    throwFail("%s", text);
  }
  waitForProgram(program, job);
  // The program read the file by name: a file swapped in meanwhile gives no output.
  checkInPlaceFile(file);
  if (QFileInfo::exists(tempOutput)) {
    moveToDestination(job, tempOutput, outputName);
    return;
  }
  // The log is moved before the throw so that the user can read it; without a log the file fails
  // all the same.
  if (QFileInfo::exists(logPath)) moveToDestination(job, logPath, logName);
  throwFail("External program could not convert file");
}

bool runProgram(ConvertJob& job, const CRedirect::Command& command, const QString& expectedOutput, bool withFile,
                bool failWhenMissing) {
  const QString logName = changeExtension(job.file.name, QStringLiteral("log"), true);
  // Without `withFile` the log path stays empty, and the early return below keeps it from being
  // moved.
  const QString logPath = withFile ? platform::joinPath(job.tempFolder, logName) : QString();
  CRedirect program;
  if (!program.StartChildProcess(command, logPath)) {
    const QString message = QStringLiteral("Could not initialize external program ") + command.program;
    writelog("%s", message);
    throwFail("%s", message);
  }
  waitForProgram(program, job);
  checkInPlaceFile(job.file);
  if (QFileInfo::exists(expectedOutput)) return true;
  if (!withFile) return false;
  if (QFileInfo::exists(logPath)) moveToDestination(job, logPath, logName);
  // When this is false the caller gets false and decides itself, but the log has already been
  // moved by then.
  if (failWhenMissing) {
    throwFail("Error using external program, see %s for details", platform::joinPath(destinationFolderPath(job), logName));
  }
  return false;
}
