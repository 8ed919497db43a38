// The editing rules of the flow diagram, as plain functions over the flow
// model: which links the operator may draw or re-attach, which actions may
// follow the ones a template has, where new boxes go, and the texts boxes
// show. Nothing here draws; the flow view asks these and the diagram control
// only shows the answer. GUI thread only (they read the flow tree).
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

#include <vector>

class ActionNodeBase;
class FlowModel;
class FlowNode;
class FolderNode;
struct RootSettings;
class templateType;

namespace gui {

// --- what may follow what ---

// Command ids of the "Add new action" menu.
enum ActionCommand : int {
  cmdWaitMoveFolder = 32786,
  cmdWaitCopyFolder = 32787,
  cmdMoveQuorvane = 32790,
  cmdCopyQuorvane = 32791,
  cmdMoveFolder = 32792,
  cmdCopyFolder = 32793,
  cmdSplitPdf = 32794,
  cmdAddProject = 32795,
  cmdXmlQuorvane = 32796,
  cmdCreo = 32797,
  cmdDistribute = 32856,
  cmdConvert = 32911,
  cmdImport = 32916,
  cmdPublishKorvenda = 32961,
};

// An action as the rules see it.
struct ActionFacts {
  int kind = 0;
  bool copies = false;
  bool waitsForStatus = false;
};

// A template as the rules see it.
struct TemplateFacts {
  bool noProject = false;  // the definition does not check the project code
  QString extension;       // the definition's pattern
  std::vector<ActionFacts> actions;
};

TemplateFacts templateFacts(const templateType& node);

struct NextActions {
  int waitLevel = 2;             // 0: no waiting action, 1: no waiting move, 2: any
  std::vector<int> disallowed;   // command ids, in the rule's order (repeats kept)
};
NextActions allowedNextActions(const TemplateFacts& facts);
// True when an action with `commandId` (waiting for a status or not) may
// belong to a template with these facts.
bool canLinkAction(const TemplateFacts& facts, int commandId, bool moves, bool waitsForStatus);
bool canLinkAction(const templateType& node, const ActionNodeBase& action);
// The command id of an action (its menu entry).
int actionCommandId(const ActionNodeBase& action);

// --- links drawn or re-attached in the diagram ---

struct LinkDrag {
  FlowNode* tag = nullptr;          // the arrow's action or virtual action; null: a new or folder arrow
  FlowNode* origin = nullptr;       // node of the arrow's origin box
  FlowNode* destination = nullptr;  // node of its destination box (a new arrow: none)
  FlowNode* target = nullptr;       // node of the box under the pointer, or none
  int handle = 3;                   // 0 origin end, 1 and 2 inner points, 3 destination end
};

struct LinkVerdict {
  bool allow = false;
  QString message;  // why not (may be empty)
};
LinkVerdict validateLink(const LinkDrag& drag);

// --- placement ---

// Where a new template goes beside its folder: `existing` templates before it.
QPoint templatePlacement(const QPoint& folder, int existing);

// The automatic placement of boxes without a stored position, in the order
// the diagram is built: folders start lines of up to ten slots 80 apart,
// twelve lines make a block, blocks stand 300 apart.
class DiagramPlacement {
 public:
  // `horizontalStep`: the distance after the last placed box once a stored
  // position was met.
  explicit DiagramPlacement(int horizontalStep) : step_(horizontalStep) {}
  // The place of the next box; `stored` is its stored position.
  QPoint place(const QPoint& stored, bool startsLine, bool isTemplate);
  // The document extent the places so far need.
  QPoint extent() const { return {width_, height_}; }

 private:
  int step_;
  bool autoPlace_ = true;
  int line_ = 0;
  int slot_ = 1;
  int width_ = 100;
  int height_ = 100;
  bool hasLast_ = false;
  QPoint last_;
  bool lastIsTemplate_ = false;
};

// The template's box is kept beside its folder's after an automatic layout.
QPoint keepTemplateBesideFolder(const QPoint& templateCorner, const QPoint& folderCorner);

// --- texts and pictures ---

// A folder's box text: the folder's own name, the last part of its path (the
// whole path, shortened, hid customer folders behind their common start),
// with its parent's when another folder of `model` has the same name
// ("Mueller Druck/In"). The box's tooltip names the whole path.
QString folderBoxText(const QString& path, FlowModel* model = nullptr);
// What a folder's box shows besides its labels: its picture (a DiagramImages
// role), grey while the folder is deactivated, its badges in drawing order,
// then (after the labels) the count and the alert mark.
struct BoxBadge {
  int image = 0;  // image table index
  QRect place;    // in the 64 x 48 picture
  bool operator==(const BoxBadge&) const = default;
};
struct FolderBoxLook {
  int picture = 0;
  bool grey = false;
  std::vector<BoxBadge> badges;
  int count = 0;             // the files its last scan found (0: none shown)
  bool sourceCount = false;  // the count of a source folder (red; otherwise blue)
  bool alert = false;        // in error, or marked by the configuration check (image 6)
};
// What besides the folder decides its box's picture.
struct FolderBoxSurroundings {
  FlowModel* model = nullptr;               // null before loading
  const RootSettings* settings = nullptr;   // the InDesign folders
  const ActionNodeBase* quorvaneAction = nullptr;  // a Quorvane box's own action
};
// A Quorvane box (`pseudo`) shows its picture, its action's badges and the alert.
FolderBoxLook folderBoxLook(const FolderNode& folder, bool pseudo, const FolderBoxSurroundings& around);
// The file-type picture (image table index) of a file name's extension.
int fileTypeImageIndex(const QString& fileName);
// One coordinate onto the grid (the centre of a 32-unit cell).
QPoint snapPointToGrid(const QPoint& point);

}  // namespace gui
