// The read-back of the diagram's places into the flow model without a
// window: what each mode of the view's Clear keeps, drops and reads, and the
// places an automatic layout's undo takes back.
#include "actions/ActionFactory.h"
#include "actions/ActionNode.h"
#include "actions/distribute/PrefixList.h"
#include "gui/flowview/DiagramPlaces.h"
#include "model/SampleFlow.h"

#include <map>

#include <gtest/gtest.h>

namespace {

using gui::ArrowShape;
using gui::ShownBox;
namespace mode = gui::placesmode;

// The diagram of the Prepress flow: "in" with a template whose move goes to
// "out" (an upload, kept as move_) and whose distribution has two entries and a default, a link from
// "in" to "out", a Quorvane box for the move, and "shared", a folder of the
// Proofs flow also shown here.
struct Scene {
  // Every place and arrow gets numbers of its own, so a wrong value in a failing test shows where
  // it came from. What the model stores (1s, 2s, 5 to 9) also differs from what the diagram shows
  // (11 and up), which tells a kept shape from one read back.
  Scene()
      : proofs_(sample_.flow(QStringLiteral("Proofs"))),
        prepress_(sample_.flow(QStringLiteral("Prepress"))),
        in_(sample_.folder(QStringLiteral("/hot/in/"))),
        out_(sample_.folder(QStringLiteral("/hot/out/"))),
        shared_(sample_.folder(QStringLiteral("/hot/shared/"))),
        template_(sample_.templateNode(in_, sample_.definition(QStringLiteral("PDF"), QStringLiteral("*.PDF")))),
        sharedTemplate_(sample_.templateNode(shared_, sample_.definition(QStringLiteral("TIF"), QStringLiteral("*.TIF")))),
        move_(newAction(template_, actionUploadQuorvane)),
        distribute_(newAction(template_, actionPrefix)),
        sharedMove_(newAction(sharedTemplate_, actionMoveCopyFolder)),
        link_(sample_.link(in_, out_, prepress_, false)) {
    // The order of these calls is the tree order that the undo test expects: in, out, shared.
    addFlowNode(prepress_, in_);
    addFlowNode(prepress_, out_);
    // Shown here, its own flow Proofs (the flow that holds it last).
    addFlowNode(prepress_, shared_);
    // This has to come after the call for Prepress. With Proofs as the owner, the action under the
    // shared folder counts as another flow's and keeps 7, 7, 8, 8 in every mode.
    addFlowNode(proofs_, shared_);
    // readBackPlaces is handed the model but no flow, unlike layoutPlaces, so the current flow has
    // to be set here.
    sample_.model.currentFlow = &prepress_;
    distribute_.destinationPrefixes.emplace();
    actions::prefixListType::Entries entries(2);
    // The second entry keeps its initial all-zero shape, so the tests cover an entry with a stored
    // shape and one without.
    entries[0].flowPoints = {1, 1, 1, 1};
    distribute_.destinationPrefixes->setEntries(std::move(entries));
    distribute_.destinationPrefixes->useDefaultPrefix = true;
    distribute_.destinationPrefixes->defaultEntry.flowPoints = {2, 2, 2, 2};
    move_.flowPoints = {5, 5, 6, 6};
    sharedMove_.flowPoints = {7, 7, 8, 8};
    link_.flowpt1x = link_.flowpt1y = link_.flowpt2x = link_.flowpt2y = 9;
    // This node is not added to any flow. Only the pairing in shown() ties it to move_, which
    // takes over its place 400, 410.
    quorvane_.type = nodeTypeQuorvaneBox;
    quorvane_.flowx = 400;
    quorvane_.flowy = 410;

    boxes_[&in_] = {QPoint(32, 64), false, false};
    boxes_[&out_] = {QPoint(320, 64), false, false};
    // The first flag says that the box can expand, the second that it is expanded. The shared
    // template below has them the other way round, a state that must be ignored.
    boxes_[&template_] = {QPoint(100, 40), true, false};
    boxes_[&shared_] = {QPoint(32, 300), false, false};
    boxes_[&sharedTemplate_] = {QPoint(100, 300), false, true};
    boxes_[&quorvane_] = {QPoint(400, 410), false, false};
    arrows_[&move_] = {50, 60, 70, 80};
    arrows_[&link_] = {};  // straightened
    arrows_[&sharedMove_] = {11, 12, 13, 14};
    // The key is the action and the entry's index. With two entries, index 2 stands for the
    // default; index 1 is left out, so the diagram reports no arrow for it.
    entryArrows_[{&distribute_, 0}] = {21, 22, 23, 24};
    entryArrows_[{&distribute_, 2}] = {31, 32, 33, 34};
  }

