/*
 * Decides which links and actions the flow diagram permits, and works out where boxes go and what
 * a folder box is called. A drag enters at validateLink, which settles it by arrow end and node
 * type; for an action moved to another template it asks canLinkAction, which reduces the template
 * to plain TemplateFacts and runs them through allowedNextActions. Only DiagramPlacement keeps
 * state: place must be called once per box, in building order, because each result depends on the
 * boxes before it.
 */
#include "gui/flowview/FlowDiagramRules.h"

#include "actions/ActionNode.h"
#include "model/files/File.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FilenameTemplate.h"
#include "model/flow/TemplateNode.h"
#include "model/flow/VirtualAction.h"
#include "platform/FolderNames.h"

#include <algorithm>
#include <cmath>

namespace gui {

// A template without a definition keeps noProject false and an empty extension, so
// allowedNextActions rules out the XML action for it but does not treat it as lacking the project
// check.
TemplateFacts templateFacts(const templateType& node) {
  TemplateFacts facts;
  if (node.filenameTemplate) {
    facts.noProject = node.filenameTemplate->settings.nopccheck;
    facts.extension = node.filenameTemplate->settings.extension;
  }
  for (const ActionNodeBase* action : node.actions()) {
    facts.actions.push_back({action->kind(), action->copies(), action->waitsForStatusBeforeMove()});
  }
  return facts;
}

// Waiting is graded by waitLevel, the rest by command id. One plain move to a folder gives
// waitLevel 0 and disallows both unconditional moves, while a plain copy to a folder stays open.
// If that move waits and the project code is checked, waitLevel is 1, which still admits waiting
// copies.
NextActions allowedNextActions(const TemplateFacts& facts) {
  bool hasUpload = false, hasSplit = false, moves = false, waits = false;
  NextActions next;
  for (const ActionFacts& action : facts.actions) {
    hasUpload |= action.kind == actionUploadQuorvane;
    hasSplit |= action.kind == actionSplitFile;
    moves |= action.kind == actionMoveCopyFolder && !action.copies;
    waits |= action.waitsForStatus;
  }
  const bool noProject = facts.noProject;
  if (noProject || (moves && !waits)) next.waitLevel = 0;
  else if (moves) next.waitLevel = 1;
  else next.waitLevel = 2;
  for (const ActionFacts& action : facts.actions) {
    if (action.kind == actionCreo) next.disallowed.push_back(cmdCreo);
  }
  for (const ActionFacts& action : facts.actions) {
    if (action.kind == actionAddProject) next.disallowed.push_back(cmdAddProject);
  }
  if (noProject) next.disallowed.push_back(cmdAddProject);
  if (facts.extension.right(4).compare(QStringLiteral(".XML"), Qt::CaseInsensitive) != 0) {
    next.disallowed.push_back(cmdXmlQuorvane);
  }
  if (hasUpload || hasSplit) next.disallowed.push_back(cmdSplitPdf);
  if (hasUpload || hasSplit || noProject) next.disallowed.push_back(cmdCopyQuorvane);
  if (hasUpload || hasSplit || noProject || moves || waits) next.disallowed.push_back(cmdMoveQuorvane);
  if (moves || waits) next.disallowed.push_back(cmdMoveFolder);
  return next;
}

bool canLinkAction(const TemplateFacts& facts, int commandId, bool moves, bool waitsForStatus) {
  const NextActions next = allowedNextActions(facts);
  if ((next.waitLevel == 0 || (next.waitLevel == 1 && moves)) && waitsForStatus) return false;
  return std::find(next.disallowed.begin(), next.disallowed.end(), commandId) == next.disallowed.end();
}

// An action that is not an actions::ActionNode gets 0, which matches no disallowed id, so
// canLinkAction judges it by the waiting rule alone.
int actionCommandId(const ActionNodeBase& action) {
  const auto* node = dynamic_cast<const actions::ActionNode*>(&action);
  return node ? node->getCommandId() : 0;
}

bool canLinkAction(const templateType& node, const ActionNodeBase& action) {
  return canLinkAction(templateFacts(node), actionCommandId(action), !action.copies(), action.waitsForStatusBeforeMove());
}

namespace flowrules {

bool hasTemplates(const FlowNode* node) {
  if (!node) return false;
  const auto& children = node->children();
  return std::any_of(children.begin(), children.end(), [](const FlowNode* c) { return c->type == nodeTypeTemplate; });
}

const filenameTemplateType* definitionOf(const FlowNode* node) {
  const auto* t = dynamic_cast<const templateType*>(node);
  return t ? t->filenameTemplate : nullptr;
}

LinkVerdict refuse(const char* message) { return {false, QString::fromUtf8(message)}; }

}  // namespace flowrules

LinkVerdict validateLink(const LinkDrag& drag) {
  using namespace flowrules;
  auto* action = dynamic_cast<ActionNodeBase*>(drag.tag);
  if ((drag.handle == 1 || drag.handle == 2) && drag.tag) return {true, {}};
  if (!drag.target) return {false, {}};
  const bool originDragged = drag.handle == 0;
  FlowNode* fixed = originDragged ? drag.destination : drag.origin;
  FlowNode* dragged = originDragged ? drag.origin : drag.destination;
  // Dropping an end back on its own box passes before the rules below, so an action is not tested
  // against itself as one of its template's actions.
  if (drag.target == dragged) return {true, {}};
  if (fixed && fixed->type == drag.target->type) {
    if (action) return refuse("A folder should be connected to a template icon and vice versa");
    // Whichever end moves, the folder that would become the link's origin is the one tested for
    // templates.
    FlowNode* linkOrigin = originDragged ? drag.target : fixed;
    if (hasTemplates(linkOrigin)) return refuse("Virtual action source folder cannot also be a Vandrel source folder");
  }
  if (!drag.tag && fixed && fixed->type != drag.target->type) {
    const filenameTemplateType* definition = definitionOf(drag.destination ? drag.destination : drag.target);
    const auto& children = drag.target->children();
    if (definition && std::any_of(children.begin(), children.end(),
                                  [&](const FlowNode* child) { return child != drag.destination && definitionOf(child) == definition; })) {
      return refuse("A template of this kind i allready associated with folder");
    }
  }
  if (action && originDragged) {
    auto* target = dynamic_cast<templateType*>(drag.target);
    if (!target) return refuse("Action must originate from filename template");
    if (target->parent && target->parent == action->folderLinks().destination) {
      return refuse("Action can't have the same destination and source folder");
    }
    if (!canLinkAction(*target, *action)) return refuse("Action is incompatible with existing actions filename template");
  }
  if (action && drag.handle == 3) {
    if (action->parent && drag.target == action->parent->parent) {
      return refuse("Action can't have the same destination and source folder");
    }
  }
  return {true, {}};
}

// Templates fan out at radius 100 in steps of 45 degrees, alternately below and above the
// horizontal. For a folder at (100, 100) the first goes to (200, 112), the second to (170, 182),
// the third to (170, 42).
QPoint templatePlacement(const QPoint& folder, int existing) {
  const int n = existing + 1;
  double a = 0;
  if (existing > 0) {
    a = double(n - n % 2) * 0.39269908125;
    if (n % 2 == 1) a = -a;
  }
  return {folder.x() + int(std::trunc(std::cos(a) * 100)), folder.y() + int(std::trunc(std::sin(a) * 100)) + 12};
}

// A stored position counts only when both coordinates are above zero, and the first one met ends
// the automatic lines for every later box. Until then a first folder that starts a line lands at
// (80, 80) and a template after it at (160, 92).
QPoint DiagramPlacement::place(const QPoint& stored, bool startsLine, bool isTemplate) {
  QPoint at = stored;
  if (stored.x() > 0 && stored.y() > 0) {
    autoPlace_ = false;
  } else if (autoPlace_) {
    if (startsLine) {
      ++line_;
      slot_ = 1;
    }
    at.setX(slot_ * 80 + (line_ / 12) * 300);
    ++slot_;
    at.setY((line_ % 12) * 80 + (isTemplate ? 12 : 0));
    // A line that runs over continues from slot 2, leaving the first column to boxes that start a
    // line.
    if (slot_ > 10) {
      ++line_;
      slot_ = 2;
    }
  } else if (hasLast_) {
    // Taking the template's 12 back off keeps the row level after a template.
    at = QPoint(last_.x() + step_, last_.y() - (lastIsTemplate_ ? 12 : 0));
  }
  if (at.x() > width_ - 84) width_ = at.x() + 84;
  if (at.y() > height_ - 88) height_ = at.y() + 88;
  hasLast_ = true;
  last_ = at;
  lastIsTemplate_ = isTemplate;
  return at;
}

// Offsets up to 30 stay; larger ones are cut to a gap of 30 around the 64 x 48 picture, hence 94
// and 78. With the folder at (80, 100), a template at (200, 100) moves to (174, 112).
QPoint keepTemplateBesideFolder(const QPoint& templateCorner, const QPoint& folderCorner) {
  QPoint at = templateCorner;
  const int dx = templateCorner.x() - folderCorner.x();
  const int dy = templateCorner.y() - folderCorner.y();
  if (std::abs(dx) > 30) {
    at.setX(dx <= 0 ? folderCorner.x() - 30 : folderCorner.x() + 94);
    if (dy >= 0 && dy <= 24) at.setY(folderCorner.y() + 12);
  }
  if (std::abs(dy) > 30) at.setY(dy <= 0 ? folderCorner.y() - 30 : folderCorner.y() + 78);
  return at;
}

QString folderBoxText(const QString& path, FlowModel* model) {
  QStringList shown;
  if (model) {
    // Paths are collected under foldersLock, which is released before the name is worked out.
    std::lock_guard lock(model->foldersLock);
    for (const auto& folder : model->folders()) shown << folder->path();
  }
  return platform::distinctFolderName(path, shown);
}

int fileTypeImageIndex(const QString& fileName) { return fileTypeIconIndex(fileName); }

QPoint snapPointToGrid(const QPoint& point) {
  return {FlowNode::snapToGrid(point.x()), FlowNode::snapToGrid(point.y())};
}

}  // namespace gui
