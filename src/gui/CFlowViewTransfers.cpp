// The files in transfer on the diagram: the flying pictures of uploads and
// the bars of downloads, with their progress text as tooltip.
#include "gui/CFlowView.h"

#include "app/Logs.h"
#include "controls/DiagramItems.h"
#include "gui/DiagramImages.h"
#include "gui/FlowDiagramRules.h"
#include "model/flow/FolderNode.h"

#include <unordered_set>

namespace gui {

namespace flowtransfers {
// Brings the diagram in line with one snapshot of the running transfers. showTransfers adds or
// updates a marker per upload and a progress bar per folder box, noting in two local sets what it
// touched; its closing loops then remove the entries the snapshot no longer backs. The start ticks
// and original tooltips live in flights_ and bars_ between calls, until dropTransfers empties
// both.
constexpr int flightScale = 200;
constexpr int barScale = 64;
constexpr int pictureSide = 16;
}  // namespace flowtransfers

void CFlowView::showTransfers(const std::vector<TransferShown>& transfers, std::uint64_t tick) {
  std::unordered_set<FileId> flying;
  std::unordered_set<const FlowNode*> barred;
  for (const TransferShown& transfer : transfers) {
    if (transfer.upload) {
      controls::DiagramArrow* arrow = transfer.action ? arrowOf(transfer.action) : nullptr;
      // Skipped before it enters flying, so a marker already shown for this upload is removed by
      // the first loop below.
      if (!arrow || !arrow->isVisible()) continue;
      flying.insert(transfer.id);
      auto found = flights_.find(transfer.id);
      if (found == flights_.end()) {
        debugLog("%s initbox %x %s%s", QStringLiteral("diagram"), unsigned(transfer.id), transfer.sourceFolder,
                 transfer.name);
        // The path is built from the arrow's points once; later calls reuse it and the start tick.
        found = flights_.emplace(transfer.id, Flight{FlyingPath(arrow->points()), -1, tick}).first;
      }
      Flight& flight = found->second;
      const int progress = progressOn(transfer.done, transfer.size, flowtransfers::flightScale);
      const QString text = transferProgressText(transfer.name, transfer.size, transfer.done, tick - flight.started);
      const QImage picture = images_->image(fileTypeImageIndex(transfer.name))
                                 .scaled(flowtransfers::pictureSide, flowtransfers::pictureSide, Qt::IgnoreAspectRatio,
                                         Qt::SmoothTransformation);
      flight.progress = progress;
      diagram_->showMarker(transfer.id, picture, flight.path.at(progress), text);
    } else {
      const FlowNode* node = transfer.folder;
      controls::DiagramBox* box = boxOf(node);
      if (!box || barred.count(node)) continue;  // one bar per box: the first file's
      barred.insert(node);
      auto found = bars_.find(node);
      if (found == bars_.end() || found->second.file != transfer.id) {
        // When another file takes over the bar, the box already shows the old file's text, so the
        // original tooltip comes from the old entry. Otherwise the texts would pile up.
        const QString before = found == bars_.end() ? box->toolTip() : found->second.toolTip;
        found = bars_.insert_or_assign(node, Bar{transfer.id, tick, before}).first;
      }
      const Bar& bar = found->second;
      // The cast keeps the fraction: 32 of 64 steps gives 0.5, where integer division would give
      // 0.
      box->setProgress(double(progressOn(transfer.done, transfer.size, flowtransfers::barScale)) / flowtransfers::barScale);
      const QString text = transferProgressText(transfer.name, transfer.size, transfer.done, tick - bar.started);
      box->setToolTip(bar.toolTip.isEmpty() ? text : bar.toolTip + QStringLiteral("\n\n") + text);
    }
  }
  for (auto it = flights_.begin(); it != flights_.end();) {
    if (flying.count(it->first)) {
      ++it;
      continue;
    }
    diagram_->removeMarker(it->first);
    it = flights_.erase(it);
  }
  for (auto it = bars_.begin(); it != bars_.end();) {
    if (barred.count(it->first)) {
      ++it;
      continue;
    }
    // The box may be gone by now; the entry is erased either way.
    if (controls::DiagramBox* box = boxOf(it->first)) {
      box->setProgress(-1);
      box->setToolTip(it->second.toolTip);
    }
    it = bars_.erase(it);
  }
}

// Boxes are not touched here, and the tooltips saved in bars_ are lost.
void CFlowView::dropTransfers() {
  for (const auto& [file, flight] : flights_) diagram_->removeMarker(file);
  flights_.clear();
  bars_.clear();
}

}  // namespace gui
