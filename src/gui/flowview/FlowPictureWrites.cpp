/*
 * Turns a flow's picture into PNG bytes, unless it brings them along, and hands them to the writer
 * in a job of the serial worker, so the caller hears only yes or no.
 */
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
      }) {}

void FlowPictureWrites::write(FlowPicture picture, Finished finished) {
  // The job takes its own copy of the writer: a later setWriter reaches only the writes asked for
  // after it, and no running job reads the member.
  writes_.run([picture = std::move(picture), writer = writer_](
                  const dialogs::DialogWork&) { return writeFlowPicture(picture, writer); },
              std::move(finished));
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
