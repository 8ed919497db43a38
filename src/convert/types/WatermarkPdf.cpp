// The body of the Insert watermark in PDF convert type (ConvertTypes.h).
#include "app/CWException.h"
#include "app/Logs.h"
#include "convert/ConvertJob.h"
#include "convert/ConvertTypes.h"
#include "model/File.h"

void watermarkPdf(ConvertJob& job) {
  debugLog("CConvert::watermarkPDF %s%s %x", job.file.folder, job.file.name, traceAddress(&job.file));
  // The watermark itself (placement, stretch, front or back) belongs to the
  // PDF tools, which do not place watermarks yet: the file fails, never passes.
  throwFW("Insert watermark in PDF is not available yet: the PDF tools cannot place watermarks");
}
