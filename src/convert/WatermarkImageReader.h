// Reads an image file for a PDF watermark: its pixels as 8-bit RGB with its
// transparency, and its resolution (which gives its size on the page).
#pragma once

#include "pdf/Watermark.h"

#include <QString>

#include <optional>

struct WatermarkImageResult {
  std::optional<pdf::WatermarkImage> image;
  // Why it could not be read, as a status number of the original image
  // library: 10 the file is missing, 13 an unknown or broken format,
  // 3 too large to hold.
  unsigned long status = 0;
};

WatermarkImageResult readWatermarkImage(const QString& path);
