#include "model/flow/FailBoxPlace.h"

#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/flow/TemplateNode.h"

#include <QLineF>

#include <array>
#include <vector>

namespace {

// Below the template: the arrows of its actions leave it to the right.
constexpr int belowTemplate = 96;
// The steps of the search: a box's room and a little more.
constexpr int rowStep = 80;
constexpr int columnStep = 150;
constexpr int rowsTried = 25;
// Boxes closer than this read as one.
constexpr int gap = 8;
constexpr QSize folderPicture(64, 48);

struct Room {
  QRect rect;
  QRect picture;  // a folder's box without its name; empty for a template
};

// Where a folder stands in `flow`'s diagram; false when it stands in another flow's only.
bool folderCorner(const FolderNode& folder, const FlowGroup* flow, QPoint& corner) {
  for (const FlowPoint& point : folder.flowPoints) {
    if (point.flow == flow) {
      corner = QPoint(point.x, point.y);
      return true;
    }
  }
  const FlowGroup* own = folder.getFlow();
  corner = QPoint(folder.flowx, folder.flowy);
  return own == flow || own == nullptr;
}

// Placed boxes only: a box at 0,0 is placed by the diagram itself.
bool placed(const QPoint& corner) { return corner.x() > 0 || corner.y() > 0; }

void addTemplates(const FlowNode& node, std::vector<Room>& rooms) {
  for (const FlowNode* child : node.children()) {
    if (child->type == nodeTypeTemplate && placed(QPoint(child->flowx, child->flowy))) {
      rooms.push_back({templateBoxRoom(QPoint(child->flowx, child->flowy)), {}});
    }
    addTemplates(*child, rooms);
  }
}

bool crosses(const QLineF& line, const QRectF& box) {
  if (box.contains(line.p1()) || box.contains(line.p2())) return true;
  const std::array<QLineF, 4> sides{QLineF(box.topLeft(), box.topRight()), QLineF(box.topRight(), box.bottomRight()),
                                    QLineF(box.bottomRight(), box.bottomLeft()), QLineF(box.bottomLeft(), box.topLeft())};
  for (const QLineF& side : sides) {
    if (line.intersects(side, nullptr) == QLineF::BoundedIntersection) return true;
  }
  return false;
}

}  // namespace

QRect folderBoxRoom(const QPoint& corner) { return {corner.x() - 38, corner.y(), 140, 64}; }

QRect templateBoxRoom(const QPoint& corner) { return {corner, QSize(24, 24)}; }

QPoint freeFailBoxCorner(const FlowModel& model, const templateType& fileTemplate, const FolderNode& made) {
  const FlowGroup* flow = fileTemplate.getFlow();
  std::vector<Room> rooms;
  for (const auto& folder : model.folders()) {
    QPoint corner;
    if (folder.get() == &made || model.isPlaceholder(*folder) || !folderCorner(*folder, flow, corner) || !placed(corner)) continue;
    rooms.push_back({folderBoxRoom(corner), QRect(corner, folderPicture)});
  }
  addTemplates(flow ? static_cast<const FlowNode&>(*flow) : static_cast<const FlowNode&>(model.root()), rooms);
  const QPoint from(fileTemplate.flowx, fileTemplate.flowy);
  const QRect own = templateBoxRoom(from);
  const auto free = [&](const QPoint& corner) {
    const QRect room = folderBoxRoom(corner);
    const QLineF arrow(QRectF(own).center(), QRectF(QRect(corner, folderPicture)).center());
    for (const Room& other : rooms) {
      if (room.adjusted(-gap, -gap, gap, gap).intersects(other.rect)) return false;
      if (!other.picture.isEmpty() && crosses(arrow, QRectF(other.picture))) return false;
    }
    return true;
  };
  // Straight below first, then to either side of each row, then further down.
  for (int row = 0; row < rowsTried; ++row) {
    for (const int column : {0, 1, -1, 2, -2, 3, -3}) {
      const QPoint corner(from.x() + column * columnStep, from.y() + belowTemplate + row * rowStep);
      if (corner.x() > 0 && free(corner)) return corner;
    }
  }
  return {from.x(), from.y() + belowTemplate};
}
