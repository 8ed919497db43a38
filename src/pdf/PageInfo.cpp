/*
 * Opens a PDF for its page count and the size of its last page, with width and height as they are
 * after the page's rotation.
 */
#include "pdf/PageInfo.h"

namespace pdf {

ShownPage shownPage(const PdfDocument& document, int page) {
  ShownPage shown;
  shown.crop = document.pageBox(page, BoxKind::crop);
  shown.rotation = document.pageRotation(page);
  // A quarter turn swaps the sides: 595 by 842 at 90 is shown as 842 by 595.
  const bool sideways = shown.rotation == 90 || shown.rotation == 270;
  shown.width = sideways ? shown.crop.height() : shown.crop.width();
  shown.height = sideways ? shown.crop.width() : shown.crop.height();
  return shown;
}

PageInfo openForInfo(const QString& path, WarningSink warnings) {
  const auto document = PdfDocument::open(path, std::move(warnings));
  PageInfo info;
  info.pageCount = document.pageCount();
  // Without pages, shownPage() would throw pageOutOfRange for page 0.
  if (info.pageCount == 0) return info;
  const ShownPage last = shownPage(document, info.pageCount);
  info.pageWidth = last.width;
  info.pageHeight = last.height;
  return info;
}

}  // namespace pdf
