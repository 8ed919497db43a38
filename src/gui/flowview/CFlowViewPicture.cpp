// The picture of the current flow: drawn from the diagram here, encoded and
// written on the picture worker (FlowPictureWrites).
#include "gui/flowview/CFlowView.h"

#include "gui/presenters/MainMenu.h"

namespace gui {

void CFlowView::writePicture(const QString& path, FlowPictureFormat format, FlowPictureWrites::Finished finished) {
  FlowPicture picture;
  picture.path = path;
  if (format == FlowPictureFormat::svg) {
    picture.encoded = diagram_->renderSvg();
    if (picture.encoded.isEmpty()) {
      finished(false);
      return;
    }
  } else {
    picture.image = diagram_->render();
  }
  pictureWrites_.write(std::move(picture), std::move(finished));
}

}  // namespace gui
