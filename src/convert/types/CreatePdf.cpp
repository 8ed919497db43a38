// The body of the Create PDF convert type (ConvertTypes.h): the file's
// image, read and scaled, as a one-page PDF.
#include "app/CWException.h"
#include "app/PathFailures.h"
#include "convert/ConvertJob.h"
#include "convert/ConvertTypes.h"
#include "convert/ExternalProgram.h"
#include "convert/image/ImageMetaExtract.h"
#include "convert/types/ImagePdf.h"
#include "convert/types/ImageReadAhead.h"
#include "io/DeferredSync.h"
#include "model/files/File.h"
#include "platform/SystemError.h"

#include <cerrno>

namespace {

// The picture read ahead for this file when there is one, else read now
// while the next queued file is read ahead on
// another core. After a picture read ahead, the next file is read ahead
// too or left to the worker, whichever keeps both cores busier
// (ImageReadAhead::readsEveryFile).
ReadImage readImageInTurn(ConvertJob& job) {
  if (!job.readAhead) return readImage(job);
  ImageReadAhead& ahead = *job.readAhead;
  std::optional<ImageReadAhead::Picture> ready = ahead.take(job);
  if (!ready || ahead.readsEveryFile()) ahead.startNext(job.limits);
  if (!ready) return readImage(job);
  // Here, where the reading would have made it (its trace lines in their place).
  ready->read.meta = image::extractGdiplusMeta(ready->bytes, nullptr);
  return std::move(ready->read);
}

}  // namespace

void createPdf(ConvertJob& job) {
  // The PDF and its sidecar are flushed together once, after both are
  // written, instead of each on its own before its rename.
  io::DeferredSync outputsOnDisk(destinationFolderPath(job));
  imageToPdf(job, [&job] { return readImageInTurn(job); });
  // On disk before the source goes.
  if (!outputsOnDisk.sync()) {
    throwAt(job.file.tempName, "Could not write the PDF of %s to disk: %s", job.file.tempName, platform::systemErrorText(errno));
  }
}
