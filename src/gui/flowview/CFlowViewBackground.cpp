// The picture behind the current flow's diagram: a file of the Flows folder,
// stretched over the diagram or repeated across it.
#include "gui/flowview/CFlowView.h"

#include "app/Logs.h"
#include "controls/DiagramControl.h"
#include "dialogs/tools/BackgroundPictureFolder.h"
#include "gui/mainframe/FrameBackend.h"
#include "model/flow/FlowGroup.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>

namespace gui {

void CFlowView::showBackground(const FlowGroup& flow) {
  if (!backgroundRead_ || flow.background != backgroundShown_) {
    backgroundRead_ = true;
    backgroundShown_ = flow.background;
    QImage picture;
    const QString path = dialogs::BackgroundPictureFolder(backend_.flowsFolder()).pathOf(flow.background);
    if (!path.isEmpty()) {
      QImageReader reader(path);
      if (QFileInfo(path).size() > dialogs::BackgroundPictureFolder::maxPictureBytes || !reader.read(&picture)) {
        debugLog("CFlowView::showBackground could not read %s", path);
        picture = QImage();
      }
    }
    backgroundPicture_ = picture;
  }
  diagram_->setBackground(backgroundPicture_, flow.stretchbackground);
}

}  // namespace gui
