// Turning an image into a one-page PDF in the action's destination folder:
// encoded as JPEG at the action's `quality`, written by the image PDF
// writer, with the image's XMP in the PDF and in a ".XML" file beside it
// when `writemetadata` is on. Create PDF reads the file's image; Render
// hands over the image it rendered, Render SWF the frame it took.
#pragma once

#include "convert/types/ImageRead.h"

#include <QString>

#include <functional>

struct ConvertJob;

// Opens the output (the destination folder and the file's name with
// "PDF"), then takes the image from `image` and writes the PDF
// (written aside, renamed when complete). Throws (throwFail) "Can't open
// output file %s for writing" and "An error occurred in converting %s%s to
// PDF %s"; a sidecar that cannot be written is only logged.
void imageToPdf(ConvertJob& job, const std::function<ReadImage()>& image);
