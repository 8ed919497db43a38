/*
 * Turns the current flow into a list of boxes and arrows, without widgets. A Builder walks the
 * flow's tree depth first, giving folders and templates boxes and actions arrows; a folder that an
 * arrow needs gets its box at that moment, which also fixes its turn for an automatic place. A
 * second pass then adds the arrows of virtual actions and mail folders. Arrows name their ends by
 * box index, so boxes are only ever appended during the build.
 */
#include "gui/flowview/DiagramScene.h"

#include "actions/ActionNode.h"
#include "actions/distribute/PrefixList.h"
#include "gui/flowview/FlowDiagramRules.h"
#include "model/flow/FilenameTemplate.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderRoles.h"
#include "model/flow/VirtualAction.h"
#include "model/settings/MailSettings.h"
#include "model/settings/RootSettings.h"

#include <QStringList>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace gui {

unsigned actionColour(const ActionNodeBase& action) {
  switch (action.kind()) {
    case actionUploadQuorvane:
    // These two kinds share a pair of colours, chosen by copies(). Arrows to the entries of a
    // folder list do not use this function but get fixed colours in addAction.
    case actionMoveCopyFolder: return action.copies() ? 0x00FC7C : 0x8CE6F0;
    case actionPublish: return 0x007800;
    case actionXmlToQuorvane: return 0x058CFF;
    case actionSplitFile: return 0x2D52A0;
    case actionAddProject: return 0x058CFF;
    case actionCreo: return 0x2F14FF;
    case actionPrefix: return 0x000000;
    case actionConvert: return 0x82C86E;
    case actionImport: return 0x64146E;
    default: return 0x000000;
  }
}

// Actions of these kinds end at a box made for that one action, even when they name a destination
// folder.
bool hasQuorvaneBox(const ActionNodeBase& action) {
  return action.kind() == actionUploadQuorvane || action.kind() == actionPublish || action.kind() == actionXmlToQuorvane;
}

int DiagramScene::boxOf(const FlowNode* node) const {
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    if (boxes[i].node == node) return int(i);
  }
  return -1;
}

namespace diagramscene {

// One value other than zero is enough: (0, 0, 40, 10) counts as a shape, four zeros mean a
// straight arrow.
bool hasPoints(const ArrowShape& points) {
  return points[0] != 0 || points[1] != 0 || points[2] != 0 || points[3] != 0;
}

// The walk over the flow in the order the diagram has always been built:
// boxes take their automatic places in this order.
class Builder {
 public:
  Builder(FlowModel& model, const RootSettings* settings, const SceneOptions& options)
      : model_(model), settings_(settings), templatesShown_(options.templatesShown),
        placement_(options.horizontalStep) {}

  // Call it once per Builder, because the finished scene is moved out.
  DiagramScene build() {
    scene_.flow = model_.currentFlow;
    if (!scene_.flow) return std::move(scene_);
    addNode(*scene_.flow);
    // The extent is taken before the second pass, so boxes that only virtual actions or mail
    // arrows bring in do not count towards it.
    scene_.extent = placement_.extent();
    // The second pass may append boxes. The count is fixed here so that it covers only the boxes
    // of the walk, and they are reached by index because appending can move them in memory.
    const std::size_t walked = scene_.boxes.size();
    for (std::size_t i = 0; i < walked; ++i) scene_.boxes[i].walked = true;
    for (std::size_t i = 0; i < walked; ++i) {
      FlowNode* node = scene_.boxes[i].node;
      if (node->type != nodeTypeFolder) continue;
      auto* folder = static_cast<FolderNode*>(node);
      // Arrows made from here on record this box as afterBox; those of the walk carry -1.
      after_ = int(i);
      addVirtualActions(*folder);
      addMailArrows(*folder);
    }
    return std::move(scene_);
  }

 private:
  int boxOf(const FlowNode* node) const {
    const auto it = boxes_.find(node);
    return it == boxes_.end() ? -1 : it->second;
  }

