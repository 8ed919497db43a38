// The picture of the current flow: drawn from the diagram here, encoded and
// written on the picture worker (FlowPictureWrites).
#include "gui/flowview/CFlowView.h"

#include "gui/mainframe/MainMenu.h"

#include <QEventLoop>

#include <optional>

namespace gui {

bool CFlowView::writePicture(const QString& path, FlowPictureFormat format) {
  FlowPicture picture;
  picture.path = path;
  if (format == FlowPictureFormat::svg) {
    picture.encoded = diagram_->renderSvg();
    if (picture.encoded.isEmpty()) return false;
  } else {
    picture.image = diagram_->render();
  }
  std::optional<bool> written;
  QEventLoop loop;
  pictureWrites_.write(std::move(picture), [&](bool ok) {
    written = ok;
    loop.quit();
  });
  // The report comes through the event loop, never within write.
  if (!written) loop.exec(QEventLoop::ExcludeUserInputEvents);
  return written.value_or(false);
}

}  // namespace gui
