#include "convert/types/ImageReadAhead.h"

#include "app/Logs.h"
#include "convert/ConvertJob.h"
#include "convert/image/ImageMetaExtract.h"
#include "model/files/File.h"
#include "platform/UniqueFd.h"

#include <QFile>

#include <cerrno>
#include <system_error>
#include <fcntl.h>
#include <unistd.h>

namespace {

using Picture = ImageReadAhead::Picture;

// The part of the picture budget the reading ahead may take at most.
constexpr std::int64_t budgetShareDivisor = 8;
constexpr std::chrono::milliseconds noWait{0};

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

bool readWhole(int fd, QByteArray& bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + done, std::size_t(bytes.size() - done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += got;
  }
  return true;
}

// Reads, decodes and draws the file as readImage would, or gives up
// without a word. `own` is the reading's own budget (an eighth of the
// process's, held from it meanwhile): the file, the pixels and the drawing
// never take more.
std::optional<Picture> readPicture(const ImageReadAhead::Next& next, ConvertLimits limits, image::PixelBudget& own) {
  const ImageReadSettings& settings = next.settings;
  const platform::UniqueFd fd(::open(QFile::encodeName(next.path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  Picture picture;
  if (!fd.valid() || ::fstat(fd.get(), &picture.identity) != 0 || !S_ISREG(picture.identity.st_mode)) return {};
  image::PixelBudget::Refusal refusal;
  auto fileShare = image::reserveFrom(&own, picture.identity.st_size, {}, noWait, &refusal);
  if (!fileShare) return {};
  QByteArray bytes(qsizetype(picture.identity.st_size), Qt::Uninitialized);
  if (!readWhole(fd.get(), bytes)) return {};
  const image::ImageFormat format = image::imageFormatOf(bytes);
  // BMP and GIF go through ImageMagick's library, which stays on the worker.
  if (format != image::ImageFormat::jpeg && format != image::ImageFormat::png && format != image::ImageFormat::tiff) {
    return {};
  }
  limits.pixelBudget = nullptr;
  image::DecodeOptions options = decodeOptionsFor(settings, limits);
  if (jpegKeptAsStored(settings, options, bytes) || image::hasPhotoshopLayers(bytes)) return {};
  options.budget = &own;
  options.budgetWait = noWait;
  options.keepGrey = true;
  image::DecodeResult result = image::decodeImage(bytes, options);
  if (result.status != image::DecodeResult::decoded || !result.image) return {};
  if (!drawAtResolution(picture.read, *result.image, settings, {&own, noWait}, nullptr, &refusal)) return {};
  picture.bytes = std::move(bytes);
  return picture;
}

// The reading thread's work: the picture within `share` bytes of its own,
// which `held` holds from the process's budget until the picture's own
// reservations there replace it (the file's bytes and the drawing).
std::optional<Picture> readAhead(const ImageReadAhead::Next& next, const ConvertLimits& limits, std::int64_t share,
                                 image::PixelBudget::Reservation held) {
  const auto start = std::chrono::steady_clock::now();
  image::PixelBudget own(share);
  std::optional<Picture> picture = readPicture(next, limits, own);
  if (!picture) return {};
  picture->reading = std::chrono::steady_clock::now() - start;
  const std::int64_t drawing = picture->read.reservation.bytes();
  picture->read.reservation = {};
  held = {};
  image::PixelBudget* process = limits.pixelBudget.get();
  auto bytesKept = image::reserveFrom(process, picture->bytes.size(), {}, noWait, nullptr);
  auto drawingKept = image::reserveFrom(process, drawing, {}, noWait, nullptr);
  if (!bytesKept || !drawingKept) return {};
  picture->bytesReservation = std::move(*bytesKept);
  picture->read.reservation = std::move(*drawingKept);
  return picture;
}

}  // namespace

ImageReadAhead::ImageReadAhead(NextQueued nextQueued) : nextQueued_(std::move(nextQueued)) {}

ImageReadAhead::~ImageReadAhead() { finishReading(); }

void ImageReadAhead::finishReading() {
  if (reading_.joinable()) reading_.join();
}

void ImageReadAhead::drop() {
  discard();
  // The worker's idle time until the next file is no work on a picture.
  takenAt_.reset();
}

void ImageReadAhead::discard() {
  finishReading();
  target_.reset();
  picture_.reset();
}

std::optional<ImageReadAhead::Picture> ImageReadAhead::take(const ConvertJob& job) {
  if (takenAt_) workerTime_ = std::chrono::steady_clock::now() - *std::exchange(takenAt_, std::nullopt);
  finishReading();
  std::optional<Next> target = std::exchange(target_, std::nullopt);
  std::optional<Picture> picture = std::exchange(picture_, std::nullopt);
  if (!target || !picture) return std::nullopt;
  if (target->record != &job.file || target->action != &job.action || target->path != job.file.tempName ||
      target->settings != imageReadSettingsOf(job.action)) {
    return std::nullopt;
  }
  struct stat now {};
  if (::stat(QFile::encodeName(job.file.tempName).constData(), &now) != 0 || !sameFile(now, picture->identity)) {
    return std::nullopt;
  }
  debugLog("Picture of %s%s read ahead", job.file.folder, job.file.name);
  readingTime_ = picture->reading;
  takenAt_ = std::chrono::steady_clock::now();
  return picture;
}

void ImageReadAhead::startNext(const ConvertLimits& limits) {
  discard();
  std::optional<Next> next = nextQueued_ ? nextQueued_() : std::nullopt;
  if (!next || next->settings.useClippingPath || next->settings.useBackground) return;
  image::PixelBudget* budget = limits.pixelBudget.get();
  const std::int64_t share = (budget ? budget->capacity() : image::PixelBudget::defaultBytes) / budgetShareDivisor;
  image::PixelBudget::Refusal refusal;
  std::optional<image::PixelBudget::Reservation> held = image::reserveFrom(budget, share, {}, noWait, &refusal);
  if (!held) return;
  target_ = next;
  try {
    reading_ = std::thread([this, next = std::move(*next), limits, share, held = std::move(*held)]() mutable {
      try {
        picture_ = readAhead(next, limits, share, std::move(held));
      } catch (const std::exception&) {
        // Nothing read ahead: the file's turn reads it as before.
      }
    });
  } catch (const std::system_error&) {
    // No thread now: the file's turn reads it as before.
    target_.reset();
  }
}
