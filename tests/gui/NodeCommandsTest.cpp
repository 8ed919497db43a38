// The node commands without a window: the menu put to the operator, the
// questions a delete asks, and what each command changes in the model and
// asks of the view, in order.
#include "FakeBackend.h"

#include "actions/ActionFactory.h"
#include "actions/ActionNode.h"
#include "dialogs/actionpages/ActionSheetHost.h"
#include "dialogs/folders/FolderShell.h"
#include "dialogs/forms/DialogRunner.h"
#include "dialogs/presenters/ControlFields.h"
#include "gui/flowview/FlowEdits.h"
#include "gui/flowview/NodeCommands.h"
#include "model/SampleFlow.h"
#include "model/flow/FlowGroup.h"
#include "model/settings/MetaFields.h"
#include "model/settings/RootSettings.h"
#include "support/ScriptedPrompts.h"

#include <QDialog>

#include <gtest/gtest.h>

namespace {

using gui::NodeCommands;

// Hands the commands a sample model and settings that the tests can reach directly, and counts the
// checks for orphaned wait files instead of doing them.
class CommandedModelBackend : public guitest::FakeBackend {
 public:
  FlowModel* flowModel() override { return &sample.model; }
  RootSettings* rootSettings() override { return &settings; }
  void failOrphanedWaitFiles() override { ++orphanChecks; }

  SampleFlow sample;
  RootSettings settings;
  int orphanChecks = 0;
};

// Answers Cancel without showing the dialog, so a command that opens one can't block the run.
struct NoDialogs final : dialogs::DialogRunner {
  int run(QDialog&) override { return dialogs::IDCANCEL; }
};

class NodeCommandsTest : public testing::Test {
 protected:
  // The lambdas given to edits_ and commands_ write to told_ what the view is asked to do, so a
  // test can compare the calls and their order. reporting_ gets its callbacks only afterwards, in
  // the body, and tests replace some later still; this works because the commands look them up in
  // reporting_ at the time of the call.
  NodeCommandsTest()
      : flow_(backend_.sample.flow(QStringLiteral("Prepress"))),
        second_(backend_.sample.flow(QStringLiteral("Proofs"))),
        in_(backend_.sample.folder(QStringLiteral("/hot/in/"))),
        out_(backend_.sample.folder(QStringLiteral("/hot/out/"))),
        template_(backend_.sample.templateNode(in_, backend_.sample.definition(QStringLiteral("PDF"), QStringLiteral("*.PDF")))),
        edits_(backend_, reporting_, {{}, [this] { told_ << QStringLiteral("let go"); },
                                      [this] { told_ << QStringLiteral("empty"); }, {}, {}}),
        commands_(backend_, reporting_, edits_,
                  {[this] { return std::vector<FolderNode*>{&in_, &out_}; },
                   [this](FlowNode&) { return reached_; },
                   [this](const FolderNode&) { return linked_; },
                   [this](int command) {
                     // The callback returns the new zoom, which the command is expected to store
                     // in the settings; 150 is just a value to recognise there.
                     told_ << QStringLiteral("zoom %1").arg(command);
                     return 150;
                   },
                   [this](int command, FlowNode& node) { told_ << QStringLiteral("arrange %1 %2").arg(command).arg(node.name); },
                   [this] { told_ << QStringLiteral("let go"); },
                   [this] { told_ << QStringLiteral("let go and empty"); },
                   [this] { told_ << QStringLiteral("empty"); }, [this] { told_ << QStringLiteral("refresh"); },
                   [this](const QUrl& url) { told_ << url.toString(); }, [] { return QPoint(70, 70); }}) {
    addFlowNode(flow_, in_);
    addFlowNode(flow_, out_);
    model().currentFlow = &flow_;
    reporting_.statusText = [this](const QString& text) { status_ << text; };
    reporting_.messageBox = [this](const QString& text) { boxes_ << text; };
    // Records the question before answering. yes_ is read at each call, so a test can answer No
    // first and Yes later with the same fixture.
    reporting_.confirm = [this](const QString& question) {
      asked_ << question;
      return yes_;
    };
  }

