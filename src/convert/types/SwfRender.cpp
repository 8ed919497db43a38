// The body of the Render SWF convert type (ConvertTypes.h): the movie is
// recorded into an AVI file by the SWFToVideo component, one frame is taken
// out of it and saved in the action's output format or made into a
// one-page PDF by the image PDF writer.
#include "actions/AConvert.h"
#include "app/CWException.h"
#include "app/Logs.h"
#include "app/PathFailures.h"
#include "convert/ConvertEngines.h"
#include "convert/ConvertJob.h"
#include "convert/ConvertTypes.h"
#include "convert/ExternalProgram.h"
#include "convert/types/ImagePdf.h"
#include "io/AsideFile.h"
#include "model/files/File.h"
#include "model/files/FileNameText.h"
#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/Paths.h"
#include "standins/StandinFaults.h"
#include "standins/SwfAviFile.h"
#include "standins/SwfToVideo.h"

#include <Magick++.h>

#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <mutex>

namespace {

using platform::standin::AutomationError;
using platform::standin::SwfToVideo;

constexpr unsigned long classNotRegistered = 0x80040154ul;
// GDI+'s status of an image that cannot be made or saved (Win32Error).
constexpr unsigned long imageStatusError = 7;

// The values index `encoders` and are compared with renderOutput(), so both lists must keep the
// same order. outputCount sizes the table and is the upper bound renderSWF checks.
enum Output : int { toPdf = 0, toJpeg, toPng, toTiff, toBmp, toGif, outputCount };
// The toPdf entry only keeps the positions aligned: renderSWF sends PDF output to imageToPdf and
// returns before saveFrame reads this table.
constexpr const char* encoders[outputCount] = {"JPEG", "JPEG", "PNG", "TIFF", "BMP3", "GIF"};

void initialiseMagickOnce() {
  static std::once_flag once;
  std::call_once(once, [] { Magick::InitializeMagick(nullptr); });
}

// Operation 16 under the worker's stop and time limit.
void recordMovie(ConvertJob& job, SwfToVideo& component) {
  // An absolute tick, so the limit covers the whole recording, however many waits the component
  // makes.
  const std::uint64_t deadline = platform::tickCount() + job.limits.programMs;
  bool stopped = false;
  // The component calls back whenever it would wait; true tells it to give up. Waiting on the stop
  // event instead of sleeping lets a stop take effect at once. The wait is cut at the deadline:
  // with 300 ms left, a request for 1000 ms waits 300.
  const bool completed = component.record([&](std::uint32_t waitMs) {
    const std::uint64_t now = platform::tickCount();
    // Tested before the subtraction below, which is unsigned and would wrap to a huge wait once
    // the deadline has passed.
    if (now >= deadline) return true;
    if (job.stopEvent.wait(std::uint32_t(std::min<std::uint64_t>(waitMs, deadline - now)))) {
      stopped = true;
      return true;
    }
    return platform::tickCount() >= deadline;
  });
  if (completed) return;
  // `stopped` is set only when the event ended the wait, so an unfinished recording without it ran
  // into the time limit.
  if (stopped) {
    // Set again for the worker's loop.
    job.stopEvent.set();
    throwW("Vandrel disconnecting");
  }
  writelog("SWF recording for %s%s did not end within %u seconds and was ended", job.file.folder, job.file.name,
           job.limits.programMs / 1000);
  throwW("SWF recording did not end within %u seconds", job.limits.programMs / 1000);
}

// Steps 5 of the recording; a component failure retries the file.
void record(ConvertJob& job, SwfToVideo& component, const QString& aviPath, int& movieFrames) {
  const actions::AConvert& action = job.action;
  const auto& swf = action.typeSettings<actions::SwfRenderSettings>();
  try {
    component.setInputOutput(job.file.tempName, aviPath);
    component.setRegistrationKey(QString());
    const int width = component.movieWidth();
    const int height = component.movieHeight();
    // The video takes the movie's own size, so the frame is neither scaled nor cropped by a size
    // set here.
    component.setVideoHeight(height);
    component.setVideoWidth(width);
    component.setCaptureDelay(swf.singleFrameDelay);
    movieFrames = component.frameCount();
    // A movie of one frame is captured after the configured delay plus 100 (a setting of 500 gives
    // 600); a longer movie is captured without delay. The frame count also goes back to renderSWF,
    // which uses it to choose the frame.
    component.setCaptureDelay(movieFrames == 1 ? swf.singleFrameDelay + 100 : 0);
    component.setPlaySpeed(1.0f);
    recordMovie(job, component);
  } catch (const AutomationError& e) {
    const QString message = QString::fromUtf8(e.what());
    debugLog("CConvert::renderSWF pswf crasg %s %x %lu %s", job.file.name, e.code(), e.code(), message);
    // These calls go to the component that has just failed and may throw as well. Catching that
    // here makes sure the error below is still the one thrown.
    try {
      debugLog("CConvert::renderSWF pswf %s", component.lastError());
      component.stop();
    } catch (const AutomationError& inner) {
      debugLog("COM error %lu error %s %s %s", inner.code(), QString::fromUtf8(inner.what()), QString(), QString());
    }
    throwW("SWF dll crashed");
  }
}

// A frame has no resolution of its own: GDI+ gives a bitmap made in memory
// the screen's.
constexpr double frameDpi = 96.0;

// The frame, a DIB (header and bottom-up BGR rows), as a bitmap.
image::RgbBitmap bitmapOfFrame(const QByteArray& dib) {
  image::RgbBitmap bitmap;
  // Width and height stand at bytes 4 and 8 of the DIB header, little-endian; the pixel rows start
  // after its 40 bytes.
  bitmap.width = qFromLittleEndian<std::int32_t>(dib.constData() + 4);
  bitmap.height = qFromLittleEndian<std::int32_t>(dib.constData() + 8);
  bitmap.xDpi = bitmap.yDpi = frameDpi;
  const std::size_t width = std::size_t(bitmap.width);
  // DIB rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16. The
  // bitmap's own rows are packed without padding, so the two offsets below differ.
  const std::size_t stride = (width * 3 + 3) & ~std::size_t(3);
  bitmap.pixels.resize(width * 3 * std::size_t(bitmap.height));
  const auto* rows = reinterpret_cast<const std::uint8_t*>(dib.constData()) + 40;
  for (int row = 0; row < bitmap.height; ++row) {
    // Row 0 of the bitmap is the last one stored: with a height of 3, rows 0, 1, 2 are read from
    // stored rows 2, 1, 0.
    const std::uint8_t* in = rows + std::size_t(bitmap.height - 1 - row) * stride;
    std::uint8_t* out = bitmap.pixels.data() + std::size_t(row) * width * 3;
    for (std::size_t x = 0; x < width; ++x, in += 3, out += 3) {
      // Swaps blue and red, as the DIB stores BGR and the bitmap holds RGB.
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
  }
  return bitmap;
}

Magick::Image imageOfFrame(const image::RgbBitmap& frame, const QString& aviPath) {
  try {
    return Magick::Image(std::size_t(frame.width), std::size_t(frame.height), "RGB", Magick::CharPixel,
                         frame.pixels.data());
  } catch (const Magick::Exception&) {
    throwFailAt(aviPath, "Error opening dib from frame %s %lu %x", aviPath, imageStatusError, imageStatusError);
  }
}

// Encodes in memory first, so a failure in the encoder leaves no partly written file behind.
void saveFrame(ConvertJob& job, Magick::Image& image, const QString& targetName) {
  const actions::AConvert& action = job.action;
  const QString target = platform::joinPath(destinationFolderPath(job), targetName);
  Magick::Blob encoded;
  try {
    // Settings outside 1 to 100 are pulled to the nearer end: 0 becomes 1 and 150 becomes 100.
    image.quality(std::size_t(std::clamp(action.quality, 1, 100)));
    if (action.renderOutput() == toTiff) image.compressType(MagickCore::LZWCompression);
    // A 24-bit picture, as the frame is, whatever few colours it holds.
    image.type(Magick::TrueColorType);
    image.magick(encoders[action.renderOutput()]);
    image.write(&encoded);
  } catch (const Magick::Exception&) {
    throwAt(target, "Error saving %s %lu %x", target, imageStatusError, imageStatusError);
  }
  // Written aside in the temporary folder, then moved in with the overwrite rule.
  const QString aside = platform::joinPath(job.tempFolder, QStringLiteral("encoded.") + targetName);
  const QByteArrayView bytes(static_cast<const char*>(encoded.data()), qsizetype(encoded.length()));
  // The message names the destination path, not the temporary one, as that is the file the user
  // expects.
  if (!io::writeWholeFile(aside, bytes, io::deliveryMode())) {
    throwAt(target, "Error saving %s %lu %x", target, imageStatusError, imageStatusError);
  }
  moveToDestination(job, aside, targetName);
}

}  // namespace

void renderSWF(ConvertJob& job) {
  File& file = job.file;
  const actions::AConvert& action = job.action;
  job.engines.initEngines(action);
  std::unique_ptr<SwfToVideo> component = SwfToVideo::create();
  if (!component) throwFail("Could not load SWFToVideo.DLL (%lu %x)", classNotRegistered, classNotRegistered);
  // Checked before the recording starts, and it keeps the index into `encoders` in range later on.
  if (action.renderOutput() < 0 || action.renderOutput() >= outputCount) throwFail("Could not load codec for image");
  const QString aviPath = platform::joinPath(job.tempFolder, changeExtension(file.name, QStringLiteral("avi"), true));
  int movieFrames = 0;
  record(job, *component, aviPath, movieFrames);
  // Read while the component still exists; it is needed only if the AVI file turns out not to
  // open.
  const QString reason = component->lastError();
  // The component is released before the file it recorded is opened for reading.
  component.reset();
  unsigned long error = 0;
  const auto avi = platform::standin::AviFile::open(aviPath, error);
  if (!avi) {
    // Added: why the component recorded nothing.
    if (!reason.isEmpty()) writelog("SWF movie %s%s could not be recorded: %s", file.folder, file.name, reason);
    throwFailAt(aviPath, "Error opening %s (%lu %x)", aviPath, error, error);
  }
  const platform::standin::AviStream* stream = avi->videoStream(0);
  if (!stream) throwFailAt(aviPath, "Error getting stream %s (%lu %x)", aviPath, platform::standin::aviErrorNoData,
                       platform::standin::aviErrorNoData);
  const long first = stream->start();
  const long length = stream->length();
  const auto frames = stream->openFrames();
  if (!frames) throwFailAt(aviPath, "Error getting frame from stream %s", aviPath);
  // Mended: 100 percent takes the last frame (the stream's length is one past it).
  const int framePct = action.typeSettings<actions::SwfRenderSettings>().framePct;
  // With 200 frames, 25 percent gives frame 50, and 100 percent gives 200, which the clamp below
  // turns into 199. The product is made in 64 bits because long has only 32 on some platforms. A
  // one-frame movie uses the last frame recorded.
  long take = movieFrames == 1 ? length - 1 : long(std::int64_t(length) * framePct / 100);
  // The inner max keeps the upper bound from falling below 0 when the stream is empty, as clamp
  // needs ordered bounds.
  take = std::clamp(take, 0L, std::max(0L, length - 1));
  // `take` counts from the start of the stream, so the stream's first frame number is added: first
  // 10 and take 50 ask for frame 60.
  const std::optional<QByteArray> dib = frames->frame(first + take);
  if (!dib) {
    debugLog("CConvert::renderSWF %s swf frames : %i avi frames %i startframe %i grabframe %i", file.name, movieFrames,
             length, first, take);
    throwFailAt(aviPath, "Error getting dib from frame %s", aviPath);
  }
  image::RgbBitmap frame = bitmapOfFrame(*dib);
  if (action.renderOutput() == toPdf) {
    // The frame is moved out, so the callback can supply it only once, and nothing may use `frame`
    // after this.
    imageToPdf(job, [&frame] { return ReadImage{std::move(frame), nullptr, false, {}, {}}; });
    return;
  }
  // Must come before the first Magick object is made in this function.
  initialiseMagickOnce();
  Magick::Image image = imageOfFrame(frame, aviPath);
  // Only the name is taken from outputPath; saveFrame gets the folder from destinationFolderPath.
  saveFrame(job, image, QFileInfo(job.outputPath).fileName());
}
