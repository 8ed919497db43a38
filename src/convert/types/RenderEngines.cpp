// The Ghostscript engines of the Render convert type (Render.h).
#include "actions/AConvert.h"
#include "app/CWException.h"
#include "app/Logs.h"
#include "app/PathFailures.h"
#include "convert/CConvert.h"
#include "convert/ConvertJob.h"
#include "convert/ExternalProgram.h"
#include "convert/StandinEngines.h"
#include "convert/types/CAcrobatRenderWnd.h"
#include "convert/types/GhostscriptRun.h"
#include "convert/types/Render.h"
#include "convert/types/RenderImage.h"
#include "engine/copy/TargetPreparation.h"
#include "io/DeferredSync.h"
#include "io/StagedFiles.h"
#include "io/WriteTarget.h"
#include "model/files/File.h"
#include "model/files/OutputJournal.h"
#include "model/flow/RunState.h"
#include "pdf/PdfDocument.h"
#include "platform/Paths.h"
#include "platform/SystemError.h"
#include "standins/AcrobatPDDoc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>

namespace render {
namespace {

// The console device that writes the output format itself, with its
// settings; null: bmp16m and the tail encodes.
struct DirectDevice {
  const char* device;
  QStringList settings;
};
std::optional<DirectDevice> directDevice(int output) {
  switch (output) {
    case toJpeg:
      return DirectDevice{"jpeg", {QStringLiteral("-dJPEGQ=85")}};
    case toPng:
      return DirectDevice{"png16m", {}};
    case toTiff:
      return DirectDevice{"tiff24nc", {QStringLiteral("-sCompression=lzw")}};
    case toBmp:
      return DirectDevice{"bmp16m", {}};
    default:
      return std::nullopt;
  }
}

CRedirect::Command consoleCommand(const ConvertJob& job, const char* device, const QStringList& deviceSettings,
                                  const QString& output) {
  const actions::AConvert& action = job.action;
  CRedirect::Command command;
  command.program = consoleProgram();
  command.arguments = consoleStart(device) + deviceSettings;
  command.arguments << QStringLiteral("-dTextAlphaBits=4") << QStringLiteral("-dGraphicsAlphaBits=4");
  command.arguments += firstPageOnly(action.commandArguments);
  command.arguments += action.commandArguments;
  command.arguments << QStringLiteral("-r%1").arg(action.dpi) << outputFileArgument(output) << job.file.tempName;
  return command;
}

// The colourant of a separation file Ghostscript named "<base>(<name>).tif",
// with the characters it escaped in file names ("%2F") restored.
QString colourantOf(const QString& fileName, const QString& base) {
  const QString prefix = base + QLatin1Char('(');
  if (!fileName.startsWith(prefix) || !fileName.endsWith(QLatin1String(").tif"))) return {};
  const QString escaped = fileName.mid(prefix.size(), fileName.size() - prefix.size() - 5);
  return QUrl::fromPercentEncoding(escaped.toUtf8());
}

// A colourant name as a part of a file name (control characters, which a
// PDF's name may hold escaped, become "_" too).
QString fileNameSafe(QString name) {
  for (const QChar c : QStringLiteral("\\/:*?<>|\"")) name.replace(c, QLatin1Char('_'));
  for (QChar& c : name) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char('_');
  }
  return name;
}

// Copies `source` (a separation already in the output's format) whole into `target`.
bool copyInto(const QString& source, const io::WriteTarget& target) {
  QFile in(source);
  io::TargetFile out(target, io::deliveryMode());
  if (!in.open(QIODevice::ReadOnly) || !out.valid()) return false;
  QByteArray block(1 << 20, Qt::Uninitialized);
  qint64 read = 0;
  while ((read = in.read(block.data(), block.size())) > 0) {
    if (!out.write(QByteArrayView(block.constData(), read))) return false;
  }
  return read == 0 && out.finish();
}

}  // namespace

QString renderWithConsole(ConvertJob& job, const RenderPaths& paths) {
  const std::optional<DirectDevice> direct = directDevice(job.action.renderOutput());
  const QString output = direct ? platform::joinPath(job.tempFolder, paths.targetName) : paths.image;
  runGhostscript(job, consoleCommand(job, direct ? direct->device : "bmp16m", direct ? direct->settings : QStringList(),
                                     output),
                 paths.log);
  if (!QFileInfo::exists(output)) ghostscriptRenderedNothing(job, paths);
  return output;
}

void renderWithLibrary(ConvertJob& job, const RenderPaths& paths) {
  const actions::AConvert& action = job.action;
  CRedirect::Command command;
  command.program = libraryHelper();
  command.arguments << paths.image << QString::number(action.dpi) << job.file.tempName;
  // The additional command line reaches the library as one argument.
  if (!action.commandLine.isEmpty()) command.arguments << action.commandLine;
  const int exitCode = runGhostscript(job, command, paths.log, "Ghostscript stopped");
  constexpr int noLibrary = 3;
  if (exitCode == noLibrary) throwW("Could not load the Ghostscript dll. Make sure it is installed on your system.");
  if (exitCode != 0) throwFail("Error running Ghostscript API %s", ghostscriptMessage(paths.log));
  // No page came: the tail fails the file; the reason is Ghostscript's.
  if (!QFileInfo::exists(paths.image)) {
    writelog("Ghostscript could not render %s%s: %s", job.file.folder, job.file.name, ghostscriptMessage(paths.log));
  }
}

