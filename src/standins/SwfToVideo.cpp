/*
 * Turns a movie file into a video file in one blocking call. The setters only store values; the
 * movie is read on the first call that needs it and kept until new paths are set. `record` wants
 * the video size set beforehand to exactly the movie's, and reports a failure through `lastError_`
 * while still returning true, so false means only that it was interrupted.
 */
#include "standins/SwfToVideo.h"

#include "standins/StandinFaults.h"
#include "standins/SwfAviFile.h"
#include "standins/SwfMovie.h"
#include "standins/SwfRaster.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace platform::standin {

std::unique_ptr<SwfToVideo> SwfToVideo::create() {
  if (faultSwitchOn("swf.create")) return nullptr;
  return std::unique_ptr<SwfToVideo>(new SwfToVideo);
}

SwfToVideo::SwfToVideo() = default;
// Defined here because destroying `movie_` needs the complete SwfMovie, which the header only
// declares.
SwfToVideo::~SwfToVideo() = default;

// Dropping the kept movie makes the next query read the new path.
void SwfToVideo::setInputOutput(const QString& movie, const QString& video) {
  moviePath_ = movie;
  videoPath_ = video;
  movie_.reset();
  movieRead_ = false;
}

void SwfToVideo::setRegistrationKey(const QString&) {}

const SwfMovie* SwfToVideo::movie() {
  if (movieRead_) return movie_.get();
  // Set before the attempt, so a file that failed is not read again until the paths are set anew.
  movieRead_ = true;
  QFile file(moviePath_);
  if (!file.open(QIODevice::ReadOnly)) {
    lastError_ = QStringLiteral("Cannot open %1: %2").arg(moviePath_, file.errorString());
    return nullptr;
  }
  try {
    // One byte over the limit is enough to tell a file that is too large from one of exactly the
    // largest size.
    movie_ = std::make_unique<SwfMovie>(readSwfMovie(file.read(SwfMovie::maxFileBytes + 1)));
  } catch (const SwfError& e) {
    lastError_ = QString::fromUtf8(e.what());
  }
  return movie_.get();
}

int SwfToVideo::movieWidth() { return movie() ? movie_->width : 0; }
int SwfToVideo::movieHeight() { return movie() ? movie_->height : 0; }
void SwfToVideo::setVideoHeight(int height) { videoHeight_ = height; }
void SwfToVideo::setVideoWidth(int width) { videoWidth_ = width; }
void SwfToVideo::setCaptureDelay(int milliseconds) { captureDelay_ = milliseconds; }
// The header's count; `record` goes by the frames actually read, which may differ.
int SwfToVideo::frameCount() { return movie() ? movie_->frameCount : 0; }
void SwfToVideo::setPlaySpeed(float speed) { speed_ = speed; }
QString SwfToVideo::lastError() const { return lastError_; }
void SwfToVideo::stop() {}

bool SwfToVideo::record(const Interrupted& interrupted) {
  if (faultSwitchOn("swf.crash")) {
    lastError_ = QStringLiteral("The recorder stopped unexpectedly");
    throw AutomationError("The server threw an exception.");
  }
  if (faultSwitchOn("swf.hang")) {
    while (!interrupted(1000)) {
    }
    return false;
  }
  const SwfMovie* source = movie();
  if (!source || source->frames.empty()) {
    if (source) lastError_ = QStringLiteral("The movie shows no frame");
    return true;
  }
  // The video has the movie's size: the only size this recorder draws.
  if (videoWidth_ != source->width || videoHeight_ != source->height) {
    lastError_ = QStringLiteral("The video size %1x%2 differs from the movie's").arg(videoWidth_).arg(videoHeight_);
    return true;
  }
  // With a rate of 25 and speed 2 the video runs at 50; a movie without a rate gets 12, whatever
  // the speed.
  const double rate = source->frameRate > 0 ? source->frameRate * std::max(0.01, double(speed_)) : 12;
  // A still at 12 frames per second with a delay of 3000 ms gives 36 frames; a delay of zero or
  // less gives one.
  const std::size_t frames =
      source->frames.size() == 1
          ? std::size_t(std::max(1.0, std::ceil(std::max(captureDelay_, 0) * rate / 1000.0)))
          : source->frames.size();
  AviWriter video(videoPath_, source->width, source->height, rate);
  if (!video.isOpen()) {
    lastError_ = QStringLiteral("Cannot write %1").arg(videoPath_);
    return true;
  }
  QByteArray picture;
  const SwfFrame* drawn = nullptr;
  for (std::size_t i = 0; i < frames; ++i) {
    if (interrupted(0)) {
      // The file is closed before it is removed, here and on the failure below.
      video.close();
      QFile::remove(videoPath_);
      return false;
    }
    // The index stays at 0 for a still, so its single picture is drawn once and added repeatedly.
    const SwfFrame& frame = source->frames[std::min(i, source->frames.size() - 1)];
    // A frame that shows what the last one showed is not drawn again.
    if (&frame != drawn) {
      picture = renderSwfFrame(*source, frame);
      drawn = &frame;
    }
    if (!video.addFrame(picture)) {
      lastError_ = QStringLiteral("The video of %1 would be too large").arg(moviePath_);
      video.close();
      QFile::remove(videoPath_);
      return true;
    }
  }
  if (!video.close()) {
    lastError_ = QStringLiteral("Cannot write %1").arg(videoPath_);
    QFile::remove(videoPath_);
  }
  return true;
}

}  // namespace platform::standin
