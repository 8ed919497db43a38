// The picture behind the current flow's diagram: a file of the Flows folder,
// stretched over the diagram or repeated across it.
#include "gui/flowview/CFlowView.h"

#include "app/Logs.h"
#include "controls/DiagramControl.h"
#include "dialogs/tools/BackgroundPictureFolder.h"
#include "gui/shared/FrameBackend.h"
#include "model/flow/FlowGroup.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>

namespace gui {

void CFlowView::showBackground(const FlowGroup& flow) {
  backgroundStretched_ = flow.stretchbackground;
  if (!backgroundRead_ || flow.background != backgroundShown_) {
    backgroundRead_ = true;
    backgroundShown_ = flow.background;
    backgroundPicture_ = QImage();
    const QString path = dialogs::BackgroundPictureFolder(backend_.flowsFolder()).pathOf(flow.background);
    if (!path.isEmpty()) {
      // Decoded on a worker: a large picture or a stalled share never stops the window.
      if (!backgroundReader_) {
        backgroundReader_ = std::make_unique<dialogs::DialogWorker<QImage>>(
            dialogs::DialogWorker<QImage>::Receivers{{}, [this](QImage picture) {
                                                       backgroundPicture_ = std::move(picture);
                                                       diagram_->setBackground(backgroundPicture_, backgroundStretched_);
                                                     }});
      }
      backgroundReader_->start([path](const dialogs::DialogWork&) {
        QImage picture;
        QImageReader reader(path);
        if (QFileInfo(path).size() > dialogs::BackgroundPictureFolder::maxPictureBytes || !reader.read(&picture)) {
          debugLog("CFlowView::showBackground could not read %s", path);
          return QImage();
        }
        return picture;
      });
    } else if (backgroundReader_) {
      backgroundReader_->stop();
    }
  }
  diagram_->setBackground(backgroundPicture_, backgroundStretched_);
}

}  // namespace gui
