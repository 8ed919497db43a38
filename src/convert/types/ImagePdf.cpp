#include "convert/types/ImagePdf.h"

#include "actions/AConvert.h"
#include "app/CWException.h"
#include "app/Logs.h"
#include "app/PathFailures.h"
#include "convert/CConvert.h"
#include "convert/ConvertJob.h"
#include "convert/ConvertTypes.h"
#include "convert/ExternalProgram.h"
#include "convert/image/JpegEncoder.h"
#include "convert/types/ImagePdfWriter.h"
#include "io/DeferredSync.h"
#include "io/StagedFiles.h"
#include "io/WriteTarget.h"
#include "model/files/File.h"
#include "model/files/FileNameText.h"
#include "model/files/OutputJournal.h"
#include "platform/Paths.h"

#include <QFile>

#include <cerrno>

namespace {

// The sidecar `<name>.XML` beside the PDF.
QString sidecarPath(const QString& outputPath) {
  const qsizetype dot = outputPath.lastIndexOf(QLatin1Char('.'));
  return (dot < 0 ? outputPath : outputPath.left(dot)) + QStringLiteral(".XML");
}

[[noreturn]] void conversionFailed(const ConvertJob& job, const QString& outputPath) {
  throwFail("An error occurred in converting %s%s to PDF %s", job.file.folder, job.file.name, outputPath);
}

// The destination folder and the file's name with "PDF".
QString imagePdfPath(const ConvertJob& job) {
  return platform::joinPath(destinationFolderPath(job), changeExtension(job.file.name, QStringLiteral("PDF"), true));
}

}  // namespace

void imageToPdf(ConvertJob& job, const std::function<ReadImage()>& take) {
  File& file = job.file;
  const QString outputPath = imagePdfPath(job);
  // Render and Render SWF make PDFs here too; only Create PDF writes the metadata.
  const auto* createPdf = job.action.typeSettingsIf<actions::CreatePdfSettings>();
  const bool withMetadata = createPdf && createPdf->writeMetadata;
  // The PDF and its sidecar are written hidden and appear together after one
  // record (model/files/OutputJournal.h): a kill never converts the image
  // again into a PDF already delivered. The last use of the file ends with
  // its source.
  OutputJob delivery(job.outputJournal, file.tempName, file.actionIndex(), isLastUse(file));
  delivery.stage(withMetadata ? QStringList{outputPath, sidecarPath(outputPath)} : QStringList{outputPath});
  io::StagedFiles outputs;
  io::AsideFile* staged = outputs.reserve(outputPath);
  const std::unique_ptr<imagepdf::t2p_context> t2p = imagepdf::t2p_init();
  if (!staged) throwFailAt(outputPath, "Can't open output file %s for writing", outputPath);
  ReadImage image = take();
  file.bytesDone = file.size / 2;
  QString encoderError;
  const int quality = image.jpegAsStored ? image::defaultJpegQuality : job.action.quality;
  const QByteArray jpeg =
      image.storedJpeg.isEmpty() ? image::encodeJpeg(image.bitmap, quality, &encoderError) : image.storedJpeg;
  if (jpeg.isEmpty()) {
    writelog("Could not encode %s%s as JPEG: %s", file.folder, file.name, encoderError);
    conversionFailed(job, outputPath);
  }
  file.bytesDone = file.size * 9 / 10;
  t2p->tiff_width = std::uint32_t(image.bitmap.width);
  t2p->tiff_length = std::uint32_t(image.bitmap.height);
  t2p->tiff_xres = float(image.bitmap.xDpi);
  t2p->tiff_yres = float(image.bitmap.yDpi);
  image.bitmap = {};
  QByteArray xmp;
  if (image.meta && withMetadata) {
    xmp = image.meta->serialize(true);
    t2p->pdf_xmp = &xmp;
    const QString sidecar = sidecarPath(outputPath);
    if (!outputs.stage(sidecar, xmp)) writelog("Could not open file %s", sidecar);
  }
  imagepdf::t2p_describe_jpeg(*t2p);
  // The writer's many small pieces are gathered and written with one call.
  QByteArray document;
  document.reserve(jpeg.size() + xmp.size() + 4096);
  imagepdf::ByteSink sink{[&document](const char* bytes, std::size_t count) {
    document.append(bytes, qsizetype(count));
    return count;
  }};
  imagepdf::t2p_write_pdf_from_buffer(*t2p, sink, jpeg);
  file.bytesDone = file.size;
  // A failed write (a full disk) fails the file instead of leaving a cut PDF;
  // the PDF and its folder are on disk before it is named.
  // Written in place through the staged file's own handle, and flushed
  // under its hidden name before that name goes.
  io::DeferredSync pdfOnDisk(destinationFolderPath(job));
  const bool written = t2p->t2p_error == 0 && io::writeWholeFile(*staged, document, io::deliveryMode());
  if (!written || !pdfOnDisk.sync()) conversionFailed(job, outputPath);
  const QStringList failed = delivery.commit(outputs);
  if (failed.contains(outputPath)) conversionFailed(job, outputPath);
  for (const QString& target : failed) writelog("Could not open file %s", target);
}
