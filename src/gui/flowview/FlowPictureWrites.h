// The pictures of flows the operator saves are written here on a worker
// through the safe writer (a hidden file beside the target, then renamed),
// so a slow disc or a stalled network share never stops the window: the
// diagram is drawn on the GUI thread, the PNG encoded and the file written
// on the worker. Writes go one after another in the order asked; each
// hears on this thread whether its file was written. Made and used on the
// GUI thread; destroying it waits for the write in progress and drops the
// ones still waiting.
#pragma once

#include "dialogs/workers/SerialWorker.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>

namespace gui {

struct FlowPicture {
  QString path;
  // Encoded as PNG on the worker, unless `encoded` already holds the file.
  QImage image;
  QByteArray encoded;
};

class FlowPictureWrites {
 public:
  using Finished = std::function<void(bool written)>;
  // Writes the whole file or nothing; the safe writer unless a test holds it.
  using Writer = std::function<bool(const QString& path, const QByteArray& data)>;

  FlowPictureWrites();
  FlowPictureWrites(const FlowPictureWrites&) = delete;
  FlowPictureWrites& operator=(const FlowPictureWrites&) = delete;

  // Writes `picture` after the writes before it; `finished` hears on this thread.
  void write(FlowPicture picture, Finished finished);
  // A write is running or waiting.
  bool busy() const { return writes_.busy(); }
  void setWriter(Writer writer) { writer_ = std::move(writer); }

 private:
  Writer writer_;
  dialogs::SerialWorker<bool> writes_;  // last: stopped before the rest goes
};

// One picture on the worker: encoded when it is still an image, then written.
bool writeFlowPicture(const FlowPicture& picture, const FlowPictureWrites::Writer& writer);

}  // namespace gui