  FlowModel& model() { return backend_.sample.model; }
  // Sets the fields before the action joins the tree, then hands ownership to the template. The
  // returned reference is good until the action is deleted.
  actions::ActionNode& newAction(FolderNode* destination, const QString& label = {}) {
    std::unique_ptr<actions::ActionNode> action = actions::createAction(actionMoveCopyFolder);
    action->destinationFolder = destination;
    action->label = label;
    return static_cast<actions::ActionNode&>(addFlowNode(template_, std::move(action)));
  }
  // The command chosen from the node's menu as the operator would.
  bool choose(FlowNode* node, int command, gui::NodeMenu* shown = nullptr) {
    // The menu is lent only for the length of the callback, so a test that wants to look at it
    // afterwards gets a copy in shown. A false result doesn't mean refusal: exploring,
    // straightening and zooming do their work and still return false.
    return commands_.run(node, -1, nullptr, [&](const gui::NodeMenu& menu) {
      if (shown) *shown = menu;
      return command;
    });
  }

  // Declared first because the references below point into its sample, and edits_ and commands_
  // are built from it. The two come last, after the members that their callbacks use.
  CommandedModelBackend backend_;
  FlowGroup& flow_;
  FlowGroup& second_;
  FolderNode& in_;
  FolderNode& out_;
  templateType& template_;
  gui::FlowViewReporting reporting_;
  // The folders to be moved along with a node. While it is empty, a move to another flow changes
  // nothing.
  std::optional<std::vector<FolderNode*>> reached_;
  // What the view answers when asked whether a folder has links; it decides how long the question
  // before a removal is.
  bool linked_ = false;
  bool yes_ = false;
  QStringList told_, status_, boxes_, asked_;
  gui::FlowEdits edits_;
  NodeCommands commands_;
};

TEST_F(NodeCommandsTest, ALockedOrRunningFlowRefusesItsMenuWithTheReason) {
  struct Case {
    const char* name;
    bool locked, running, stopped;
    FlowNode* node;
    QString refusal;
    bool shown;
  };
  // The lock and a running flow refuse with different reasons. A folder is the special case: it
  // reports the refusal and still shows a menu, the reduced one for a running flow. Stopping the
  // flow lifts the refusal even though processing runs.
  const Case cases[] = {
      {"locked", true, false, false, &in_, "GUI has been locked, unlock from View menu", false},
      {"a template of a running flow", false, true, false, &template_, "You must disconnect or stop the flow to edit it", false},
      {"a folder of a running flow: its running menu", false, true, false, &in_,
       "You must disconnect or stop the flow to edit it", true},
      {"a stopped flow", false, true, true, &template_, {}, true},
  };
  for (const Case& c : cases) {
    // All three flags are set in each round and the status is cleared, so nothing carries over
    // from the case before.
    backend_.locked = c.locked;
    backend_.running = c.running;
    flow_.stopped = c.stopped;
    status_.clear();
    bool asked = false;
    // The callback returns 0, no command, so run() is false even where the menu was shown; asked
    // is what tells the two outcomes apart.
    EXPECT_FALSE(commands_.run(c.node, -1, nullptr, [&](const gui::NodeMenu&) {
      asked = true;
      return 0;
    })) << c.name;
    EXPECT_EQ(status_, c.refusal.isEmpty() ? QStringList{} : QStringList{c.refusal}) << c.name;
    EXPECT_EQ(asked, c.shown) << c.name;
  }
  backend_.locked = false;
  backend_.running = true;
  flow_.stopped = false;
  status_.clear();
  // The arrow's menu follows the same rule for the current flow and reports the reason itself, so
  // a caller needs no message of its own.
  EXPECT_FALSE(commands_.arrowMenuAllowed());
  EXPECT_EQ(status_, QStringList{"You must disconnect or stop the flow to edit it"});
  flow_.stopped = true;
  EXPECT_TRUE(commands_.arrowMenuAllowed());
}

TEST_F(NodeCommandsTest, DeleteAsksItsQuestionAndTheViewLetsGoBeforeTheElementGoes) {
  actions::ActionNode& labelled = newAction(&out_, QStringLiteral("To proofs"));
  // yes_ is still false: the question is asked, the action stays, and the view isn't told
  // anything.
  EXPECT_FALSE(choose(&labelled, gui::cmdDelete));
  EXPECT_EQ(asked_, QStringList{"Delete item : \"To proofs\"?"});
  EXPECT_EQ(template_.actions().size(), 1u) << "No keeps it";
  EXPECT_TRUE(told_.isEmpty());

  yes_ = true;
  // From here on labelled refers to a deleted action and must not be used.
  EXPECT_TRUE(choose(&labelled, gui::cmdDelete));
  EXPECT_TRUE(template_.actions().empty());
  EXPECT_EQ(told_, (QStringList{"let go", "empty"}));
  EXPECT_EQ(backend_.orphanChecks, 1);

  // A link hangs on its source folder and not on a template, so the check after its deletion looks
  // at in_.
  virtualAction& link = backend_.sample.link(in_, out_, flow_, false);
  link.name = QStringLiteral("mirror");
  told_.clear();
  EXPECT_TRUE(choose(&link, gui::cmdDelete));
  EXPECT_TRUE(in_.virtualActions().empty());
  EXPECT_EQ(told_, (QStringList{"let go", "empty"}));

  // A folder that belongs to another flow is only taken out of this one.
  FolderNode& shared = backend_.sample.folder(QStringLiteral("/hot/shared/"));
  addFlowNode(second_, shared);
  addFlowNode(flow_, shared);
  // Makes second_ the folder's own flow, whatever the two adds left in parent, while the folder is
  // shown in both flows.
  shared.parent = &second_;
  asked_.clear();
  yes_ = false;
  // Two refusals in a row collect both forms of the question: the warning about actions is added
  // only when the view reports links.
  linked_ = true;
  EXPECT_FALSE(choose(&shared, gui::cmdDelete));
  linked_ = false;
  EXPECT_FALSE(choose(&shared, gui::cmdDelete));
  EXPECT_EQ(asked_, (QStringList{"Remove /hot/shared/ from this flow? All actions and virtual actions connected to folder will be deleted",
                                 "Remove /hot/shared/ from this flow?"}));
  yes_ = true;
  // Unlike the deleted action, the folder lives on in its own flow, so shared may still be used
  // below.
  EXPECT_TRUE(choose(&shared, gui::cmdDelete));
  EXPECT_FALSE(isInFlow(flow_, shared));
  EXPECT_TRUE(isInFlow(second_, shared)) << "it stays in its own flow";
}

TEST_F(NodeCommandsTest, MovingToAFlowTakesTheReachedFoldersAlong) {
  gui::NodeMenu menu;
  // Flow entries are numbered by position, so 2 stands for the second flow, Proofs. With reached_
  // empty the choice has no effect.
  EXPECT_FALSE(choose(&in_, 2, &menu)) << "no box: nothing moves";
  const gui::MenuEntry* target = gui::findEntry(menu.entries, 2);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->text, QStringLiteral("Proofs"));
  EXPECT_TRUE(told_.isEmpty());
  reached_ = std::vector<FolderNode*>{&in_, &out_};
  // Chosen on the template, the command moves the folder that holds it, along with the others
  // reached from there.
  EXPECT_TRUE(choose(&template_, 2));
  EXPECT_EQ(told_, QStringList{"let go and empty"});
  EXPECT_TRUE(isInFlow(second_, in_));
  EXPECT_TRUE(isInFlow(second_, out_));
  EXPECT_FALSE(isInFlow(flow_, in_));
  EXPECT_EQ(in_.getFlow(), &second_);
}

