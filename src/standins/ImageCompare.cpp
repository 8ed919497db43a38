/*
 * Compares two images pixel by pixel with ImageMagick and keeps a verdict and a markup image. The
 * order is load(), compare(), then result() and saveMarkup(); options are read when compare()
 * runs, so they must be set before it. A new load() clears the previous outcome.
 */
#include "standins/ImageCompare.h"

#include "io/AsideFile.h"
#include "standins/StandinFaults.h"

#include <Magick++.h>

#include <QFile>

#include <algorithm>
#include <mutex>
#include <string>

namespace platform::standin {
namespace {

// Bytes in and out: ImageMagick would read "[...]" or "name:" in a path as a
// frame selection or a coder.
bool readImage(const QString& path, Magick::Image& image) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.readAll();
  try {
    image.read(Magick::Blob(bytes.constData(), std::size_t(bytes.size())));
    return true;
  } catch (const Magick::Exception&) {
    return false;
  }
}

}  // namespace

// Constructor and destructor are defined here because the header only declares Magick::Image, and
// unique_ptr needs the full type to delete it.
ImageCompare::ImageCompare() = default;
ImageCompare::~ImageCompare() = default;

std::unique_ptr<ImageCompare> ImageCompare::create() {
  if (faultSwitchOn("imagecompare.create")) return nullptr;
  static std::once_flag once;
  // ImageMagick is set up once per process, before the first image is made.
  std::call_once(once, [] { Magick::InitializeMagick(nullptr); });
  return std::unique_ptr<ImageCompare>(new ImageCompare);
}

std::uint32_t ImageCompare::option(Operation which, std::uint32_t fallback) const {
  const auto it = options_.find(which);
  return it == options_.end() ? fallback : it->second;
}

int ImageCompare::load(const QString& first, const QString& second) {
  if (faultSwitchOn("imagecompare.load")) return 1;
  // Both files are read into locals first: when either fails, the earlier pair and its outcome
  // stay as they were.
  auto a = std::make_unique<Magick::Image>();
  auto b = std::make_unique<Magick::Image>();
  if (!readImage(first, *a) || !readImage(second, *b)) return 1;
  first_ = std::move(a);
  second_ = std::move(b);
  different_ = false;
  markup_.reset();
  return 0;
}

void ImageCompare::compare() {
  if (faultSwitchOn("imagecompare.crash")) throw AutomationError("The object invoked has disconnected from its clients.");
  if (!first_ || !second_) throw AutomationError("No images loaded");
  try {
    Magick::Image reference = *first_;
    Magick::Image other = *second_;
    const double total = double(reference.columns()) * double(reference.rows());
    if (reference.columns() != other.columns() || reference.rows() != other.rows()) {
      // Sizes that differ are a difference; the markup is the first image.
      different_ = true;
      markup_ = std::make_unique<Magick::Image>(reference);
      return;
    }
    using MagickCore::Quantum;  // QuantumRange names it unqualified
    reference.colorFuzz(double(QuantumRange) * option(threshold, 10) / 100.0);
    const std::uint32_t colour = option(markupColour, 0xFFFFFFFF);
    const bool paint = option(markupMode, 3) != 0;
    // The option holds red in its lowest byte, so the bytes are written out from low to high:
    // 0x000080FF gives "#ff8000".
    reference.artifact("compare:highlight-color",
                       colour == 0xFFFFFFFF || !paint
                           ? std::string(paint ? "red" : "none")
                           : QStringLiteral("#%1%2%3")
                                 .arg(colour & 0xFF, 2, 16, QLatin1Char('0'))
                                 .arg((colour >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
                                 .arg((colour >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
                                 .toStdString());
    // An opacity of 80 keeps 80 percent of the image visible, so the white laid over unchanged
    // pixels gets an alpha of 0.2. Values over 100 count as 100.
    const double visible = std::clamp<std::uint32_t>(option(opacity, 50), 0, 100) / 100.0;
    reference.artifact("compare:lowlight-color", "rgba(255,255,255," + std::to_string(1.0 - visible) + ")");
    double differing = 0;
    Magick::Image difference = reference.compare(other, MagickCore::AbsoluteErrorMetric, &differing);
    // Either limit is enough. With the defaults, 10 differing pixels of 10000 count by area, and 3
    // of 25 count by percent (12). The test for more than 0 keeps equal images equal when a limit
    // is set to 0.
    different_ = differing > 0 && (differing >= option(area, 10) || differing * 100.0 / total >= option(percent, 10));
    markup_ = std::make_unique<Magick::Image>(difference);
  } catch (const Magick::Exception& e) {
    throw AutomationError(e.what());
  }
}

int ImageCompare::saveMarkup(const QString& path) {
  if (!markup_) return 1;
  try {
    Magick::Blob encoded;
    // A copy is switched to JPEG, so markup_ keeps its own format and can be saved again.
    Magick::Image image = *markup_;
    image.magick("JPEG");
    image.write(&encoded);
    const QByteArrayView bytes(static_cast<const char*>(encoded.data()), qsizetype(encoded.length()));
    return io::writeWholeFile(path, bytes, io::deliveryMode()) ? 0 : 1;
  } catch (const Magick::Exception&) {
    return 1;
  }
}

}  // namespace platform::standin
