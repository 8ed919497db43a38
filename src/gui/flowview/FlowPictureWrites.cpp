#include "gui/flowview/FlowPictureWrites.h"

#include "app/Logs.h"
#include "platform/AtomicFile.h"

#include <QBuffer>

namespace gui {

FlowPictureWrites::FlowPictureWrites()
    : writer_([](const QString& path, const QByteArray& data) {
        // Pictures are for anyone to look at.
        return platform::writeFileAtomically(path, data,
                                             platform::ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther);
      }),
      worker_({{}, [this](bool written) { done(written); }}) {}

void FlowPictureWrites::write(FlowPicture picture, Finished finished) {
  waiting_.push_back({std::move(picture), std::move(finished)});
  if (!worker_.running()) startNext();
}

void FlowPictureWrites::startNext() {
  if (waiting_.empty()) return;
  Pending next = std::move(waiting_.front());
  waiting_.pop_front();
  current_ = std::move(next.finished);
  worker_.start([picture = std::move(next.picture), writer = writer_](const dialogs::DialogWork&) {
    return writeFlowPicture(picture, writer);
  });
}

void FlowPictureWrites::done(bool written) {
  // Taken first: the receiver may ask for the next write itself.
  const Finished finished = std::move(current_);
  current_ = nullptr;
  if (finished) finished(written);
  if (!worker_.running()) startNext();
}

bool writeFlowPicture(const FlowPicture& picture, const FlowPictureWrites::Writer& writer) {
  QByteArray data = picture.encoded;
  if (data.isEmpty()) {
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (picture.image.isNull() || !picture.image.save(&buffer, "PNG")) {
      debugLog("picture of flow %s: could not be encoded", picture.path);
      return false;
    }
  }
  const bool written = writer(picture.path, data);
  if (!written) debugLog("picture of flow %s: could not be written", picture.path);
  return written;
}

}  // namespace gui
