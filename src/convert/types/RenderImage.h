// The images of the Render and comparison types: saving a rendered bitmap
// in the action's output format (JPEG quality 85, TIFF with LZW, the
// rendering's resolution kept), and the naming helper of separations.
#pragma once

#include "io/WriteTarget.h"

#include <QString>

namespace render {

// The `renderto` outputs.
enum Output : int { toPdf = 0, toJpeg = 1, toPng = 2, toTiff = 3, toBmp = 4, toGif = 5 };
constexpr int outputCount = 6;

// Inserts `word` and a dot after the last dot of `path` ("out.tif", "Cyan"
// gives "out.Cyan.tif"); a path without a dot gets them at its start.
QString insertBeforeExtension(const QString& path, const QString& word);

// Reads `source` and writes it to `target` in the output's format. Throws
// (throwFail) "gdiplus could not open %s" when the source cannot be read and
// "Could not save image %s" when the target cannot be written.
void saveImage(const QString& source, const io::WriteTarget& target, int output, int dpi);

}  // namespace render