  void addNode(FlowNode& node) {
    if (auto* folder = dynamic_cast<FolderNode*>(&node)) {
      folderBox(*folder);
    } else if (node.type == nodeTypeTemplate) {
      // Hidden templates get no box, but their actions are still walked; addAction then starts the
      // arrows at the folder.
      if (!templatesShown_) {
        for (FlowNode* child : node.children()) addNode(*child);
        return;
      }
      if (boxOf(&node) < 0) addTemplate(static_cast<templateType&>(node));
    } else if (auto* action = dynamic_cast<ActionNodeBase*>(&node)) {
      if (!arrowed_.count(action)) addAction(*action);
    }
    if (auto* folder = dynamic_cast<FolderNode*>(&node)) {
      // A folder of another flow keeps its box, but nothing under it is shown. walksInto applies
      // the same limit when places are read back.
      if (folder->getFlow() != model_.currentFlow && folder->flowLink != model_.currentFlow) return;
    }
    for (FlowNode* child : node.children()) addNode(*child);
  }

  int remember(FlowNode& node, SceneBox box) {
    box.node = &node;
    const int index = int(scene_.boxes.size());
    scene_.boxes.push_back(std::move(box));
    boxes_[&node] = index;
    return index;
  }

  QPoint place(FlowNode& node, bool isTemplate) {
    // Only a folder with a flow of its own starts a line; templates and Quorvane boxes do not.
    const bool startsLine = !isTemplate && node.type == nodeTypeFolder && static_cast<FolderNode&>(node).getFlow();
    return placement_.place(QPoint(node.flowx, node.flowy), startsLine, isTemplate);
  }

  // Returns the index of the folder's box and makes the box if needed, so a folder has one box
  // however many arrows meet there. With `forAction` a new Quorvane box is made each time and
  // `folder` is not used.
  int folderBox(FolderNode& folder, ActionNodeBase* forAction = nullptr) {
    if (!forAction) {
      if (const int shown = boxOf(&folder); shown >= 0) return shown;
    }
    SceneBox box;
    FolderNode* node = &folder;
    if (forAction) {
      auto pseudo = std::make_unique<FolderNode>();
      pseudo->type = nodeTypeQuorvaneBox;
      pseudo->name = QStringLiteral("Quorvane");
      pseudo->parent = forAction;
      // The box stands where the action remembers it; readBackPlaces writes a moved box back to
      // the same two fields.
      pseudo->flowx = forAction->flowx;
      pseudo->flowy = forAction->flowy;
      // An upload error the action still has: the box shows its alert again.
      if (forAction->errorMark) pseudo->errorType = restoredQuorvaneError;
      node = pseudo.get();
      // The scene owns the element. Moving the unique_ptr does not move the element itself, so
      // `node` and the box's pointer stay valid.
      scene_.quorvaneBoxes.push_back(std::move(pseudo));
      scene_.quorvaneOwners.push_back(forAction);
      box.kind = SceneBoxKind::quorvane;
      box.secondText = QStringLiteral("Quorvane");
    } else {
      box.text = folderBoxText(folder.path(), &model_);
      for (const FlowPoint& point : folder.flowPoints) {
        // The place stored for the current flow replaces the folder's general one, and it is
        // written into the model, because place() reads flowx and flowy.
        if (point.flow == model_.currentFlow) {
          folder.flowx = point.x;
          folder.flowy = point.y;
        }
      }
      box.toolTip = folder.getInfoText();
    }
    box.corner = place(*node, false);
    return remember(*node, std::move(box));
  }

  // The reference holds only until the next call, since a new arrow can move the vector. Callers
  // finish one arrow before they ask for another.
  SceneArrow& link(int from, int to, unsigned colour) {
    SceneArrow arrow;
    arrow.origin = from;
    arrow.destination = to;
    arrow.colour = colour;
    arrow.afterBox = after_;
    scene_.arrows.push_back(std::move(arrow));
    return scene_.arrows.back();
  }

  void addTemplate(templateType& t) {
    SceneBox box;
    box.kind = SceneBoxKind::fileTemplate;
    box.corner = place(t, true);
    box.toolTip = t.getInfoText();
    // Three actions or more make the box expandable.
    box.expandable = t.actions().size() > 2;
    // Picture 49 is the page marked "?", used when the template has no definition to take an icon
    // or extension from.
    box.image = 49;
    if (t.filenameTemplate) {
      const auto& definition = t.filenameTemplate->settings;
      box.image = definition.customIcon ? definition.iconIndex : fileTypeImageIndex(definition.extension);
    }
    box.alertBadge = t.errorMark;
    const int index = remember(t, std::move(box));
    if (auto* folder = dynamic_cast<FolderNode*>(t.parent)) {
      // This gives the folder a box if it has none yet, so the arrow always has both ends.
      const int from = folderBox(*folder);
      SceneArrow& arrow = link(from, index, 0x000000);
      arrow.textColour = true;
      arrow.dashed = true;
    }
    if (settings_ && settings_->failingui) {
      // failFolderNode may find no folder, and then no arrow is added.
      if (FolderNode* folder = failFolderNode(model_, t)) {
        const int to = folderBox(*folder);
        SceneArrow& fail = link(index, to, 0x0000FF);
        fail.label = QStringLiteral("fail");
        fail.dashed = true;
      }
    }
  }

