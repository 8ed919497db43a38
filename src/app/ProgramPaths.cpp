/*
 * Builds the paths of an instance as plain strings, and in a separate step makes folders on disk.
 * forFolder only fills in the strings, so createFolders must run before the folders are relied on;
 * a folder or a move that fails is logged and the rest goes on.
 */
#include "app/ProgramPaths.h"

#include "app/Logs.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>

using platform::joinPath;
using platform::withTrailingSeparator;

ProgramPaths ProgramPaths::forFolder(const QString& programFolder, const QString& programFile) {
  ProgramPaths p;
  p.programFile = programFile;
  p.programFolder = platform::withoutTrailingSeparator(programFolder);
  // Reads p.programFolder at each call, so that field must be set first.
  const auto in = [&](const char* name) { return joinPath(p.programFolder, QString::fromUtf8(name)); };
  p.profile = in("Vandrel.ini");
  p.dbFilesFolder = withTrailingSeparator(in(dbFilesFolderName));
  // Plain joining works because dbFilesFolder ends in a separator: /opt/v gives /opt/v/DB
  // files/Mirror files.
  p.mirrorFilesFolder = p.dbFilesFolder + QString::fromUtf8(mirrorFilesFolderName);
  p.workFolder = withTrailingSeparator(in("Vandrel Data/Workflow"));
  p.failFolder = p.workFolder + QStringLiteral("FAIL/");
  p.flowsFolder = withTrailingSeparator(in("Flows"));
  p.tempFolder = withTrailingSeparator(in("TEMP"));
  p.userIconsFolder = withTrailingSeparator(in("usericons"));
  p.fontsFolder = withTrailingSeparator(in("Fonts"));
  p.socketTempFolder = withTrailingSeparator(in("Socket_temp"));
  p.convertTempFolder = in("VandrelConvertTemp");
  p.indesignTempFolder = in("VandrelIndesignTemp");
  p.packagesFolder = in("packages");
  return p;
}

void ProgramPaths::createFolders() const {
  QDir dir;
  // Asked before the loop, which creates this folder itself, first as the parent of
  // mirrorFilesFolder.
  const bool dbFilesExisted = dir.exists(dbFilesFolder);
  for (const QString& folder : {flowsFolder, tempFolder, userIconsFolder, mirrorFilesFolder, socketTempFolder,
                                convertTempFolder, packagesFolder, dbFilesFolder}) {
    if (!dir.mkpath(folder)) writelog("Could not create folder %s", folder);
  }
  if (dbFilesExisted) return;
  // Data files of installations older than the "DB files" folder follow it.
  const QDir program(programFolder);
  for (const QString& name : program.entryList({QStringLiteral("*.dat")}, QDir::Files)) {
    // QFile::rename does not overwrite: a file of that name already there makes the move fail.
    if (!QFile::rename(program.filePath(name), dbFilesFolder + name)) {
      writelog("Could not move %s into %s", name, dbFilesFolder);
    }
  }
}
