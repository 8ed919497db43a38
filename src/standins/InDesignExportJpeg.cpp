/*
 * Draws one page as a white canvas with a grey, black-edged rectangle for each frame; the frames'
 * text is not drawn. The picture is encoded to JPEG in memory first and then handed to the atomic
 * writer, so a failed encoding leaves the target untouched.
 */
#include "standins/InDesignExport.h"

#include "platform/AtomicFile.h"

#include <Magick++.h>

#include <cmath>
#include <mutex>

namespace platform::standin {

namespace {

// A page larger than this many pixels a side is refused (a hostile bounds
// or resolution must not take the process's memory).
constexpr double maxSidePixels = 12'000;

}  // namespace

void exportJpeg(const IdDocumentModel& document, std::size_t pageIndex, double resolution, const QString& to) {
  static std::once_flag once;
  std::call_once(once, [] { Magick::InitializeMagick(nullptr); });
  const IdPage& page = document.pages.at(pageIndex);
  if (!(resolution >= 1 && resolution <= 2400)) throw std::runtime_error("resolution out of range");
  // Bounds are in points, 72 to the inch: at 144 dpi the scale is 2, and a page 595.28 points wide
  // becomes 1191 pixels after rounding up.
  const double scale = resolution / 72.0;
  const double width = std::ceil((page.bounds[3] - page.bounds[1]) * scale);
  const double height = std::ceil((page.bounds[2] - page.bounds[0]) * scale);
  // Written as a negated test so that NaN bounds fail too; it has to come before the casts to
  // size_t and the allocation of the image.
  if (!(width >= 1 && height >= 1 && width <= maxSidePixels && height <= maxSidePixels)) {
    throw std::runtime_error("page size out of range for a JPEG");
  }
  try {
    Magick::Image image(Magick::Geometry(std::size_t(width), std::size_t(height)), Magick::Color("white"));
    image.strokeColor(Magick::Color("black"));
    image.fillColor(Magick::Color("gray85"));
    for (const IdFrame& frame : page.frames) {
      // Frame bounds share the page's coordinate space, so the page's own corner is subtracted to
      // start at pixel 0.
      const double top = (frame.bounds[0] - page.bounds[0]) * scale;
      const double left = (frame.bounds[1] - page.bounds[1]) * scale;
      const double bottom = (frame.bounds[2] - page.bounds[0]) * scale;
      const double right = (frame.bounds[3] - page.bounds[1]) * scale;
      image.draw(Magick::DrawableRectangle(left, top, right, bottom));
    }
    // A blob has no file extension to tell the format, so it is named here.
    image.magick("JPEG");
    image.quality(90);
    image.resolutionUnits(Magick::PixelsPerInchResolution);
    image.density(Magick::Geometry(std::size_t(resolution), std::size_t(resolution)));
    Magick::Blob blob;
    image.write(&blob);
    const QByteArray bytes(static_cast<const char*>(blob.data()), qsizetype(blob.length()));
    if (!writeFileAtomically(to, bytes, ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther)) {
      throw std::runtime_error("cannot write " + to.toStdString());
    }
  } catch (const Magick::Exception& e) {
    throw std::runtime_error(e.what());
  }
}

}  // namespace platform::standin
