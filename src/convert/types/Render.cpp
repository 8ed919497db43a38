// The body of the Render convert type (ConvertTypes.h): the chosen engine,
// then the common tail.
#include "convert/types/Render.h"

#include "actions/AConvert.h"
#include "app/CWException.h"
#include "app/Logs.h"
#include "convert/ConvertEngines.h"
#include "convert/ConvertJob.h"
#include "convert/ConvertTypes.h"
#include "convert/ExternalProgram.h"
#include "convert/types/GhostscriptRun.h"
#include "convert/types/ImagePdf.h"
#include "convert/types/RenderImage.h"
#include "model/files/File.h"
#include "model/files/FileNameText.h"
#include "platform/Paths.h"

#include <QFileInfo>

namespace render {
namespace {

void deliver(ConvertJob& job, const QString& rendered, const RenderPaths& paths) {
  const actions::AConvert& action = job.action;
  // The engines' results are judged by the file alone: one that left nothing behind ends here.
  if (!QFileInfo::exists(rendered)) throwFail("Gdiplus could not read image");
  if (action.renderOutput() == toPdf) {
    // PDF output is asked for first, so a bitmap is wrapped into a PDF before the name and format
    // tests could pass it on as it is.
    imageToPdf(job, [&] { return renderedImage(job, rendered, action.dpi); });
    return;
  }
  // Already in the output's format: delivered as it is.
  if (QFileInfo(rendered).fileName() == paths.targetName || action.renderOutput() == toBmp) {
    moveToDestination(job, rendered, paths.targetName);
    return;
  }
  // The prefix gives the encoded file a name of its own beside the render in the same folder:
  // target "a.png" becomes "encoded.a.png", with the extension kept.
  const QString encoded = platform::joinPath(job.tempFolder, QStringLiteral("encoded.") + paths.targetName);
  saveImage(rendered, encoded, action.renderOutput(), action.dpi);
  moveToDestination(job, encoded, paths.targetName);
}

}  // namespace

void ghostscriptRenderedNothing(ConvertJob& job, const RenderPaths& paths) {
  const QString logName = changeExtension(job.file.name, QStringLiteral("log"), true);
  const QString delivered = platform::joinPath(destinationFolderPath(job), logName);
  // Read before the log is moved away below, as `paths.log` no longer exists after that.
  const QString message = ghostscriptMessage(paths.log);
  writelog("Ghostscript could not render %s%s: %s", job.file.folder, job.file.name, message);
  if (QFileInfo::exists(paths.log)) moveToDestination(job, paths.log, logName);
  // Names the place where the log was delivered, not the temporary one.
  throwFail("Ghostscript could not render file, see %s for details", delivered);
}

}  // namespace render

void renderPdf(ConvertJob& job) {
  using namespace render;
  const actions::AConvert& action = job.action;
  const File& file = job.file;
  debugLog("CConvert::renderPDF %s%s %x", file.folder, file.name, traceAddress(&file));
  job.engines.initEngines(action);
  // Valid outputs run from 0 to outputCount - 1. Checked before an engine is chosen, so a bad
  // setting costs no rendering.
  if (action.renderOutput() < 0 || action.renderOutput() >= outputCount) throwFail("Could not load codec for image");
  RenderPaths paths;
  paths.target = job.outputPath;
  paths.targetName = QFileInfo(job.outputPath).fileName();
  const actions::RenderType engine = action.typeSettings<actions::RenderSettings>().type;
  // Separations use a TIFF as the intermediate image, the other engines a BMP.
  const bool toSeparations = engine == actions::RenderType::separations;
  paths.image = platform::joinPath(job.tempFolder,
                                   changeExtension(file.name, toSeparations ? QStringLiteral("tif") : QStringLiteral("bmp"), true));
  paths.log = platform::joinPath(job.tempFolder, changeExtension(file.name, QStringLiteral("log"), true));
  // Stands for the engines that write to `paths.image`; the console engine returns the path of its
  // own result instead.
  QString rendered = paths.image;
  switch (engine) {
    case actions::RenderType::console:
      rendered = renderWithConsole(job, paths);
      break;
    case actions::RenderType::library:
      renderWithLibrary(job, paths);
      break;
    case actions::RenderType::separations:
      renderSeparations(job, paths);
      // Returns past deliver(), so the common tail does not run for separations.
      return;
    case actions::RenderType::acrobat:
      renderWithAcrobat(job, paths.image);
      break;
    case actions::RenderType::acrobatWindow:
      renderWithAcrobatWindow(job, paths.image);
      break;
    default:
      // An engine value without a case renders nothing, and deliver() then fails the job unless
      // the image file is there.
      break;
  }
  deliver(job, rendered, paths);
}