TEST_F(NodeCommandsTest, DestinationsAndVirtualActionsAreChosenFromTheDiagramsFolders) {
  actions::ActionNode& move = newAction(nullptr);
  gui::NodeMenu menu;
  // The ids above cmdNewDestinationFolder count through menu.destinations: plus 1 is its first
  // folder. The template's own folder in_ is left out, which makes out_ the first and only choice.
  ASSERT_TRUE(choose(&move, gui::cmdNewDestinationFolder + 1, &menu));
  ASSERT_EQ(menu.destinations, std::vector<FolderNode*>{&out_}) << "the folders of the diagram but its own";
  EXPECT_EQ(move.destinationFolder, &out_);

  QStringList linked;
  // A null edited asks for a new virtual action; an existing one would be passed here to be
  // changed.
  reporting_.editVirtualAction = [&](FolderNode& source, virtualAction* edited, FolderNode* destination) {
    EXPECT_EQ(edited, nullptr);
    linked << source.path() + u'>' + destination->path();
    return true;
  };
  // Captured by reference below, so setting it to null later turns the same callback into a
  // cancelled folder list.
  FolderNode* chosen = &out_;
  reporting_.chooseFolder = [&](FolderNode* current) {
    EXPECT_EQ(current, nullptr) << "a folder has no destination of its own";
    return chosen;
  };
  // The bare id, without an offset, opens the folder list instead of taking a folder from the
  // menu.
  EXPECT_TRUE(choose(&in_, gui::cmdNewDestinationFolder));
  EXPECT_EQ(linked, QStringList{"/hot/in/>/hot/out/"}) << "the folder list's choice ends a new virtual action";
  chosen = nullptr;
  EXPECT_FALSE(choose(&in_, gui::cmdNewDestinationFolder)) << "cancelled";
  EXPECT_EQ(linked.size(), 1);
}

