#include "convert/types/ImagePdf.h"

#include "actions/AConvert.h"
#include "app/CWException.h"
#include "app/Logs.h"
#include "convert/ConvertJob.h"
#include "convert/ConvertTypes.h"
#include "convert/ExternalProgram.h"
#include "convert/image/JpegEncoder.h"
#include "convert/types/ImagePdfWriter.h"
#include "io/AsideFile.h"
#include "model/files/File.h"
#include "model/files/FileNameText.h"
#include "platform/Paths.h"

namespace {

void writeSidecar(const QString& outputPath, const QByteArray& xmp) {
  const qsizetype dot = outputPath.lastIndexOf(QLatin1Char('.'));
  const QString path = (dot < 0 ? outputPath : outputPath.left(dot)) + QStringLiteral(".XML");
  if (!io::writeWholeFile(path, xmp, io::deliveryMode())) writelog("Could not open file %s", path);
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
  io::AsideFile output(outputPath, io::deliveryMode());
  const std::unique_ptr<imagepdf::t2p_context> t2p = imagepdf::t2p_init();
  if (!output.valid()) throwFail("Can't open output file %s for writing", outputPath);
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
  // Render and Render SWF make PDFs here too; only Create PDF writes the metadata.
  const auto* createPdf = job.action.typeSettingsIf<actions::CreatePdfSettings>();
  if (image.meta && createPdf && createPdf->writeMetadata) {
    xmp = image.meta->serialize(true);
    t2p->pdf_xmp = &xmp;
    writeSidecar(outputPath, xmp);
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
  // A failed write (a full disk) fails the file instead of leaving a cut PDF.
  if (t2p->t2p_error != 0 || !output.write(document) || !output.finish(true)) conversionFailed(job, outputPath);
}

