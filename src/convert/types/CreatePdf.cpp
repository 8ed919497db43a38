// The body of the Create PDF convert type (ConvertTypes.h): the file's
// image, read and scaled, as a one-page PDF.
#include "convert/ConvertJob.h"
#include "convert/ConvertTypes.h"
#include "convert/types/ImagePdf.h"

void createPdf(ConvertJob& job) {
  imageToPdf(job, [&job] { return readImage(job); });
}
