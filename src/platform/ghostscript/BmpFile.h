// Writing a display bitmap as a 24-bit BMP file (rows bottom first, padded
// to four bytes), aside and renamed, so a reader sees the whole file or none.
#pragma once

#include "platform/ghostscript/GSCallback.h"

#include <QString>

namespace platform::ghostscript {

bool writeBmp(const Bitmap& bitmap, double dpi, const QString& path);

}  // namespace platform::ghostscript
