// Stand-in for the SWFToVideo component: records a Flash movie (the subset
// of SwfMovie.h, drawn by SwfRaster.h) into an uncompressed AVI file. The
// operations are those the SWF convert type calls, named here by what they
// do, with the number of each in the component's table of operations:
//
//   29 setInputOutput   24 setRegistrationKey   38 movieWidth   39 movieHeight
//   28 setVideoHeight   26 setVideoWidth        48 setCaptureDelay
//   44 frameCount       31 setPlaySpeed         16 record
//   32 lastError        18 stop
//
// The recording: a movie of one frame is recorded for the capture delay (at
// the movie's frame rate, at least one frame); a longer movie gives one AVI
// frame per frame it shows. A movie that cannot be read records nothing;
// `lastError` says why.
//
// Fault switches: swf.create (the component cannot be made), swf.crash (an
// automation error while recording), swf.hang (the recording never ends by
// itself).
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace platform::standin {

struct SwfMovie;

class SwfToVideo {
 public:
  // Asked between frames: true when the recording must end now. It may wait
  // up to the given milliseconds for a reason to end.
  using Interrupted = std::function<bool(std::uint32_t waitMs)>;

  static std::unique_ptr<SwfToVideo> create();
  ~SwfToVideo();

  void setInputOutput(const QString& movie, const QString& video);  // 29
  void setRegistrationKey(const QString& key);                        // 24
  int movieWidth();                                                   // 38
  int movieHeight();                                                  // 39
  void setVideoHeight(int height);                                    // 28
  void setVideoWidth(int width);                                      // 26
  void setCaptureDelay(int milliseconds);                             // 48
  int frameCount();                                                   // 44
  void setPlaySpeed(float speed);                                     // 31
  // Records the movie into the video file. Throws AutomationError. Returns
  // false when `interrupted` ended it (nothing usable was written).
  bool record(const Interrupted& interrupted);  // 16
  QString lastError() const;                    // 32
  void stop();                                  // 18

 private:
  SwfToVideo();
  // Reads the movie once; null when it cannot be read (lastError says why).
  const SwfMovie* movie();

  QString moviePath_, videoPath_, lastError_;
  std::unique_ptr<SwfMovie> movie_;
  bool movieRead_ = false;
  int videoWidth_ = 0, videoHeight_ = 0, captureDelay_ = 0;
  float speed_ = 1.0f;
};

}  // namespace platform::standin