  // The cast relies on addFlowNode returning the very node that createAction made; another kind of
  // node passed this way would make it invalid.
  actions::ActionNode& newAction(templateType& owner, int kind) {
    return static_cast<actions::ActionNode&>(addFlowNode(owner, actions::createAction(kind)));
  }

  // The three lookups capture this and search the maps when called, so the result must not outlive
  // the scene, and later changes to the maps show through it. An empty optional means nothing is
  // shown, which is not the same as an all-zero shape, an arrow shown straight.
  gui::ShownDiagram shown() {
    gui::ShownDiagram diagram;
    diagram.boxed = {&in_, &template_, &out_, &shared_, &sharedTemplate_, &quorvane_};
    diagram.quorvaneBoxes = {{&quorvane_, &move_}};
    diagram.box = [this](const FlowNode& node) -> std::optional<ShownBox> {
      const auto it = boxes_.find(&node);
      return it == boxes_.end() ? std::nullopt : std::optional<ShownBox>(it->second);
    };
    diagram.arrow = [this](const FlowNode& node) -> std::optional<ArrowShape> {
      const auto it = arrows_.find(&node);
      return it == arrows_.end() ? std::nullopt : std::optional<ArrowShape>(it->second);
    };
    diagram.entryArrow = [this](const FlowNode& action, int index) -> std::optional<ArrowShape> {
      const auto it = entryArrows_.find({&action, index});
      return it == entryArrows_.end() ? std::nullopt : std::optional<ArrowShape>(it->second);
    };
    return diagram;
  }

  ArrowShape linkShape() const { return {link_.flowpt1x, link_.flowpt1y, link_.flowpt2x, link_.flowpt2y}; }
  // Needs a destination list and an index below its size; the default entry is not reachable here.
  ArrowShape entryShape(std::size_t index) const { return (*distribute_.destinationPrefixes->entries())[index].flowPoints; }
  // A folder can stand in several flows and has one point for each. The result -1, -1 means no
  // point is recorded for this flow.
  QPoint pointIn(FolderNode& folder, FlowGroup& flow) {
    for (const FlowPoint& point : folder.flowPoints) {
      if (point.flow == &flow) return {point.x, point.y};
    }
    return {-1, -1};
  }

