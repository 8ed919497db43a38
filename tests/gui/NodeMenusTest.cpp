// The node menus as data: which entries each element gets by the state of
// processing, of its flow and of the element.
#include "gui/flowview/NodeMenus.h"

#include "actions/ActionFactory.h"
#include "gui/flowview/FlowDiagramRules.h"
#include "model/flow/FilenameTemplate.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FlowTree.h"

#include <gtest/gtest.h>

using namespace gui;

namespace {

// Builds the smallest flow that gives each kind of menu: a source folder with a PDF template whose
// action moves files to a target folder, and a second flow to move things to. Tests alter state_
// or the nodes and build the menu again.
class NodeMenus : public testing::Test {
 protected:
  NodeMenus() {
    flow_ = static_cast<FlowGroup*>(&addFlowNode(model_.root(), std::make_unique<FlowGroup>()));
    other_ = static_cast<FlowGroup*>(&addFlowNode(model_.root(), std::make_unique<FlowGroup>()));
    other_->name = QStringLiteral("Other");
    source_ = &model_.newFolder(QStringLiteral("/in/"));
    target_ = &model_.newFolder(QStringLiteral("/out/"));
    addFlowNode(*flow_, *source_);
    addFlowNode(*flow_, *target_);
    auto definition = std::make_unique<filenameTemplateType>();
    definition->settings.extension = QStringLiteral("*.PDF");
    auto t = std::make_unique<templateType>();
    t->filenameTemplate = &model_.appendFilenameTemplate(std::move(definition));
    template_ = static_cast<templateType*>(&addFlowNode(*source_, std::move(t)));
    std::unique_ptr<actions::ActionNode> move = actions::createAction(actionMoveCopyFolder);
    // A move and not a copy, which is what greys the further moves and waits in the template's
    // menu.
    move->isCopy = false;
    move->destinationFolder = target_;
    action_ = static_cast<actions::ActionNode*>(&addFlowNode(*template_, std::move(move)));
    state_.currentFlow = flow_;
    // The order matters: a flow's entry is numbered by its position, so other_ gets id 2.
    state_.flows = {flow_, other_};
    state_.diagramFolders = {source_, target_};
  }

  // Lists the top level only, and skips entries with id 0, which stand for no command. Entries
  // inside a popup don't appear here, so the flow with id 2 is missing from these lists although
  // findEntry finds it.
  static std::vector<int> ids(const std::vector<MenuEntry>& entries) {
    std::vector<int> list;
    for (const MenuEntry& entry : entries) {
      if (entry.id != 0) list.push_back(entry.id);
    }
    return list;
  }