TEST_F(NodeCommandsTest, FolderAndTemplateCommands) {
  EXPECT_TRUE(choose(&in_, gui::cmdDeactivate));
  EXPECT_TRUE(in_.settings.deactivated);
  EXPECT_FALSE(choose(&in_, gui::cmdExplore));
  EXPECT_FALSE(choose(&in_, gui::cmdStraightenArrows));
  // A null node stands for the empty diagram, whose menu holds the zoom commands.
  EXPECT_FALSE(choose(nullptr, gui::cmdZoomIn));
  EXPECT_EQ(backend_.settings.zoomfactor, 150) << "the zoom is kept";
  // The menu offers the fail folder only when the template has one, so it must be set before the
  // command can be chosen.
  template_.failfolder = QStringLiteral("/fail/");
  EXPECT_FALSE(choose(&template_, gui::cmdExploreFailFolder));
  // Four commands reached the view, in the order chosen. The deactivation isn't among them, as it
  // changed only the folder's settings.
  EXPECT_EQ(told_, (QStringList{dialogs::folderShellUrl(in_).toString(),
                                QStringLiteral("arrange %1 /hot/in/").arg(gui::cmdStraightenArrows),
                                QStringLiteral("zoom %1").arg(gui::cmdZoomIn), QStringLiteral("file:///fail/")}));

  QStringList selected;
  // A null node means a new template in that folder; otherwise the given one is edited. The menu's
  // Edit and a double click both arrive here.
  reporting_.selectTemplate = [&](FolderNode& folder, templateType* node) {
    selected << folder.path() + (node ? QStringLiteral(" edit") : QStringLiteral(" new"));
    return true;
  };
  EXPECT_TRUE(choose(&in_, gui::cmdAddTemplate));
  EXPECT_TRUE(choose(&template_, gui::cmdEdit));
  EXPECT_TRUE(commands_.templateDoubleClicked(&template_));
  backend_.running = true;
  EXPECT_FALSE(commands_.templateDoubleClicked(&template_)) << "the flow runs";
  EXPECT_EQ(selected, (QStringList{"/hot/in/ new", "/hot/in/ edit", "/hot/in/ edit"}));
  // Without this the next choice would be refused because the flow runs, and the check on the
  // folder's own flow would not be reached.
  backend_.running = false;

  // A folder of another flow gets its templates there.
  in_.parent = &second_;
  EXPECT_FALSE(choose(&in_, gui::cmdAddTemplate));
  EXPECT_EQ(boxes_, QStringList{"Folder belongs to flow Proofs, you must add templates there"});
  EXPECT_EQ(selected.size(), 3);
  in_.parent = &flow_;
}

