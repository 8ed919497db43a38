// What the diagram shows of the files in transfer: a file uploading travels
// as a small picture along its action's arrow (the arrow's curve, reached at
// progress 200), a file downloading shows a bar at the top edge of its
// folder's box; both with the progress text. Read from what the files
// published (their state, action, size and bytes done), never from a
// worker. GUI thread only.
#pragma once

#include "model/files/FileStatus.h"

#include <QPointF>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

class ActiveFiles;
class ActionNodeBase;
class FolderNode;

namespace gui {

// The cubic curve a flying picture follows, from its four control points:
// c = 3 (p1 - p0), b = 3 (p2 - p1) - c, a = (p3 - p0) - c - b.
class FlyingPath {
 public:
  explicit FlyingPath(const std::array<QPointF, 4>& points);
  // The point at progress 0 to 200 (t = progress / 200): p0 at 0, p3 at 200.
  QPointF at(int progress) const;

 private:
  QPointF start_, a_, b_, c_;
};

// The curve from `start` to `end` with its inner points a quarter of the way
// from each end (a distribution's upload, whose arrow belongs to its entry).
std::array<QPointF, 4> straightCurve(const QPointF& start, const QPointF& end);

// `done` of `size` on a scale of `scale` (0 for an empty file, at most scale).
int progressOn(std::uint64_t done, std::uint64_t size, int scale);

// "<name> (<size> bytes)\n<percent>% processed (<kb/s> kb/s)"; `elapsedMs`
// since the transfer was first seen (0: the speed is 0).
QString transferProgressText(const QString& name, std::uint64_t size, std::uint64_t done, std::uint64_t elapsedMs);

// A file in transfer as the diagram shows it.
struct TransferShown {
  FileId id = 0;
  bool upload = false;  // else a download
  const ActionNodeBase* action = nullptr;
  const FolderNode* folder = nullptr;
  const FolderNode* target = nullptr;  // an upload's folder when it is not its action's destination
  QString name;
  QString sourceFolder;  // the folder the file came from, as its record names it
  std::uint64_t size = 0;
  std::uint64_t done = 0;
};

// The files uploading and downloading now (under the list's lock; its cost
// follows the number in transfer, not the number in work).
std::vector<TransferShown> transfersInWork(ActiveFiles& files);

}  // namespace gui