  // Owns the nodes that the pointers below refer to, so they stay valid as long as the fixture.
  FlowModel model_;
  FlowGroup *flow_, *other_;
  FolderNode *source_, *target_;
  templateType* template_;
  actions::ActionNode* action_;
  NodeMenuState state_;
};

TEST_F(NodeMenus, AFolderOfARunningFlowOffersOnlyWhatDoesNotEdit) {
  state_.processingRuns = true;
  const NodeMenu running = buildNodeMenu(source_, state_);
  ASSERT_TRUE(running.shown);
  EXPECT_EQ(ids(running.entries), (std::vector<int>{cmdExplore, cmdDeactivate, cmdSetDescription}));
  EXPECT_EQ(running.refusal, QStringLiteral("You must disconnect or stop the flow to edit it"));
  const NodeMenu templateMenu = buildNodeMenu(template_, state_);
  EXPECT_FALSE(templateMenu.shown);
  EXPECT_EQ(templateMenu.refusal, QStringLiteral("You must disconnect or stop the flow to edit it"));
  // processingRuns is still true, so it is the flow's own stop that opens the menu again.
  flow_->stopped = true;
  EXPECT_TRUE(buildNodeMenu(template_, state_).shown) << "a stopped flow may be edited while others run";
}

TEST_F(NodeMenus, EditableElementsGetTheirMenus) {
  const NodeMenu folder = buildNodeMenu(source_, state_);
  EXPECT_EQ(ids(folder.entries), (std::vector<int>{cmdEdit, cmdDelete, cmdAddTemplate, cmdTemplateOrder, cmdStraightenArrows,
                                                   cmdLayoutFromHere, cmdExplore, cmdDeactivate, cmdSetDescription}));
  ASSERT_TRUE(findEntry(folder.entries, 2)) << "Move to flow lists the other flow";
  EXPECT_EQ(findEntry(folder.entries, 2)->text, QStringLiteral("Other"));
  EXPECT_FALSE(findEntry(folder.entries, cmdNewDestinationFolder)) << "a source folder draws no virtual action";
  const NodeMenu plain = buildNodeMenu(target_, state_);
  EXPECT_FALSE(findEntry(plain.entries, cmdTemplateOrder)) << "no templates, nothing to order";
  ASSERT_TRUE(findEntry(plain.entries, cmdNewDestinationFolder));
  // A folder isn't offered as its own destination, which leaves the other one in the diagram.
  EXPECT_EQ(plain.destinations, std::vector<FolderNode*>{source_});
  target_->settings.deactivated = true;
  // findEntry points into the menu built in this same expression, so its text has to be read
  // before the statement ends; keep the menu in a variable to use the entry for longer.
  EXPECT_EQ(findEntry(buildNodeMenu(target_, state_).entries, cmdDeactivate)->text, QStringLiteral("Activate"));

  const NodeMenu action = buildNodeMenu(action_, state_);
  // Both folders of the diagram drop out, yet the entry for choosing a folder from the list
  // remains.
  EXPECT_EQ(action.destinations, std::vector<FolderNode*>{}) << "neither its own folder nor its destination";
  EXPECT_TRUE(findEntry(action.entries, cmdNewDestinationFolder));

  // No node means a click on the empty diagram: a new folder and the zooms, and nothing that needs
  // an element.
  const NodeMenu empty = buildNodeMenu(nullptr, state_);
  EXPECT_EQ(ids(empty.entries), (std::vector<int>{cmdNewFolder, cmdZoomIn, cmdZoomOut, cmdZoomFit, cmdZoomStandard}));
  FolderNode quorvane;
  quorvane.type = nodeTypeQuorvaneBox;
  EXPECT_FALSE(buildNodeMenu(&quorvane, state_).shown) << "no menu on a Quorvane box";
}

TEST_F(NodeMenus, ATemplateMenuGreysWhatMayNotFollow) {
  const NodeMenu menu = buildNodeMenu(template_, state_);
  EXPECT_FALSE(findEntry(menu.entries, cmdExploreFailFolder)) << "no fail folder";
  EXPECT_FALSE(findEntry(menu.entries, cmdXmlQuorvane)->enabled) << "a PDF template";
  // The template already moves its file away, so a second move is greyed while a copy stays
  // possible.
  EXPECT_FALSE(findEntry(menu.entries, cmdMoveQuorvane)->enabled);
  EXPECT_FALSE(findEntry(menu.entries, cmdMoveFolder)->enabled);
  EXPECT_TRUE(findEntry(menu.entries, cmdCopyFolder)->enabled);
  // Taken by position because a popup has no command to search for; the check of its text shows
  // that the right entry was met.
  const MenuEntry& addAction = menu.entries[3];
  EXPECT_EQ(addAction.text, QStringLiteral("Add new action"));
  EXPECT_FALSE(addAction.popup[1].enabled) << "a move without status wait: nothing may wait";
  state_.simpleMode = true;
  state_.linkTarget = true;
  const NodeMenu simple = buildNodeMenu(template_, state_, 3);
  EXPECT_EQ(simple.entries.size(), 2u) << "only the Add new action popup";
  // Simple mode leaves the entry out altogether, whereas a link target keeps it and greys it, so
  // one check looks for a missing entry and the next for a disabled one.
  EXPECT_FALSE(findEntry(simple.entries, cmdConvert)) << "simple mode";
  EXPECT_FALSE(findEntry(simple.entries, cmdCopyQuorvane)->enabled) << "an arrow drawn to a folder";
  // Added on top of the simple mode and the link target set above: the lock withholds the whole
  // menu whatever else is set.
  state_.guiLocked = true;
  const NodeMenu locked = buildNodeMenu(template_, state_);
  EXPECT_FALSE(locked.shown);
  EXPECT_EQ(locked.refusal, QStringLiteral("GUI has been locked, unlock from View menu"));
}

}  // namespace