TEST_F(NodeCommandsTest, ANewFolderGoesToTheLastClickAndACancelledEditLeavesTheDiagram) {
  FolderNode& created = backend_.sample.folder(QStringLiteral("/hot/new/"));
  FolderNode* answer = &created;
  reporting_.folderOptions = [&](FolderNode*) { return answer; };
  EXPECT_TRUE(choose(nullptr, gui::cmdNewFolder));
  // The expected place goes through the same snapping as the command, so the check holds whatever
  // the grid's size.
  EXPECT_EQ(QPoint(created.flowx, created.flowy), gui::snapPointToGrid(QPoint(70, 70)));
  EXPECT_EQ(told_, QStringList{"refresh"});
  answer = nullptr;
  told_.clear();
  EXPECT_FALSE(choose(&in_, gui::cmdEdit));
  EXPECT_TRUE(told_.isEmpty()) << "a cancelled sheet leaves the diagram alone";
  // The link has to exist before the callback runs, because the callback removes the first entry
  // of the list without checking for one.
  backend_.sample.link(in_, out_, flow_, false);
  reporting_.folderOptions = [&](FolderNode* folder) {
    folder->removeLink(folder->virtualActions().front().get());
    return nullptr;
  };
  // Cancel still returns false, but the sheet has already removed the link, so the diagram must be
  // drawn again or it would show an arrow that no longer exists.
  EXPECT_FALSE(choose(&in_, gui::cmdEdit));
  EXPECT_EQ(told_, QStringList{"refresh"}) << "a link it deleted before Cancel goes from the diagram";
}

TEST_F(NodeCommandsTest, TheChosenFailFolderEndsWithASlashAndClearIconEmptiesTheIcon) {
  FlowModel& m = model();
  MetaFieldList fields;
  NoDialogs runner;
  testsupport::ScriptedPrompts prompts;
  // Builds a fresh host inside the optional at each call, from references to the locals above;
  // these have to outlive the commands that ask for it.
  reporting_.dialogHost = [&] { return std::optional<dialogs::ActionSheetHost>(std::in_place, m, fields, backend_.settings, runner, prompts); };
  // One answer for each of the two commands, taken in order: a folder without its closing slash,
  // then an empty text for the other template.
  prompts.answers = {QStringLiteral("/fail/pdf"), QString()};
  EXPECT_TRUE(choose(&template_, gui::cmdSelectFailFolder));
  EXPECT_EQ(template_.failfolder, QStringLiteral("/fail/pdf/"));
  templateType& other = backend_.sample.templateNode(out_, backend_.sample.definition(QStringLiteral("JPG"), QStringLiteral("*.JPG")));
  EXPECT_FALSE(choose(&other, gui::cmdSelectFailFolder)) << "an empty answer changes nothing";
  EXPECT_TRUE(other.failfolder.isEmpty());

  virtualAction& link = backend_.sample.link(in_, out_, flow_, false);
  link.iconpath = QStringLiteral("/icons/a.png");
  EXPECT_TRUE(choose(&link, gui::cmdClearIcon));
  EXPECT_TRUE(link.iconpath.isEmpty());
}

}  // namespace
