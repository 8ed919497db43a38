/*
 * Works out what the diagram draws for files in transfer: a point on a cubic curve, a share of a
 * scale, a progress text and the list of files uploading or downloading. The curve and progress
 * functions only calculate from their arguments, while transfersInWork reads the shared list under
 * its lock.
 */
#include "gui/flowview/TransferOverlay.h"

#include "model/files/ActiveFiles.h"
#include "platform/Format.h"

#include <algorithm>

namespace gui {

FlyingPath::FlyingPath(const std::array<QPointF, 4>& p) : start_(p[0]) {
  c_ = 3.0 * (p[1] - p[0]);
  b_ = 3.0 * (p[2] - p[1]) - c_;
  a_ = (p[3] - p[0]) - c_ - b_;
}

QPointF FlyingPath::at(int progress) const {
  // Progress outside 0 to 200 stays at an end of the curve.
  const double t = std::clamp(progress, 0, 200) / 200.0;
  return a_ * (t * t * t) + b_ * (t * t) + c_ * t + start_;
}

std::array<QPointF, 4> straightCurve(const QPointF& start, const QPointF& end) {
  return {start, start * 0.75 + end * 0.25, start * 0.25 + end * 0.75, end};
}

int progressOn(std::uint64_t done, std::uint64_t size, int scale) {
  if (size == 0) return 0;
  // Multiplied before dividing to keep the fraction: 50 of 200 on a scale of 100 gives 25. More
  // done than the size counts as full.
  return int(std::min<std::uint64_t>(done, size) * std::uint64_t(scale) / size);
}

QString transferProgressText(const QString& name, std::uint64_t size, std::uint64_t done, std::uint64_t elapsedMs) {
  const double percent = size == 0 ? 0.0 : double(done) * 100.0 / double(size);
  // Bytes per millisecond equal thousands of bytes per second, so no factor is needed.
  const double speed = elapsedMs == 0 ? 0.0 : double(done) / double(elapsedMs);
  return platform::formatText("%s (%llu bytes)\n%.0f%% processed (%.0f kb/s)", name, static_cast<unsigned long long>(size),
                              percent, speed);
}

std::vector<TransferShown> transfersInWork(ActiveFiles& files) {
  std::vector<TransferShown> shown;
  // Held until the return, because the File pointers are used inside the loops.
  const ActiveFilesLock lock = files.lock();
  for (const int state : {int(fileUploading), int(fileDownloading)}) {
    for (const File* file : files.filesInState(state)) {
      const std::shared_ptr<const FileStatus> status = file->status();
      shown.push_back({status->id, state == fileUploading, status->action, status->hotFolder, status->uploadTarget,
                       status->name,
                       status->folder, status->size, file->published()->bytesDone.load()});
    }
  }
  return shown;
}

}  // namespace gui