  void addAction(ActionNodeBase& action) {
    // An action that does not sit directly under a template gets no arrows at all.
    auto* t = dynamic_cast<templateType*>(action.parent);
    if (!t) return;
    int origin = templatesShown_ ? boxOf(t) : -1;
    // With templates hidden, or when this one has no box, the arrow starts at the template's
    // folder.
    if (origin < 0) {
      auto* folder = dynamic_cast<FolderNode*>(t->parent);
      if (!folder) return;
      origin = folderBox(*folder);
    }
    auto* node = dynamic_cast<actions::ActionNode*>(&action);
    const ActionFolderLinks links = action.folderLinks();
    // Placeholder folders are treated like missing ones and never get a box from here.
    auto usable = [this](FolderNode* folder) { return folder && !model_.isPlaceholder(*folder); };
    if (usable(links.notificationFolder)) {
      const int to = folderBox(*links.notificationFolder);
      SceneArrow& arrow = link(origin, to, 0xAA0000);
      arrow.label = QStringLiteral("notification");
      arrow.dashed = true;
    }
    const bool folderList = node && node->destinationListInUse() &&
                            node->destinationPrefixes->entryType == actions::prefixEntryFolder;
    const bool distributes = folderList && action.kind() == actionPrefix;
    if (folderList) {
      const std::vector<actions::ActionNode::PrefixEntryFacts> entries = node->destinationEntries();
      std::vector<bool> handled(entries.size(), false);
      // Entries with the same folder share one arrow. With A to X, B to Y and C to X, the first
      // turn makes "Prefix : A , C" to X and marks both, the second "Prefix : B" to Y, and the
      // third is skipped.
      for (std::size_t i = 0; i < entries.size(); ++i) {
        if (handled[i] || !usable(entries[i].folder)) continue;
        QStringList texts;
        for (std::size_t j = i; j < entries.size(); ++j) {
          if (entries[j].folder == entries[i].folder) {
            handled[j] = true;
            texts << (entries[j].isDefault ? QStringLiteral("Default") : entries[j].prefix);
          }
        }
        const QString text = QStringLiteral("Prefix : ") + texts.join(QStringLiteral(" , "));
        const int to = folderBox(*entries[i].folder);
        SceneArrow& arrow = link(origin, to, 0xFF0000);
        arrow.tag = &action;
        arrow.labelled = true;
        arrow.secondText = text;
        // Up to three prefixes are written out; four become "4 prefixes", with the full list kept
        // in secondText.
        arrow.label = texts.size() > 3 ? QStringLiteral("%1 prefixes").arg(texts.size()) : text;
        // Only the first entry of the group decides. A default that shares its folder with an
        // earlier prefix is just named in the text and the arrow keeps the ordinary colour.
        if (entries[i].isDefault) {
          arrow.colour = 0xAA6677;
          if (settings_ && settings_->showactionnames) arrow.label = QStringLiteral("Default distribute");
        }
        // A distribution keeps a shape per entry; other kinds share the action's.
        const ArrowShape points = distributes ? storedEntryShape(*node, int(i)) : node->flowPoints;
        // A distribution's shape counts only if all four values are non-zero, while for other
        // kinds one is enough: (120, 40, 0, 90) bends their arrow but leaves a distribution's
        // straight.
        if ((std::all_of(points.begin(), points.end(), [](int v) { return v != 0; }) || !distributes) &&
            hasPoints(points)) {
          arrow.shape = points;
        }
        // The group's first index identifies the arrow and matches the one storedEntryShape was
        // asked for.
        arrow.entry = int(i);
      }
      // Addressed by index, because the folder boxes made in the loop may have moved the vector.
      if (entries.size() > 3) scene_.boxes[std::size_t(origin)].expandable = true;
      // The entries' arrows are all a distribution shows. Other kinds with a folder list go on to
      // their own destination below.
      if (distributes) return;
    }
    int destination = -1;
    if (hasQuorvaneBox(action)) destination = folderBox(model_.noFolder(), &action);
    else if (usable(links.destination)) destination = folderBox(*links.destination);
    // Without a destination box the alternate arrow is left out too.
    if (destination < 0) return;
    SceneArrow& arrow = link(origin, destination, actionColour(action));
    arrow.tag = &action;
    arrow.labelled = true;
    arrow.element = &action;
    arrow.toolTip = action.getInfoText();
    if (settings_ && settings_->showactionnames && node) {
      // The action's own label goes before the name of its kind.
      arrow.label = node->label.isEmpty() ? QString::fromUtf8(node->displayName()) : node->label;
    }
    if (node && hasPoints(node->flowPoints)) arrow.shape = node->flowPoints;
    arrowed_.insert(&action);
    if (usable(links.alternativeDestination)) {
      const int to = folderBox(*links.alternativeDestination);
      SceneArrow& alternate = link(origin, to, 0x000099);
      alternate.label = QStringLiteral("alternate");
      alternate.dashed = true;
    }
  }

