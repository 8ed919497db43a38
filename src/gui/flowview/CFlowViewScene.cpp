// The flow view draws the diagram its scene describes (DiagramScene): the
// walked boxes and their arrows first, then, box by box, the collapses of
// templates and the links of folders (virtual actions, mail folders), the
// status labels and alerts of folder boxes; a box first met as the end of
// such a link is made when its link is.
#include "gui/flowview/CFlowView.h"

#include "controls/DiagramItems.h"
#include "gui/flowview/DiagramImages.h"
#include "gui/flowview/DiagramScene.h"
#include "model/flow/FlowGroup.h"
#include "model/flow/FlowModel.h"

#include <QPainter>

namespace gui {

namespace flowscene {
QColor fromColorRef(unsigned colour) {
  return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

constexpr QSizeF folderBoxSize(64, 48);
constexpr QSizeF templateBoxSize(24, 24);
}  // namespace flowscene

void CFlowView::showScene(DiagramScene scene, bool editable) {
  for (std::size_t i = 0; i < scene.quorvaneBoxes.size(); ++i) {
    pseudoOwner_[scene.quorvaneBoxes[i].get()] = scene.quorvaneOwners[i];
    pseudoBoxes_.push_back(std::move(scene.quorvaneBoxes[i]));
  }
  std::vector<controls::DiagramBox*> made;
  auto makeBoxes = [&](std::size_t upTo) {
    while (made.size() < upTo) {
      const SceneBox& described = scene.boxes[made.size()];
      const bool isTemplate = described.kind == SceneBoxKind::fileTemplate;
      controls::DiagramBox& box = diagram_->createBox(
          QRectF(QPointF(0, 0), isTemplate ? flowscene::templateBoxSize : flowscene::folderBoxSize));
      box.moveTo(described.corner);
      remember(*described.node, box);
      if (!described.text.isEmpty()) box.setText(described.text);
      if (!described.secondText.isEmpty()) box.setSecondText(described.secondText);
      if (!described.toolTip.isEmpty()) box.setToolTip(described.toolTip);
      box.expandable = described.expandable;
      if (isTemplate) {
        QImage picture = images_->image(described.image).scaled(24, 24);
        if (described.alertBadge) {
          QPainter p(&picture);
          p.drawImage(QRectF(9, 9, 15, 15), images_->image(DiagramImages::alertMark));
        }
        box.setPicture(picture);
      } else {
        if (described.kind == SceneBoxKind::folder) box.setFrameColour(QColor(0xFF, 0, 0));
        box.setPicture(folderPicture(*static_cast<FolderNode*>(described.node), described.kind == SceneBoxKind::quorvane));
      }
      made.push_back(&box);
    }
  };
  std::size_t next = 0;
  auto drawArrows = [&](int afterBox) {
    for (; next < scene.arrows.size() && scene.arrows[next].afterBox == afterBox; ++next) {
      const SceneArrow& described = scene.arrows[next];
      makeBoxes(std::size_t(std::max(described.origin, described.destination)) + 1);
      controls::DiagramArrow& arrow =
          diagram_->createArrow(*made[std::size_t(described.origin)], *made[std::size_t(described.destination)]);
      // The palette's text colour: black on a light palette, light on a dark one.
      arrow.setColour(described.textColour ? palette().color(QPalette::Text) : flowscene::fromColorRef(described.colour));
      if (described.dashed) arrow.setDashed(true);
      if (described.lineStyle != Qt::SolidLine) arrow.setLineStyle(described.lineStyle);
      if (!described.label.isEmpty()) arrow.setLabel(described.label);
      if (!described.secondText.isEmpty()) arrow.setSecondText(described.secondText);
      if (!described.toolTip.isEmpty()) arrow.setToolTip(described.toolTip);
      arrow.tag = described.tag;
      // An action's or virtual action's own icon rides on its arrow.
      if (described.element) {
        if (const QImage icon = nodeIcon(*described.element); !icon.isNull()) arrow.setPicture(icon);
      }
      if (described.labelled) labelledActions_.insert(described.tag);
      if (described.element) arrows_[described.element] = &arrow;
      if (described.entry >= 0) entryArrows_[{described.tag, described.entry}] = &arrow;
      if (const auto& shape = described.shape) {
        arrow.setInnerPoints(QPointF((*shape)[0], (*shape)[1]), QPointF((*shape)[2], (*shape)[3]));
      }
    }
  };
  std::size_t walked = 0;
  while (walked < scene.boxes.size() && scene.boxes[walked].walked) ++walked;
  makeBoxes(walked);
  drawArrows(-1);
  showBackground(*scene.flow);
  diagram_->setEditable(editable);
  diagram_->setDocumentBounds(QRectF(QPointF(0, 0), QSizeF(scene.extent.x(), scene.extent.y())));
  for (std::size_t i = 0; i < walked; ++i) {
    FlowNode* node = scene.boxes[i].node;
    controls::DiagramBox* box = made[i];
    if (auto* t = dynamic_cast<templateType*>(node); t && box->expandable && !t->expanded) {
      diagram_->collapse(*box);
    } else if (auto* folder = dynamic_cast<FolderNode*>(node)) {
      drawArrows(int(i));
      // The status labels of the actions that arrive here, now that every arrow is drawn.
      if (!labelLines(*folder).empty()) box->setPicture(folderPicture(*folder, folder->type != nodeTypeFolder));
      resumeAlert(*folder);
    }
  }
}

}  // namespace gui