  // Members are initialised in the order declared here, whatever the constructor's list says. The
  // sample must stay first, and folders before templates before actions, since each reference is
  // made from earlier ones.
  SampleFlow sample_;
  FlowGroup& proofs_;
  FlowGroup& prepress_;
  FolderNode& in_;
  FolderNode& out_;
  FolderNode& shared_;
  templateType& template_;
  templateType& sharedTemplate_;
  actions::ActionNode& move_;
  actions::ActionNode& distribute_;
  actions::ActionNode& sharedMove_;
  virtualAction& link_;
  FolderNode quorvane_;
  std::map<const FlowNode*, ShownBox> boxes_;
  std::map<const FlowNode*, ArrowShape> arrows_;
  std::map<std::pair<const FlowNode*, int>, ArrowShape> entryArrows_;
};

// Each TEST_F gets a newly built scene, so the tests may change it freely. The mode table below
// uses Scene directly because it needs a new one for each row.
class DiagramPlacesTest : public testing::Test, protected Scene {};

TEST(DiagramPlaces, EachModeReadsKeepsOrDropsWhatItShould) {
  struct Case {
    const char* name;
    int mode;
    bool places;       // boxes' corners read (and each folder's point in the flow)
    ArrowShape move;   // the action's arrow
    ArrowShape link;
    ArrowShape entry0, entry1, defaultEntry;
  };
  // All zeros is a straight arrow. The link stores 9s but is shown straight, so zero in its column
  // proves a read, while 9s prove that the stored shape was kept.
  const ArrowShape zero{};
  const Case cases[] = {
      {"ordinary", mode::ordinary, true, {50, 60, 70, 80}, zero, {21, 22, 23, 24}, zero, {31, 32, 33, 34}},
      {"another tab", mode::tab, true, {50, 60, 70, 80}, zero, {21, 22, 23, 24}, zero, {31, 32, 33, 34}},
      {"after a layout", mode::afterLayout, true, {50, 60, 70, 80}, zero, {21, 22, 23, 24}, zero, {31, 32, 33, 34}},
      {"keep all", mode::keepAll, false, {5, 5, 6, 6}, {9, 9, 9, 9}, {1, 1, 1, 1}, zero, {2, 2, 2, 2}},
      {"drop points", mode::dropPoints, true, zero, zero, zero, zero, zero},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene fresh;
    // Both start opposite to the box's expanded flag, so a read changes the value and a skipped
    // read leaves it.
    fresh.template_.expanded = 1;
    fresh.sharedTemplate_.expanded = 0;
    gui::readBackPlaces(fresh.sample_.model, fresh.shown(), c.mode);
    const QPoint in(fresh.in_.flowx, fresh.in_.flowy);
    EXPECT_EQ(in, c.places ? QPoint(32, 64) : QPoint(0, 0));
    // The scene records no points in the flow, so -1, -1 under "keep all" shows that none was
    // added.
    EXPECT_EQ(fresh.pointIn(fresh.in_, fresh.prepress_), c.places ? QPoint(32, 64) : QPoint(-1, -1));
    EXPECT_EQ(QPoint(fresh.template_.flowx, fresh.template_.flowy), c.places ? QPoint(100, 40) : QPoint(0, 0));
    EXPECT_EQ(fresh.template_.expanded, 0) << "an expandable box's state is read in every mode";
    EXPECT_EQ(fresh.sharedTemplate_.expanded, 0) << "a box that cannot expand says nothing";
    EXPECT_EQ(QPoint(fresh.move_.flowx, fresh.move_.flowy), c.places ? QPoint(400, 410) : QPoint(0, 0))
        << "the action takes its Quorvane box's place";
    EXPECT_EQ(fresh.move_.flowPoints, c.move);
    EXPECT_EQ(fresh.linkShape(), c.link);
    EXPECT_EQ(fresh.entryShape(0), c.entry0);
    EXPECT_EQ(fresh.entryShape(1), c.entry1);
    EXPECT_EQ(fresh.distribute_.destinationPrefixes->defaultEntry.flowPoints, c.defaultEntry);
    EXPECT_EQ(fresh.sharedMove_.flowPoints, (ArrowShape{7, 7, 8, 8}))
        << "a folder of another flow shown here keeps what is under it";
  }
}

TEST_F(DiagramPlacesTest, AFolderLinkedIntoTheFlowHasItsArrowsReadAndUnchangedEntriesKeepTheirSnapshot) {
  shared_.flowLink = &prepress_;
  // With no entry arrows shown, the stored shapes have to stay, and the list must not be replaced
  // by an equal one.
  entryArrows_.clear();
  const auto before = distribute_.destinationPrefixes->entries();
  gui::readBackPlaces(sample_.model, shown(), mode::ordinary);
  EXPECT_EQ(sharedMove_.flowPoints, (ArrowShape{11, 12, 13, 14}));
  EXPECT_EQ(distribute_.destinationPrefixes->entries(), before) << "no shape changed: the workers' list stays";
  // One changed shape is enough for a new list, into which entry 0 must be carried over with its
  // 1s.
  entryArrows_[{&distribute_, 1}] = {41, 42, 43, 44};
  gui::readBackPlaces(sample_.model, shown(), mode::ordinary);
  EXPECT_NE(distribute_.destinationPrefixes->entries(), before);
  EXPECT_EQ(entryShape(1), (ArrowShape{41, 42, 43, 44}));
  EXPECT_EQ(entryShape(0), (ArrowShape{1, 1, 1, 1}));
}

// Indexes 0 and 1 are the entries, and 2 is the default only while it is in use. Anything outside,
// such as 3 or -1, gives zeros.
TEST_F(DiagramPlacesTest, AStoredEntryShapeIsTheEntrysOrTheDefaultsLast) {
  struct Case {
    int index;
    bool useDefault;
    ArrowShape shape;
  };
  const Case cases[] = {
      {0, true, {1, 1, 1, 1}}, {1, true, {}}, {2, true, {2, 2, 2, 2}}, {2, false, {}}, {3, true, {}}, {-1, true, {}},
  };
  for (const Case& c : cases) {
    distribute_.destinationPrefixes->useDefaultPrefix = c.useDefault;
    EXPECT_EQ(gui::storedEntryShape(distribute_, c.index), c.shape) << c.index << ' ' << c.useDefault;
  }
  EXPECT_EQ(gui::storedEntryShape(move_, 0), ArrowShape{}) << "no list";
}

TEST_F(DiagramPlacesTest, TheLayoutsUndoTakesBackTheShownPlacesInTreeOrder) {
  in_.flowx = 1;
  in_.flowy = 2;
  template_.flowx = 3;
  template_.flowy = 4;
  move_.flowx = 5;
  move_.flowy = 6;
  out_.flowx = 7;
  out_.flowy = 8;
  shared_.flowx = 9;
  shared_.flowy = 10;
  // With this arrow gone, nothing of the shared folder's action is shown.
  arrows_.erase(&sharedMove_);
  const std::vector<QPoint> places = gui::layoutPlaces(sample_.model, prepress_, shown());
  // in, its template, the move's two inner points and its own place (the
  // distribution shows no arrow of its own), out, shared (not walked past).
  const std::vector<QPoint> expected{{1, 2}, {3, 4}, {5, 5}, {6, 6}, {5, 6}, {7, 8}, {9, 10}};
  EXPECT_EQ(places, expected);

  // Only the x values and the action's arrow are spoiled; the y values stay, so the comparison
  // below proves the restoring through x and the arrow.
  in_.flowx = out_.flowx = shared_.flowx = template_.flowx = move_.flowx = 500;
  move_.flowPoints = {};
  // A copy is needed because restoring uses up the list it is given, which must end empty.
  std::vector<QPoint> from = places;
  gui::restoreLayoutPlaces(sample_.model, prepress_, shown(), from);
  EXPECT_TRUE(from.empty());
  EXPECT_EQ(gui::layoutPlaces(sample_.model, prepress_, shown()), expected);
  EXPECT_EQ(pointIn(out_, prepress_), QPoint(7, 8)) << "a folder's place in the flow goes back too";

  // One point serves only the first node in tree order, the folder "in"; the template keeps 3, 4
  // from the restore above.
  std::vector<QPoint> shorter{{70, 80}};
  gui::restoreLayoutPlaces(sample_.model, prepress_, shown(), shorter);
  EXPECT_EQ(QPoint(in_.flowx, in_.flowy), QPoint(70, 80));
  EXPECT_EQ(QPoint(template_.flowx, template_.flowy), QPoint(3, 4)) << "what is missing stays";
}

}  // namespace
