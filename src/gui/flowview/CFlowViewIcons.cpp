// The operator's own icons of flow elements (Set Icon): read from the icon
// collection when a box or arrow first shows one after a Refresh, and kept
// until the next Refresh, so the pictures redrawn on every animation step
// read no file. A name that leads out of the collection, names a link or
// is no picture leaves the element without icon.
#include "gui/flowview/CFlowView.h"

#include "app/Logs.h"
#include "dialogs/description/UserIconFolder.h"
#include "gui/shared/FrameBackend.h"
#include "model/flow/FlowNode.h"

#include <QImageReader>

namespace gui {

QImage CFlowView::nodeIcon(const FlowNode& node) const {
  if (node.iconpath.isEmpty()) return {};
  const auto cached = icons_.find(node.iconpath);
  if (cached != icons_.end()) return cached->second;
  QImage icon;
  const QString path = dialogs::UserIconFolder(backend_.userIconsFolder()).pathOf(node.iconpath);
  if (!path.isEmpty()) {
    QImageReader reader(path);
    // Icons only: a picture beyond this is no icon, and its decoding could take any amount of memory.
    reader.setAllocationLimit(64);
    if (!reader.read(&icon)) {
      debugLog("CFlowView could not load icon %s: %s", node.iconpath, reader.errorString());
      icon = QImage();
    }
  }
  return icons_.emplace(node.iconpath, std::move(icon)).first->second;
}

bool CFlowView::iconMissing(const FlowNode& node) const { return !node.iconpath.isEmpty() && nodeIcon(node).isNull(); }

}  // namespace gui
