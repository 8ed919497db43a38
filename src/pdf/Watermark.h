// A watermark stamped on the pages of an opened document: page 1 of another
// PDF (drawn as a form XObject) or an image (an image XObject, with a soft
// mask when it has transparency). The document is changed in memory; the
// caller writes it (writeDocument). One stamp per target document; the
// watermark PDF must stay open until the target is written.
#pragma once

#include "pdf/PdfDocument.h"

#include <QByteArray>

#include <memory>

namespace pdf {

// The stored settings of a watermark.
struct WatermarkLayout {
  // 0 upper left, 1 upper right, 2 lower left, 3 lower right, 4 centred;
  // any other value places it as 0.
  int position = 4;
  bool inFront = false;  // over the page content; false: beneath it
  bool stretch = false;  // the whole page, whatever the position
};

// Where the watermark goes, in points on the page as it is shown: x from the
// left edge and y from the top edge to the watermark's upper-left corner.
struct WatermarkArea {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const WatermarkArea&) const = default;
};
WatermarkArea watermarkArea(double pageWidth, double pageHeight, double markWidth, double markHeight,
                            const WatermarkLayout& layout);

// An image watermark: 8-bit samples, rows top first, and its resolution,
// which gives its size on the page (pixels x 72 / dpi points).
struct WatermarkImage {
  int width = 0, height = 0;
  QByteArray rgb;    // width x height x 3 bytes
  QByteArray alpha;  // empty (opaque) or width x height bytes
  double xDpi = 72, yDpi = 72;
};

class WatermarkStamp {
 public:
  // Page 1 of `watermark`, copied into `target`. Throws PdfError.
  static WatermarkStamp fromPdf(PdfDocument& target, const PdfDocument& watermark);
  // The image, stored in `target`. Throws PdfError (damaged: a sample count
  // that does not fit the size).
  static WatermarkStamp fromImage(PdfDocument& target, const WatermarkImage& image);

  WatermarkStamp(WatermarkStamp&&) noexcept;
  WatermarkStamp& operator=(WatermarkStamp&&) noexcept;
  ~WatermarkStamp();

  // The watermark's size in points.
  double width() const;
  double height() const;
  // Places the watermark on page `page` (1 is the first) of the target, in
  // the page's visible area (crop box) as the page is shown (its rotation
  // applied). Throws PdfError.
  void place(int page, const WatermarkLayout& layout);

  struct Impl;

 private:
  explicit WatermarkStamp(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace pdf