void renderWithAcrobat(ConvertJob& job, const QString& bmpPath) {
  // The worker closes the document when the conversion ends.
  auto& engine = static_cast<AcrobatDocumentEngine&>(
      job.engines.get(EngineSlot::acrobatDocument, "Could not Init AcroExch.PDDoc %s"));
  platform::standin::AcrobatPDDoc& document = engine.document();
  if (!document.open(job.file.tempName)) {
    if (pdf::needsPassword(job.file.tempName)) throwFail(pdf::passwordPdfText, job.file.name);
    throwFail("Acrobat could not open PDF");
  }
  if (document.numPages() < 1) throwFail("Acrobat could not read number of pages");
  renderWithAcrobatWindow(job, bmpPath);
}

void renderWithAcrobatWindow(ConvertJob& job, const QString& bmpPath) {
  const actions::AConvert& action = job.action;
  const QString log = bmpPath.left(bmpPath.lastIndexOf(u'.')) + QStringLiteral(".log");
  CAcrobatRenderWnd window(
      [&job, log](const QString& program, const QStringList& arguments) {
        return runGhostscript(job, CRedirect::Command{program, arguments, {}}, log);
      },
      libraryHelper(), job.tempFolder, [&job] { return !job.stopEvent.isSet(); });
  window.setResolution(action.dpi);
  if (job.firstConversion) window.setDisplaySettings();
  window.initAcrobat();
  window.render(job.file.tempName, bmpPath);
  if (!job.runState.processingRunning.load() || job.stopEvent.isSet()) throwW("User pressed disconnect");
}

void renderSeparations(ConvertJob& job, RenderPaths paths) {
  const actions::AConvert& action = job.action;
  runGhostscript(job, consoleCommand(job, "tiffsep", {}, paths.image), paths.log);
  if (!QFileInfo::exists(paths.image)) ghostscriptRenderedNothing(job, paths);
  // Ghostscript names each colourant's file "<base>(<colourant>).tif": the
  // process colours first, then the spot colours in the order of their names.
  const QString base = QFileInfo(paths.image).completeBaseName();
  struct Separation {
    QString source;
    QString targetName;
  };
  std::vector<Separation> list;
  const QStringList processColours{QStringLiteral("Cyan"), QStringLiteral("Magenta"), QStringLiteral("Yellow"),
                                   QStringLiteral("Black")};
  const auto add = [&](const QString& fileName, const QString& colourant) {
    list.push_back({platform::joinPath(job.tempFolder, fileName),
                    insertBeforeExtension(paths.targetName, fileNameSafe(colourant))});
  };
  for (const QString& colour : processColours) add(base + QLatin1Char('(') + colour + QLatin1String(").tif"), colour);
  const QStringList files = QDir(job.tempFolder).entryList(QDir::Files, QDir::Name);
  for (const QString& fileName : files) {
    const QString colourant = colourantOf(fileName, base);
    if (!colourant.isEmpty() && !processColours.contains(colourant)) add(fileName, colourant);
  }
  for (const Separation& separation : list) {
    if (!QFileInfo::exists(separation.source)) throwFailAt(separation.source, "Gdiplus could not read image %s", separation.source);
  }
  // Every target passes the overwrite rule before anything is written.
  const QString folder = destinationFolderPath(job);
  const copyengine::TargetRule rule{action.overwriteRule, action.versionSuffix};
  QStringList targets;
  for (const Separation& separation : list) {
    targets << copyengine::prepareTarget(rule, platform::joinPath(folder, separation.targetName), job.file.modified).path;
  }
  // The inks are written hidden and appear together after one record
  // (model/files/OutputJournal.h): a kill never renders the file again into
  // inks already delivered. The last use of the file ends with its source.
  OutputJob output(job.outputJournal, job.file.tempName, job.file.actionIndex(), isLastUse(job.file));
  output.stage(targets);
  io::StagedFiles inks;
  io::DeferredSync inksOnDisk(folder);
  for (std::size_t i = list.size(); i-- > 0;) {
    const QString& target = targets[qsizetype(i)];
    debugLog("render separation %s", target);
    io::AsideFile* staged = inks.reserve(target);
    if (!staged) throwAt(target, "Could not open output file %s (%s)", target, platform::systemErrorText(errno));
    if (action.renderOutput() == toTiff) {
      // Copied into the staged file's own handle, flushed with the other inks before they are named.
      if (!copyInto(list[i].source, *staged)) throwAt(target, "Could not open output file %s", target);
    } else {
      saveImage(list[i].source, *staged, action.renderOutput(), action.dpi);
    }
    if (job.stopEvent.isSet()) throwW("User pressed disconnect");
  }
  // The inks are on disk before they are named and their source goes.
  if (!inksOnDisk.sync()) {
    throwAt(job.file.tempName, "Could not write the separations of %s to disk: %s", job.file.tempName, platform::systemErrorText(errno));
  }
  for (const QString& target : output.commit(inks)) {
    writelog("Could not write separation %s (%s)", target, platform::systemErrorText(errno));
  }
}

}  // namespace render
