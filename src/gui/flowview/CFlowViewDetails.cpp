// The flow view's finer details: the status labels drawn into folder boxes
// and the temporary captions of boxes.
#include "gui/flowview/CFlowView.h"

#include "actions/ActionNode.h"
#include "controls/DiagramItems.h"
#include "gui/flowview/DiagramImages.h"
#include "model/flow/FlowModel.h"
#include "platform/Clock.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace gui {

// The lines follow the order of the box's incoming arrows. Several arrows of one action can end at
// the same box, so each tag is taken once.
std::vector<ActionLabelLine> CFlowView::labelLines(const FolderNode& folder) const {
  std::vector<ActionLabelLine> lines;
  controls::DiagramBox* box = boxOf(&folder);
  if (!box) return lines;
  std::vector<const void*> seen;
  for (const controls::DiagramArrow* arrow : box->incoming()) {
    const void* tag = arrow->tag;
    if (!tag || !labelledActions_.count(tag) || std::find(seen.begin(), seen.end(), tag) != seen.end()) continue;
    seen.push_back(tag);
    const auto* action = dynamic_cast<const actions::ActionNode*>(static_cast<const ActionNodeBase*>(tag));
    if (!action) continue;
    const std::vector<ActionLabelLine> own = actionLabelLines(*action);
    lines.insert(lines.end(), own.begin(), own.end());
  }
  return lines;
}

// The painter must be active on this same picture. It is ended and begun again around the lines,
// which resets its pen, brush and transformation; without lines it keeps them.
void CFlowView::drawLabels(QImage& picture, QPainter& painter, const FolderNode& folder) const {
  const std::vector<ActionLabelLine> lines = labelLines(folder);
  FlowModel* m = model();
  if (lines.empty() || !m) return;
  // The lines paint on the picture themselves.
  painter.end();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    drawLabelLine(picture, int(i), int(lines.size()), lines[i], statusLook(*m, lines[i].statusIndex), *images_);
  }
  painter.begin(&picture);
}

namespace flowdetails {
constexpr std::uint64_t captionMs = 5000;
}

// With a caption shown at 1000, those arriving at 1030 and 1060 wait and the second replaces the
// first; one at 1090 shows at once. A tick below the stored one also shows at once, as the
// unsigned difference would wrap.
void CFlowView::setNodeCaption(const void* object, const QString& text, std::uint64_t tick) {
  FlowNode* node = shownNode(object);
  if (!node) return;
  if (const auto shown = captionTicks_.find(node);
      shown != captionTicks_.end() && tick >= shown->second && tick - shown->second < captionStepMs) {
    pendingCaptions_[node] = text;
    // A running timer is not restarted, or a steady stream of captions would keep pushing the end
    // of the step away.
    if (!captionTimer_->isActive()) captionTimer_->start();
    return;
  }
  // An older text still waiting would otherwise overwrite this one when the timer fires.
  pendingCaptions_.erase(node);
  boxOf(node)->setText(text);
  captionTicks_[node] = tick;
}

void CFlowView::showPendingCaptions() {
  const std::uint64_t now = platform::tickCount();
  for (const auto& [node, text] : std::exchange(pendingCaptions_, {})) {
    if (controls::DiagramBox* box = boxOf(node)) {
      box->setText(text);
      captionTicks_[node] = now;
    }
  }
}

void CFlowView::expireCaptions(std::uint64_t tick) {
  for (auto it = captionTicks_.begin(); it != captionTicks_.end();) {
    // A caption aged exactly 5000 ms stays, one aged 5001 goes.
    if (tick < it->second || tick - it->second <= flowdetails::captionMs) {
      ++it;
      continue;
    }
    // Other nodes keep their text and only their tick is forgotten.
    if (it->first->type == nodeTypeTemplate) {
      if (controls::DiagramBox* box = boxOf(it->first)) box->setText(QString());
    }
    it = captionTicks_.erase(it);
  }
}

}  // namespace gui
