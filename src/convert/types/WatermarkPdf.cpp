// The body of the Insert watermark in PDF convert type (ConvertTypes.h).
#include "actions/AConvert.h"
#include "app/Logs.h"
#include "convert/ConvertJob.h"
#include "convert/ConvertTypes.h"
#include "convert/ExternalProgram.h"
#include "convert/PdfTools.h"
#include "model/files/File.h"
#include "platform/Paths.h"

void watermarkPdf(ConvertJob& job) {
  debugLog("CConvert::watermarkPDF %s%s %x", job.file.folder, job.file.name, traceAddress(&job.file));
  const actions::AConvert& action = job.action;
  const auto& watermark = action.typeSettings<actions::WatermarkSettings>();
  // Written in the temporary folder, then delivered under the file's own
  // name with the action's overwrite rule.
  const QString written = platform::joinPath(job.tempFolder, job.file.name);
  pdftools::insertWatermark(job.file.tempName, written, action.filePath, watermark.position, watermark.onTop,
                            watermark.stretch, job.file.name);
  moveToDestination(job, written, job.file.name);
}
