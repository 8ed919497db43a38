// The flow diagram's description built from the model without a window:
// which boxes and arrows the current flow shows, in the order they are made
// (automatic places follow it), their texts, colours and shapes, and which
// arrows wait until the boxes walked before them are settled.
#include "actions/ActionFactory.h"
#include "actions/ActionNode.h"
#include "actions/distribute/PrefixList.h"
#include "gui/flowview/DiagramScene.h"
#include "gui/flowview/FlowDiagramRules.h"
#include "model/SampleFlow.h"
#include "model/settings/RootSettings.h"

#include <gtest/gtest.h>

namespace {

using gui::SceneBoxKind;

// Prepress shows "in" and "out"; in's PDF template moves to "out", uploads
// to Quorvane and copies to "side" (in no flow). Links go from "in" to
// "out" and from "out" to "alt" (in no flow either).
class DiagramSceneTest : public testing::Test {
 protected:
  // The initialisers run in the order the members are declared, not in the order written here. The
  // template has to exist before move_, upload_ and copy_, because newAction hangs each action
  // under it, and those three calls also fix the order in which the scene meets the actions.
  DiagramSceneTest()
      : prepress_(sample_.flow(QStringLiteral("Prepress"))),
        in_(sample_.folder(QStringLiteral("/hot/in/"))),
        out_(sample_.folder(QStringLiteral("/hot/out/"))),
        side_(sample_.folder(QStringLiteral("/hot/side/"))),
        alt_(sample_.folder(QStringLiteral("/hot/alt/"))),
        template_(sample_.templateNode(in_, sample_.definition(QStringLiteral("PDF"), QStringLiteral("*.PDF")))),
        move_(newAction(actionMoveCopyFolder, &out_)),
        upload_(newAction(actionUploadQuorvane, nullptr)),
        copy_(newAction(actionMoveCopyFolder, &side_)),
        inToOut_(sample_.link(in_, out_, prepress_, false)),
        outToAlt_(sample_.link(out_, alt_, prepress_, false)) {
    // Only these two folders join the flow. side_ and alt_ get a box merely because an action or a
    // link points at them, which is what the tests on automatic places and on walked boxes rely
    // on.
    addFlowNode(prepress_, in_);
    addFlowNode(prepress_, out_);
    sample_.model.currentFlow = &prepress_;
    move_.flowPoints = {100, 110, 120, 130};
    move_.label = QStringLiteral("to press");
    upload_.label.clear();  // the kind's name shows instead
    upload_.errorMark = true;
    inToOut_.name = QStringLiteral("link");
    inToOut_.flowpt1x = 1;
    inToOut_.flowpt1y = 2;
    inToOut_.flowpt2x = 3;
    inToOut_.flowpt2y = 4;
    outToAlt_.flowpt1x = 5;  // a shape needs all four
    settings_.showactionnames = true;
  }

  // Sets the destination while it still owns the action, then hands ownership to the template. The
  // returned reference points to the node in the tree and lives as long as sample_. A null
  // destination suits kinds whose target is not a single folder.
  actions::ActionNode& newAction(int kind, FolderNode* destination) {
    std::unique_ptr<actions::ActionNode> action = actions::createAction(kind);
    action->destinationFolder = destination;
    return static_cast<actions::ActionNode&>(addFlowNode(template_, std::move(action)));
  }