  void addVirtualActions(FolderNode& folder) {
    const int from = folderBox(folder);
    for (const auto& virtualLink : folder.virtualActions()) {
      // A folder can hold links of several flows; only those of the current one are drawn.
      if (virtualLink->flow != model_.currentFlow || !virtualLink->destination ||
          model_.isPlaceholder(*virtualLink->destination)) {
        continue;
      }
      // A destination the walk did not reach gets its box here. It keeps walked unset and its own
      // links are not followed.
      const int to = folderBox(*virtualLink->destination);
      SceneArrow& arrow = link(from, to, 0x000096);
      arrow.label = virtualLink->name;
      arrow.tag = virtualLink.get();
      arrow.element = virtualLink.get();
      arrowed_.insert(virtualLink.get());
      // All four values must be set, so (0, 50, 80, 50) gives a straight arrow.
      if (virtualLink->flowpt1x != 0 && virtualLink->flowpt1y != 0 && virtualLink->flowpt2x != 0 &&
          virtualLink->flowpt2y != 0) {
        arrow.shape = ArrowShape{virtualLink->flowpt1x, virtualLink->flowpt1y, virtualLink->flowpt2x,
                                 virtualLink->flowpt2y};
      }
    }
  }

  // A mail folder's arrows to the folders its fetched mails and attachments are kept in.
  void addMailArrows(FolderNode& folder) {
    if (!emailReceiveStruct::isPresentIn(folder.keptAttributes)) return;
    emailReceiveStruct mail;
    mail.readXML(folder.keptAttributes);
    struct Kept {
      bool enabled;
      int folderId;
      unsigned colour;
      const char* text;
      Qt::PenStyle style;
    };
    const Kept kept[] = {
        {mail.enableBackup, mail.backupFolderId, 0xC83296, "backup fetched mail", Qt::DashLine},
        {mail.enableAttachmentsFolder, mail.attachmentsFolderId, 0xE650B4, "attachments saved in subfolder",
         Qt::DashDotLine},
    };
    for (const Kept& k : kept) {
      // A disabled option does not look its folder up, and an id that leads to no folder gives no
      // arrow.
      FolderNode* target = k.enabled ? emailReceiveStruct::resolveFolder(model_, k.folderId) : nullptr;
      if (!target || model_.isPlaceholder(*target)) continue;
      const int to = folderBox(*target);
      // The folder comes from the walked boxes, so folderBox only looks its index up here.
      SceneArrow& arrow = link(folderBox(folder), to, k.colour);
      arrow.secondText = QString::fromLatin1(k.text);
      arrow.lineStyle = k.style;
    }
  }

  FlowModel& model_;
  // May be null; each use tests it first and then behaves as if the option were off.
  const RootSettings* settings_;
  bool templatesShown_;
  DiagramPlacement placement_;
  DiagramScene scene_;
  // Answers boxOf without searching the list and must agree with scene_.boxes, so remember() is
  // the one place that adds to both.
  std::unordered_map<const FlowNode*, int> boxes_;
  // The actions and virtual actions that have their own arrow.
  std::unordered_set<const FlowNode*> arrowed_;
  int after_ = -1;
};

}  // namespace diagramscene

// Building is not free of side effects: folders that have a place stored for the current flow get
// it written into flowx and flowy.
DiagramScene buildDiagramScene(FlowModel& model, const RootSettings* settings, const SceneOptions& options) {
  return diagramscene::Builder(model, settings, options).build();
}

}  // namespace gui
