// The flow diagram as a plain description built from the flow model: which
// boxes (folders, filename templates, the Quorvane boxes of actions) and
// arrows (actions, distribution entries, virtual actions, notification,
// alternative, fail and mail folders) the current flow shows, where each box
// goes, and their texts, colours and shapes. The view draws it as it
// stands: boxes in order, then arrows in order. Building it gives folders
// without a place in this flow their stored one (FolderNode::flowPoints).
// GUI thread only (it reads the flow tree).
#pragma once

#include "gui/flowview/DiagramPlaces.h"

#include <QPoint>
#include <QString>
#include <Qt>

#include <memory>
#include <optional>
#include <vector>

class ActionNodeBase;
class FlowGroup;
class FlowModel;
class FlowNode;
class FolderNode;
struct RootSettings;

namespace gui {

enum class SceneBoxKind { folder, quorvane, fileTemplate };

struct SceneBox {
  FlowNode* node = nullptr;  // a Quorvane box: its own folder element (DiagramScene::quorvaneBoxes)
  SceneBoxKind kind = SceneBoxKind::folder;
  QPoint corner;
  QString text;
  QString secondText;
  QString toolTip;
  bool expandable = false;
  // A template's picture: its index in the picture table, and the alert
  // badge of a template marked by the configuration check.
  int image = 0;
  bool alertBadge = false;
  // Met while walking the flow (not added later as the end of a link):
  // it is collapsed, labelled and alerted after the arrows are drawn.
  bool walked = false;
};

struct SceneArrow {
  int origin = 0;  // box indexes
  int destination = 0;
  unsigned colour = 0;  // 0x00BBGGRR
  // The palette's text colour instead (a folder's link to its template).
  bool textColour = false;
  bool dashed = false;
  Qt::PenStyle lineStyle = Qt::SolidLine;
  QString label;
  QString secondText;
  QString toolTip;
  // The action or virtual action the arrow stands for; `labelled`: the
  // action's status labels show in its destination's box.
  FlowNode* tag = nullptr;
  bool labelled = false;
  // The view finds the arrow of `element` (an action's or a virtual
  // action's own arrow), or of entry `entry` of the distribution `tag`.
  const FlowNode* element = nullptr;
  int entry = -1;
  // The inner points when the model keeps a shape for it.
  std::optional<ArrowShape> shape;
  // -1: drawn with the walk of the flow. Else the index of the walked
  // folder box it starts from (a virtual action or a mail folder's link):
  // drawn after the boxes walked before it are collapsed, as the rebuild
  // always did (a collapse hides only what is drawn by then).
  int afterBox = -1;
};

struct DiagramScene {
  FlowGroup* flow = nullptr;
  std::vector<SceneBox> boxes;
  std::vector<SceneArrow> arrows;
  // The Quorvane boxes: each a copy of the model's Quorvane folder for one
  // action, with that action.
  std::vector<std::unique_ptr<FolderNode>> quorvaneBoxes;
  std::vector<ActionNodeBase*> quorvaneOwners;
  // The document extent the walked boxes need.
  QPoint extent;

  // The box of an element; -1 when none.
  int boxOf(const FlowNode* node) const;
};

struct SceneOptions {
  int horizontalStep = 80;
  bool templatesShown = true;
};

// The current flow's diagram (empty without a current flow).
DiagramScene buildDiagramScene(FlowModel& model, const RootSettings* settings, const SceneOptions& options);

// The main arrow's colour by action kind (0x00BBGGRR).
unsigned actionColour(const ActionNodeBase& action);
// The kinds whose arrow ends at a Quorvane box of their own.
bool hasQuorvaneBox(const ActionNodeBase& action);
// The error a Quorvane box gets back from its action's mark when the
// diagram is built again: the upload error, which is all code 11 reports.
constexpr int restoredQuorvaneError = 4;

}  // namespace gui