  // Keep this first: the references below point into the sample, and it must be built before them.
  // Moving template_ below the actions would make newAction use an unbound reference.
  SampleFlow sample_;
  RootSettings settings_;
  FlowGroup& prepress_;
  FolderNode& in_;
  FolderNode& out_;
  FolderNode& side_;
  FolderNode& alt_;
  templateType& template_;
  actions::ActionNode& move_;
  actions::ActionNode& upload_;
  actions::ActionNode& copy_;
  virtualAction& inToOut_;
  virtualAction& outToAlt_;
};

TEST_F(DiagramSceneTest, TheFlowsElementsBecomeBoxesAndArrowsInTheOrderTheyAreMet) {
  // The braces hold the step of automatic places and whether templates show. With 80, places
  // advance from x 80 to 160, 240 and 320 along a line.
  const gui::DiagramScene scene = gui::buildDiagramScene(sample_.model, &settings_, {80, true});
  ASSERT_EQ(scene.quorvaneBoxes.size(), 1u);
  // The upload has no destination folder, so the scene makes a box node for it and holds it
  // itself. The raw pointer is good only while the scene lives; quorvaneOwners names the action
  // behind the box at the same index.
  FolderNode* quorvane = scene.quorvaneBoxes[0].get();
  EXPECT_EQ(scene.quorvaneOwners, std::vector<ActionNodeBase*>{&upload_});
  EXPECT_EQ(quorvane->type, nodeTypeQuorvaneBox);
  EXPECT_EQ(quorvane->errorType, gui::restoredQuorvaneError) << "the upload's error mark shows again";

  // Expected boxes in the order they are made. "out" gets its box when the move action reaches it,
  // before the upload and the copy are met, so it opens the line at y 160 and the boxes of those
  // two actions follow on that same line.
  struct Box {
    FlowNode* node;
    SceneBoxKind kind;
    QPoint corner;
    QString text;
    bool walked;
  };
  // Folders in a flow start lines of automatic places; the rest take the next slot.
  const Box boxes[] = {
      {&in_, SceneBoxKind::folder, {80, 80}, "in", true},
      {&template_, SceneBoxKind::fileTemplate, {160, 92}, "", true},
      {&out_, SceneBoxKind::folder, {80, 160}, "out", true},
      {quorvane, SceneBoxKind::quorvane, {160, 160}, "", true},
      {&side_, SceneBoxKind::folder, {240, 160}, "side", true},
      {&alt_, SceneBoxKind::folder, {320, 160}, "alt", false},
  };
  // Stops the test on a different count, since the loop below indexes the scene's boxes by the
  // table's size.
  ASSERT_EQ(scene.boxes.size(), std::size(boxes));
  for (std::size_t i = 0; i < std::size(boxes); ++i) {
    const gui::SceneBox& box = scene.boxes[i];
    EXPECT_EQ(box.node, boxes[i].node) << i;
    EXPECT_EQ(box.kind, boxes[i].kind) << i;
    EXPECT_EQ(box.corner, boxes[i].corner) << i;
    EXPECT_EQ(box.text, boxes[i].text) << i;
    EXPECT_EQ(box.walked, boxes[i].walked) << i;
    // Arrows name their ends by index into boxes, so boxOf has to give back the position at which
    // the node was made.
    EXPECT_EQ(scene.boxOf(boxes[i].node), int(i)) << i;
  }
  EXPECT_EQ(scene.boxes[3].secondText, QStringLiteral("Quorvane"));
  EXPECT_EQ(scene.boxes[0].toolTip, in_.getInfoText());
  EXPECT_TRUE(scene.boxes[1].expandable) << "three actions";
  EXPECT_EQ(scene.boxes[1].image, gui::fileTypeImageIndex(QStringLiteral("*.PDF")));
  // The box of "side" at x 240 reaches 84 further, to 324, and the line at y 160 reaches 88 down,
  // to 248. Were "alt" counted, a folder box of that width at x 320 would bring the extent to 404.
  EXPECT_EQ(scene.extent, QPoint(324, 248)) << "the walked boxes only";

  // origin and destination are indexes into the boxes above: 0 in, 1 template, 2 out, 3 Quorvane,
  // 4 side, 5 alt. afterBox is -1 for an arrow that waits for nothing; both links carry the index
  // of the folder they start from.
  struct Arrow {
    int origin, destination;
    unsigned colour;
    bool textColour, dashed;
    QString label;
    FlowNode* tag;
    bool labelled;
    std::optional<gui::ArrowShape> shape;
    int afterBox;
  };
  // The first arrow joins the folder to its template and belongs to no element, hence the null
  // tag. The last link has one coordinate set out of four, so it gets no shape, and it has no
  // name, so its label is empty.
  const Arrow arrows[] = {
      {0, 1, 0x000000, true, true, "", nullptr, false, std::nullopt, -1},
      {1, 2, gui::actionColour(move_), false, false, "to press", &move_, true, gui::ArrowShape{100, 110, 120, 130}, -1},
      {1, 3, gui::actionColour(upload_), false, false, QString::fromUtf8(upload_.displayName()), &upload_, true,
       std::nullopt, -1},
      {1, 4, gui::actionColour(copy_), false, false, copy_.label, &copy_, true, std::nullopt, -1},
      {0, 2, 0x000096, false, false, "link", &inToOut_, false, gui::ArrowShape{1, 2, 3, 4}, 0},
      {2, 5, 0x000096, false, false, "", &outToAlt_, false, std::nullopt, 2},
  };
  ASSERT_EQ(scene.arrows.size(), std::size(arrows));
  for (std::size_t i = 0; i < std::size(arrows); ++i) {
    const gui::SceneArrow& arrow = scene.arrows[i];
    EXPECT_EQ(arrow.origin, arrows[i].origin) << i;
    EXPECT_EQ(arrow.destination, arrows[i].destination) << i;
    EXPECT_EQ(arrow.colour, arrows[i].colour) << i;
    EXPECT_EQ(arrow.textColour, arrows[i].textColour) << i;
    EXPECT_EQ(arrow.dashed, arrows[i].dashed) << i;
    EXPECT_EQ(arrow.label, arrows[i].label) << i;
    EXPECT_EQ(arrow.tag, arrows[i].tag) << i;
    EXPECT_EQ(arrow.element, arrows[i].tag) << i << ": the view finds it under its element";
    EXPECT_EQ(arrow.labelled, arrows[i].labelled) << i;
    EXPECT_EQ(arrow.shape, arrows[i].shape) << i;
    EXPECT_EQ(arrow.afterBox, arrows[i].afterBox) << i;
    // An entry number is set only on the arrows of a distribution, and none of these actions is
    // one.
    EXPECT_EQ(arrow.entry, -1) << i;
  }
  EXPECT_EQ(scene.arrows[1].toolTip, move_.getInfoText());
}

TEST_F(DiagramSceneTest, HiddenTemplatesLeaveTheirActionsToTheFolderAndAStoredPlaceIsTheFlows) {
  // A folder keeps a place per flow in flowPoints, while flowx and flowy hold the one in use. The
  // 7 is a stale value that building the scene must overwrite with 500.
  in_.flowPoints.push_back({&prepress_, 500, 300});
  in_.flowx = 7;
  settings_.showactionnames = false;
  const gui::DiagramScene scene = gui::buildDiagramScene(sample_.model, &settings_, {120, false});
  EXPECT_EQ(QPoint(in_.flowx, in_.flowy), QPoint(500, 300)) << "the folder takes its place in this flow";
  ASSERT_GE(scene.boxes.size(), 2u);
  EXPECT_EQ(scene.boxes[0].corner, QPoint(500, 300));
  EXPECT_EQ(scene.boxOf(&template_), -1);
  // After a stored place the next box goes one step to its right.
  EXPECT_EQ(scene.boxes[1].node, &out_);
  // One step of 120 to the right of 500 gives 620, on the same height. "out" is in the flow and
  // would otherwise start a new line.
  EXPECT_EQ(scene.boxes[1].corner, QPoint(620, 300));
  // Links wait for a box and are left out by the test on afterBox. What remains are the actions'
  // arrows, which start at box 0, the folder, now that the template has no box.
  for (const gui::SceneArrow& arrow : scene.arrows) {
    if (arrow.afterBox < 0) {
      EXPECT_EQ(arrow.origin, 0) << "every action starts at its folder";
    }
    // Switching action names off leaves the link's name alone, as it is not an action's label.
    EXPECT_TRUE(arrow.label.isEmpty() || arrow.tag == &inToOut_) << "no action names";
  }
}

// A distribution draws one arrow per target folder, none of its own: the
// entries to one folder share it, each arrow takes its entry's shape when
// all four values are set, and the default entry has its own colour.
TEST_F(DiagramSceneTest, ADistributionDrawsAnArrowPerTargetFolderWithItsEntrysShape) {
  // The action itself has no destination; its targets come from the entries of
  // destinationPrefixes, which must be emplaced before it is dereferenced.
  actions::ActionNode& distribute = newAction(actionPrefix, nullptr);
  distribute.destinationPrefixes.emplace();
  actions::prefixListType& list = *distribute.destinationPrefixes;
  list.usePrefix = true;
  actions::prefixListType::Entries entries;
  struct Entry {
    const char* prefix;
    FolderNode* folder;
    gui::ArrowShape shape;
  };
  // "out" is the target of A, C, D and E, "side" of B alone. B's shape has a zero among its four
  // values and so counts as unset; the empty shapes of C, D and E do not displace the one of A.
  for (const Entry& e : {Entry{"A", &out_, {1, 2, 3, 4}}, Entry{"B", &side_, {0, 5, 6, 7}}, Entry{"C", &out_, {}},
                         Entry{"D", &out_, {}}, Entry{"E", &out_, {}}}) {
    actions::prefixStruct entry;
    entry.prefix = QString::fromLatin1(e.prefix);
    entry.folder = e.folder;
    entry.flowPoints = e.shape;
    entries.push_back(entry);
  }
  list.setEntries(std::move(entries));
  list.useDefaultPrefix = true;
  list.defaultEntry.folder = &alt_;
  list.defaultEntry.flowPoints = {8, 9, 10, 11};

  const gui::DiagramScene scene = gui::buildDiagramScene(sample_.model, &settings_, {80, true});
  // These pointers lead into scene.arrows, so the scene must neither change nor go away while they
  // are used. The filter is needed because the fixture's own actions and links draw arrows too.
  std::vector<const gui::SceneArrow*> drawn;
  for (const gui::SceneArrow& arrow : scene.arrows) {
    if (arrow.tag == &distribute) drawn.push_back(&arrow);
  }
  struct Expected {
    FolderNode* to;
    int entry;
    unsigned colour;
    QString label, secondText;
    std::optional<gui::ArrowShape> shape;
  };
  // entry is the index of the first entry that leads to the folder: 0 for A, 1 for B. The default
  // entry comes after the five listed ones, at 5. Four prefixes are too many for the label, which
  // gives their number, while secondText still lists them.
  const Expected expected[] = {
      {&out_, 0, 0xFF0000, "4 prefixes", "Prefix : A , C , D , E", gui::ArrowShape{1, 2, 3, 4}},
      {&side_, 1, 0xFF0000, "Prefix : B", "Prefix : B", std::nullopt},
      {&alt_, 5, 0xAA6677, "Default distribute", "Prefix : Default", gui::ArrowShape{8, 9, 10, 11}},
  };
  ASSERT_EQ(drawn.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(drawn[i]->origin, scene.boxOf(&template_)) << i;
    EXPECT_EQ(drawn[i]->destination, scene.boxOf(expected[i].to)) << i;
    EXPECT_EQ(drawn[i]->entry, expected[i].entry) << i;
    EXPECT_EQ(drawn[i]->colour, expected[i].colour) << i;
    EXPECT_EQ(drawn[i]->label, expected[i].label) << i;
    EXPECT_EQ(drawn[i]->secondText, expected[i].secondText) << i;
    EXPECT_EQ(drawn[i]->shape, expected[i].shape) << i;
    EXPECT_TRUE(drawn[i]->labelled) << i;
    // The tag still names the action, but element stays null, unlike on the arrow of an ordinary
    // action, where both are the same. A lookup by element therefore finds no arrow for a
    // distribution.
    EXPECT_EQ(drawn[i]->element, nullptr) << i << ": no arrow of the action's own";
  }
}

TEST(DiagramScene, EachKindHasItsColourAndTheQuorvaneKindsABoxOfTheirOwn) {
  struct Case {
    int kind;
    bool copies;
    unsigned colour;
    bool quorvaneBox;
  };
  // The copies flag changes the colour of uploads and folder moves, and both kinds share the same
  // pair of colours. It has no effect on whether an upload gets a box. actionPrefix yields black
  // here, yet the arrows of its entries are drawn in colours of their own.
  const Case cases[] = {
      {actionUploadQuorvane, false, 0x8CE6F0, true}, {actionUploadQuorvane, true, 0x00FC7C, true},
      {actionPublish, false, 0x007800, true},        {actionXmlToQuorvane, false, 0x058CFF, true},
      {actionMoveCopyFolder, false, 0x8CE6F0, false}, {actionMoveCopyFolder, true, 0x00FC7C, false},
      {actionSplitFile, false, 0x2D52A0, false},     {actionAddProject, false, 0x058CFF, false},
      {actionCreo, false, 0x2F14FF, false},          {actionPrefix, false, 0x000000, false},
      {actionConvert, false, 0x82C86E, false},       {actionImport, false, 0x64146E, false},
  };
  for (const Case& c : cases) {
    const TestAction action(c.kind, c.copies);
    EXPECT_EQ(gui::actionColour(action), c.colour) << c.kind << ' ' << c.copies;
    EXPECT_EQ(gui::hasQuorvaneBox(action), c.quorvaneBox) << c.kind;
  }
}

TEST_F(DiagramSceneTest, NoCurrentFlowNoDiagram) {
  // The model still holds its flow, folders and links, so the empty scene follows from the missing
  // current flow alone.
  sample_.model.currentFlow = nullptr;
  const gui::DiagramScene scene = gui::buildDiagramScene(sample_.model, &settings_, {80, true});
  EXPECT_EQ(scene.flow, nullptr);
  EXPECT_TRUE(scene.boxes.empty());
  EXPECT_TRUE(scene.arrows.empty());
}

}  // namespace
