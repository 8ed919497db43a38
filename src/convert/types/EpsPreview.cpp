// The body of the Insert preview in EPSF convert type (ConvertTypes.h): the
// file becomes a DOS EPS with a TIFF preview (rendered by Ghostscript, made a
// TIFF by ImageMagick, or the one it already has) in the action's destination
// folder, with Finder type "EPSF" and a PICT preview in its resource fork for
// Mac programs.
#include "actions/AConvert.h"
#include "app/CWException.h"
#include "app/Logs.h"
#include "app/MacResources.h"
#include "convert/ConvertEngines.h"
#include "convert/ConvertJob.h"
#include "convert/ConvertTypes.h"
#include "convert/ExternalProgram.h"
#include "convert/types/EpsPreviewFile.h"
#include "convert/types/GhostscriptRun.h"
#include "engine/copy/CopyEngine.h"
#include "model/files/File.h"
#include "model/files/FileNameText.h"
#include "model/flow/FolderNode.h"
#include "platform/Paths.h"
#include "platform/streams/StreamStore.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace {

constexpr OverwriteMode overwrite = OverwriteMode::overwrite;

QString inTempFolder(const ConvertJob& job, const char* extension) {
  return platform::joinPath(job.tempFolder, changeExtension(job.file.name, QLatin1String(extension), true));
}

// ImageMagick reads "format:" prefixes and chooses its reader by content: the
// coder is always named, so a preview taken from a file from outside is read
// as TIFF and nothing else.
bool convertImage(ConvertJob& job, const char* fromCoder, const QString& from, const QString& compression,
                  const char* toCoder, const QString& to) {
  const QString program = QStandardPaths::findExecutable(QStringLiteral("convert"));
  if (program.isEmpty()) {
    debugLog("imagemagick: %s not found", QStringLiteral("convert"));
    return false;
  }
  const CRedirect::Command command{program,
                                   {QLatin1String(fromCoder) + QLatin1Char(':') + from, QStringLiteral("-compress"),
                                    compression, QLatin1String(toCoder) + QLatin1Char(':') + to},
                                   {}};
  return runProgram(job, command, to, false, false);
}

// Renders a new preview; the default TIFF (`filepath`) when that fails.
QString renderPreview(ConvertJob& job, const QString& previewTiff) {
  const QString bitmap = inTempFolder(job, "bmp");
  CRedirect::Command gs{render::consoleProgram(), render::consoleStart("bmp16m"), {}};
  gs.arguments << QStringLiteral("-dEPSCrop") << QStringLiteral("-dTextAlphaBits=4")
               << QStringLiteral("-dGraphicsAlphaBits=4") << QStringLiteral("-r%1").arg(job.action.dpi)
               << render::outputFileArgument(bitmap) << job.file.tempName;
  if (!runProgram(job, gs, bitmap, true, false)) return job.action.filePath;
  if (convertImage(job, "bmp", bitmap, QStringLiteral("lzw"), "tiff", previewTiff)) return previewTiff;
  debugLog("Could not convert %s to %s (%s)", bitmap, previewTiff,
           QStringLiteral("convert %1 -compress lzw %2").arg(bitmap, previewTiff));
  return job.action.filePath;
}

// Puts the finished EPS in place (written aside, renamed); a file replaced
// there takes its old streams with it.
void publish(const ConvertJob& job, const QString& source, const QString& target, bool move) {
  const FolderNode* destination = job.action.destinationFolder;
  copyengine::copyFile2(source, target, {overwrite, {}}, move, destination && destination->settings.writethrough);
  platform::streams::removeCompanion(target);
}

}  // namespace

void insertEpsPreview(ConvertJob& job) {
  File& file = job.file;
  job.engines.initEngines(job.action);
  const QString previewTiff = inTempFolder(job, "tif");
  const QString pict = inTempFolder(job, "pict");
  const QString target = platform::joinPath(destinationFolderPath(job), file.name);

  epsFileType eps;
  eps.open(file.tempName);
  if (eps.kind() == epsFileType::notEps) throwFail("%s is not eps", file.name);

  // The Finder information the file brought with it stays (its creator);
  // the type is EPSF in every case.
  AfpInfo finderInfo;
  if (!readAfpInfo(finderInfo, file.tempName)) finderInfo.setCreator("VNDR");
  finderInfo.setFileType("EPSF");

  QString preview = previewTiff;
  if (eps.kind() == epsFileType::withPreview && !job.action.typeSettings<actions::EpsPreviewSettings>().alwaysRender) {
    debugLog("%s%s allready contains TIFF preview", file.name, file.folder);
    eps.extractPreview(previewTiff);
    // The worker deletes the copy in work after the last action.
    publish(job, file.tempName, target, false);
  } else {
    preview = renderPreview(job, previewTiff);
    const QString written = platform::joinPath(job.tempFolder, file.name);
    eps.writeWithPreview(written, preview);
    publish(job, written, target, true);
  }

  if (::access(QFile::encodeName(target).constData(), W_OK) != 0) {
    debugLog("could not file %s when writing mac info", target);
  }
  writeAfpInfo(finderInfo, target);
  if (!convertImage(job, "tiff", preview, QStringLiteral("rle"), "pict", pict)) {
    writelog("Could not convert %s to pict format", preview);
  } else if (!writePictResource(target, pict)) {
    writelog("Could not insert pict preview in %s", target);
  }
}
