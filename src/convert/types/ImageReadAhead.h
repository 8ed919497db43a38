// The picture of the conversion worker's next queued Create PDF file, read,
// decoded and drawn on a second thread while the worker converts the
// current one, so that the two cores work at once. It is only a
// cache: the file stays in its queue and the worker converts it in its
// turn as before (its outputs, logs and state changes in the same order,
// on the worker's thread); the picture read ahead replaces the reading only
// when, at that turn, it is the same record, the same action settings and
// the same file on disk (device, inode, size, modification and change
// times). Anything the ahead reading cannot do as the worker would without
// a trace of its own (a clipping path, a background, the convert program, a
// JPEG that goes in as it is, Photoshop layers, a damaged file, a budget
// held by other pictures) is left to the turn, which then reads as before.
//
// At most one file ahead; its file, pixels and drawing come from the
// process's picture budget without waiting, and only while they take at
// most an eighth of it. One thread at a time, owned and joined here.
#pragma once

#include "convert/types/ImageRead.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include <sys/stat.h>

struct ConvertJob;
struct ConvertLimits;

class ImageReadAhead {
 public:
  // The next queued file as the worker's queue shows it: the record and the
  // action only to compare with (never used off the worker's thread), the
  // temporary copy's path and the action's settings as values.
  struct Next {
    const void* record = nullptr;
    const void* action = nullptr;
    QString path;
    ImageReadSettings settings;
  };
  // Looks at the worker's queue (under its lock); none when nothing waits
  // or the next file is not a Create PDF.
  using NextQueued = std::function<std::optional<Next>()>;

  explicit ImageReadAhead(NextQueued nextQueued);
  ~ImageReadAhead();
  ImageReadAhead(const ImageReadAhead&) = delete;
  ImageReadAhead& operator=(const ImageReadAhead&) = delete;

  // What was read: the drawn picture (without its metadata), and the
  // file's bytes for the metadata, which the worker makes (its trace lines
  // in their place).
  struct Picture {
    ReadImage read;
    QByteArray bytes;
    image::PixelBudget::Reservation bytesReservation;
    struct stat identity {};
    // How long the reading and decoding took.
    std::chrono::steady_clock::duration reading{};
  };

  // The picture read ahead for the job's file when it is still the same
  // file with the same settings; none otherwise. Waits for the reading
  // under way; what was read for another file is dropped.
  std::optional<Picture> take(const ConvertJob& job);
  // Starts reading the next queued file, when there is one it may read.
  void startNext(const ConvertLimits& limits);
  // Whether the next file is read ahead even after a picture was taken from
  // here, rather than left to the worker. With a decode of R and the
  // worker's d for a drawn picture (encoding, writing, flushing),
  // reading every file ahead takes max(R, d) a file and leaving every
  // other one to the worker R/2 + d: the first when d is above R/2 (slow
  // flushes under disk load), the second otherwise. By the last taken.
  bool readsEveryFile() const { return 2 * workerTime_ > readingTime_; }
  // Waits for the reading under way and drops what was read (the worker
  // pauses, stops or finds its queue empty).
  void drop();
  // Waits for the reading under way; what it read stays for the turn.
  void finishReading();

 private:
  // Waits for the reading under way and drops what was read.
  void discard();

  const NextQueued nextQueued_;
  std::optional<Next> target_;
  // When the last picture read ahead was taken; the worker's time since is
  // its work on a decoded picture.
  std::optional<std::chrono::steady_clock::time_point> takenAt_;
  std::chrono::steady_clock::duration readingTime_{};
  std::chrono::steady_clock::duration workerTime_{};
  // Written by the reading thread, read after it is joined.
  std::optional<Picture> picture_;
  std::thread reading_;
};
