// The files in transfer on the diagram: the flying pictures of uploads and
// the bars of downloads, with their progress text as tooltip.
#include "gui/flowview/CFlowView.h"

#include "app/Logs.h"
#include "controls/DiagramItems.h"
#include "gui/flowview/DiagramImages.h"
#include "gui/flowview/FlowDiagramRules.h"
#include "model/flow/ActionNodeBase.h"
#include "model/flow/FolderNode.h"

#include <algorithm>
#include <unordered_set>

namespace gui {

namespace flowtransfers {
// A flight's progress is counted on this scale and passed unchanged to the flight's path as the
// position to show.
constexpr int flightScale = 200;
// A bar's progress is counted on this scale and then divided by it again, so 16 becomes a filled
// fraction of 0.25.
constexpr int barScale = 64;
constexpr int pictureSide = 16;
}  // namespace flowtransfers

// Each call takes the whole list of transfers: markers and bars that the list no longer backs are
// removed at the end. Start ticks live in flights_ and bars_ between calls, and the elapsed time
// in the progress text is counted from them.
void CFlowView::showTransfers(const std::vector<TransferShown>& transfers, std::uint64_t tick) {
  std::unordered_set<FileId> flying;
  // The downloads of each box, in the order of the files in work.
  std::vector<std::pair<const FlowNode*, std::vector<const TransferShown*>>> downloads;
  for (const TransferShown& transfer : transfers) {
    if (transfer.upload) {
      auto found = flights_.find(transfer.id);
      if (found == flights_.end()) {
        // The curve is worked out once, when the flight begins, and later calls reuse the stored
        // path. An upload without a curve gets no entry, so the next call tries it again.
        const std::optional<std::array<QPointF, 4>> curve = flightCurve(transfer);
        if (!curve) continue;
        debugLog("%s initbox %x %s%s", QStringLiteral("diagram"), unsigned(transfer.id), transfer.sourceFolder,
                 transfer.name);
        found = flights_.emplace(transfer.id, Flight{FlyingPath(*curve), -1, tick}).first;
      }
      // Without this mark the sweep below would take the marker away again.
      flying.insert(transfer.id);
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
      if (!boxOf(node)) continue;
      // A linear search instead of a map keeps the folders in the order they are first met, with
      // one entry for each.
      auto same = std::find_if(downloads.begin(), downloads.end(), [&](const auto& entry) { return entry.first == node; });
      if (same == downloads.end()) same = downloads.insert(downloads.end(), {node, {}});
      same->second.push_back(&transfer);
    }
  }
  std::unordered_set<const FlowNode*> barred;
  for (const auto& [node, files] : downloads) {
    controls::DiagramBox* box = boxOf(node);
    barred.insert(node);
    auto found = bars_.find(node);
    // The box's own tooltip is saved before any progress text is added. Later calls build on this
    // saved text, so progress lines do not pile up, and it is put back when the last download
    // ends.
    if (found == bars_.end()) found = bars_.emplace(node, Bars{{}, box->toolTip()}).first;
    Bars& shown = found->second;
    std::vector<std::pair<FileId, std::uint64_t>> seen;
    std::vector<double> done;
    QString toolTip = shown.toolTip;
    for (const TransferShown* transfer : files) {
      const auto before = std::find_if(shown.files.begin(), shown.files.end(),
                                       [&](const auto& file) { return file.first == transfer->id; });
      // A file already on the bar keeps its start tick; a new one starts now, with an elapsed time
      // of 0.
      const std::uint64_t started = before == shown.files.end() ? tick : before->second;
      seen.emplace_back(transfer->id, started);
      done.push_back(double(progressOn(transfer->done, transfer->size, flowtransfers::barScale)) / flowtransfers::barScale);
      const QString text = transferProgressText(transfer->name, transfer->size, transfer->done, tick - started);
      toolTip += toolTip.isEmpty() ? text : QStringLiteral("\n\n") + text;
    }
    // Replaced only after the loop, which still looks up start ticks in the old list. Files no
    // longer in transfer drop out here.
    shown.files = std::move(seen);
    box->setProgress(std::move(done));
    box->setToolTip(toolTip);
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
    // The node may have no box by now; its entry is erased all the same.
    if (controls::DiagramBox* box = boxOf(it->first)) {
      box->setProgress({});
      box->setToolTip(it->second.toolTip);
    }
    it = bars_.erase(it);
  }
}

// Tries the action's own visible arrow first, then the arrows arriving at the target's box.
// Without an action, or when neither way gives a visible arrow, there is no curve and the upload
// is not drawn.
std::optional<std::array<QPointF, 4>> CFlowView::flightCurve(const TransferShown& transfer) const {
  if (!transfer.action) return std::nullopt;
  controls::DiagramBox* target = transfer.target ? boxOf(transfer.target) : nullptr;
  if (const controls::DiagramArrow* arrow = arrowOf(transfer.action); arrow && arrow->isVisible()) {
    std::array<QPointF, 4> points = arrow->points();
    // A move/copy sending the file to its alternative destination: the end is that folder.
    if (target && transfer.action->kind() == actionMoveCopyFolder &&
        transfer.action->folderLinks().alternativeDestination == transfer.target) {
      // Only the end point moves; the start and the two inner points stay those of the arrow.
      points[3] = target->bounds().topLeft();
    }
    return points;
  }
  // A distribution: from the start of its entry's arrow to the entry's folder.
  if (!target) return std::nullopt;
  // Several arrows can carry the same action as tag, so the one that ends at this target is
  // picked.
  for (const controls::DiagramArrow* arrow : target->incoming()) {
    if (arrow->tag == transfer.action && arrow->isVisible()) {
      return straightCurve(arrow->points()[0], target->bounds().topLeft());
    }
  }
  return std::nullopt;
}

// The start ticks go too: a transfer shown again afterwards gets a new curve and counts its time
// from that call.
void CFlowView::dropTransfers() {
  for (const auto& [file, flight] : flights_) diagram_->removeMarker(file);
  flights_.clear();
  bars_.clear();
}

}  // namespace gui
