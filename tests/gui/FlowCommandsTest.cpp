// The Flow popup's commands without a window: what they ask, refuse and
// change in the model, and what they tell the views, in order.
#include "FakeBackend.h"

#include "app/CWException.h"
#include "dialogs/folderlist/CFileListDlg.h"
#include "gui/presenters/FlowCommands.h"
#include "model/SampleFlow.h"
#include "model/flow/FlowGroup.h"
#include "model/settings/FlowImport.h"
#include "model/settings/MetaFields.h"
#include "model/settings/RootSettings.h"
#include "model/settings/SettingsFile.h"
#include "model/xml/CSave.h"
#include "support/ScriptedPrompts.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using gui::FlowCommands;
using Change = FlowCommands::Change;

// Lets FlowCommands work on a real sample model and real settings while the engine stays fake,
// with wake-ups and orphan checks only counted. The fixture below builds the presenter with
// callbacks that stand for the dialogs and views: each dialog returns an answer set by the test,
// and nearly all of them write a line into told_. A test runs one command and then compares the
// model, the counters and the order of those lines.
class FlowModelBackend : public guitest::FakeBackend {
 public:
  FlowModel* flowModel() override { return &sample.model; }
  SettingsFile* settingsFile() override { return &settings; }
  void wakeScheduler() override { ++wakes; }
  void failOrphanedWaitFiles() override { ++orphanChecks; }

  SampleFlow sample;
  QTemporaryDir program;
  MetaFieldList fields;
  CSave writer;
  // Takes the model, the fields, the writer and the program path from the members above. Members
  // are built in the order they are declared, so this one has to stay below them.
  SettingsFile settings{sample.model, fields, writer, program.path(), program.path()};
  int wakes = 0;
  int orphanChecks = 0;
};

// Holds the sample's two flows by pointer, Prepress at index 0 and Proofs at index 1, with
// Prepress current at the start. A pointer is good only as long as its flow stands in the model.
class FlowCommandsTest : public testing::Test {
 protected:
  FlowCommandsTest() {
    first_ = &backend_.sample.flow(QStringLiteral("Prepress"));
    second_ = &backend_.sample.flow(QStringLiteral("Proofs"));
    model().currentFlow = first_;
  }

  FlowModel& model() { return backend_.sample.model; }
  // Makes a new presenter for each call; what has to last between commands lives in the backend,
  // the prompts and the fixture. The callbacks are matched by position, so their order here has to
  // follow the presenter's own list.
  FlowCommands commands() {
    return FlowCommands(backend_, prompts_,
                        {[this](Change change) { told_ << QStringLiteral("before %1").arg(int(change)); },
                         [this] { told_ << QStringLiteral("flows changed"); },
                         [this] { told_ << QStringLiteral("refresh"); },
                         [this](FlowGroup& flow) {
                           // An empty name plays the cancelled name dialog, and the flow is then
                           // left untouched.
                           if (newName_.isEmpty()) return false;
                           flow.name = newName_;
                           return true;
                         },
                         [this](const QString& question, const AffectedFiles&) {
                           told_ << question;
                           return fileListAnswer_;
                         },
                         [this](const QString& path, const FlowImportOptions& options) {
                           imported_ = options;
                           told_ << QStringLiteral("wizard ") + path;
                           return wizardFinishes_;
                         },
                         [this] { told_ << QStringLiteral("imported"); },
                         [this](FlowModel&, FlowGroup& flow) {
                           told_ << QStringLiteral("duplicate dialog ") + flow.name;
                           return dialogAccepted_;
                         },
                         [this](FlowGroup& flow) {
                           told_ << QStringLiteral("description sheet ") + flow.name;
                           return dialogAccepted_;
                         },
                         [this] { told_ << QStringLiteral("redraw diagram"); }});
  }
  // Lists the names in model order, the same order that the indexes of selectFlow() count in.
  QStringList flowNames() {
    QStringList names;
    for (const FlowGroup* flow : model().flows()) names << flow->name;
    return names;
  }

  FlowModelBackend backend_;
  testsupport::ScriptedPrompts prompts_;
  FlowGroup* first_ = nullptr;
  FlowGroup* second_ = nullptr;
  QString newName_;
  int fileListAnswer_ = dialogs::CFileListDlg::cancelDelete;
  std::optional<FlowImportOptions> imported_;
  bool wizardFinishes_ = true;
  bool dialogAccepted_ = true;
  QStringList told_;
};

TEST_F(FlowCommandsTest, SelectingAFlowMakesItCurrentUnlessTheGuiIsLocked) {
  commands().selectFlow(1);
  EXPECT_EQ(model().currentFlow, second_);
  // The number is the Change value as an int: 0 comes with a selection, 1 with a new flow, 2 with
  // a delete and 3 with showFlowOf(). Reordering that enum changes these texts.
  EXPECT_EQ(told_, (QStringList{"before 0", "refresh"}));
  backend_.locked = true;
  commands().selectFlow(0);
  EXPECT_EQ(model().currentFlow, second_) << "a locked GUI keeps its flow";
  told_.clear();
  commands().selectFlow(2);
  EXPECT_TRUE(told_.isEmpty()) << "no flow there";
}

TEST_F(FlowCommandsTest, ANewFlowIsAddedOnlyWhenNamed) {
  commands().newFlow();
  EXPECT_EQ(flowNames(), (QStringList{"Prepress", "Proofs"}));
  // A cancelled dialog still ends in a refresh, but the views hear neither of a coming change nor
  // of changed flows.
  EXPECT_EQ(told_, QStringList{"refresh"});
  told_.clear();
  newName_ = QStringLiteral("Plates");
  commands().newFlow();
  EXPECT_EQ(flowNames(), (QStringList{"Prepress", "Proofs", "Plates"}));
  EXPECT_EQ(model().currentFlow->name, QStringLiteral("Plates"));
  EXPECT_EQ(told_, (QStringList{"before 1", "flows changed", "refresh"}));
}

TEST_F(FlowCommandsTest, DeletingAFlowAsksAndTheViewsLetGoBeforeItGoes) {
  prompts_.yesNo = {false};
  commands().deleteFlow(*second_);
  EXPECT_EQ(prompts_.messages, QStringList{"Delete flow : \"Proofs\""});
  EXPECT_EQ(flowNames(), (QStringList{"Prepress", "Proofs"}));
  EXPECT_TRUE(told_.isEmpty());
  QStringList shownWhenTold;
  // This presenter has its own first callback, which takes down the flow names at the moment it is
  // told. That shows the order: the views drop their references while the flow still exists, and
  // only then does it leave the model.
  FlowCommands deleting(backend_, prompts_,
                        {[&](Change change) {
                           told_ << QStringLiteral("before %1").arg(int(change));
                           shownWhenTold = flowNames();
                         },
                         [this] { told_ << QStringLiteral("flows changed"); },
                         [this] { told_ << QStringLiteral("refresh"); }, {}, {}, {}, {}});
  deleting.deleteFlow(*second_);
  EXPECT_EQ(shownWhenTold, (QStringList{"Prepress", "Proofs"})) << "told while the flow still stands";
  EXPECT_EQ(flowNames(), QStringList{"Prepress"});
  // From here on second_ must not be used, since its flow is gone.
  EXPECT_EQ(told_, (QStringList{"before 2", "flows changed", "refresh"}));
  EXPECT_EQ(backend_.orphanChecks, 1) << "waiting files of the flow's folders go to their fail folder";
}

TEST_F(FlowCommandsTest, StartingAndStoppingAFlow) {
  struct Case {
    const char* name;
    bool stopped, hasError, connected;
    bool stoppedAfter, refused;
    int wakes;
  };
  // An error blocks only the start: the third row throws before stopped changes, so it stays true,
  // while the fourth row stops its flow in spite of the error. The scheduler is woken only in the
  // first row, where the change is made with processing on.
  const Case cases[] = {
      {"stop a running flow", false, false, true, true, false, 1},
      {"start a stopped flow, processing off", true, false, false, false, false, 0},
      {"a flow with a fatal error is not started", true, true, true, true, true, 0},
      {"a flow with a fatal error may be stopped", false, true, false, true, false, 0},
  };
  for (const Case& c : cases) {
    // The rows share one flow and one backend, so each sets both flags and clears the counter
    // first.
    first_->stopped = c.stopped;
    first_->hasError = c.hasError;
    backend_.wakes = 0;
    bool refused = false;
    // The refusal arrives as an exception; catching it here lets the checks below run for refused
    // and accepted rows alike.
    try {
      commands().startStopFlow(*first_, c.connected);
    } catch (const CWException& e) {
      refused = true;
      EXPECT_EQ(e.message(), QStringLiteral("Flow Prepress has fatal error and cannot be started")) << c.name;
    }
    EXPECT_EQ(refused, c.refused) << c.name;
    EXPECT_EQ(first_->stopped, c.stoppedAfter) << c.name;
    EXPECT_EQ(backend_.wakes, c.wakes) << c.name;
  }
}

TEST_F(FlowCommandsTest, TheAutomaticSwitchCyclesOnlyWhileProcessingRuns) {
  struct Case {
    const char* name;
    bool switchOn, running;
    int current, next;
  };
  // With two flows, index 0 leads to 1 and index 1 wraps to 0. The answer -1 means no switch, and
  // either the switch or processing being off is enough for it.
  const Case cases[] = {
      {"next flow", true, true, 0, 1},
      {"wraps round", true, true, 1, 0},
      {"switch off", false, true, 0, -1},
      {"processing off", true, false, 0, -1},
  };
  for (const Case& c : cases) {
    backend_.running = c.running;
    EXPECT_EQ(commands().nextAutoSwitchFlow(c.current, c.switchOn), c.next) << c.name;
  }
  backend_.running = true;
  ::deleteFlow(model(), *second_);
  // Wrapping round a single flow would give index 0 again, a switch to the flow already shown, so
  // -1 is expected instead.
  EXPECT_EQ(commands().nextAutoSwitchFlow(0, true), -1) << "one flow";
}

TEST_F(FlowCommandsTest, AnErrorLineLeadsToItsFlowWhileItsElementIsInTheTree) {
  FolderNode& folder = backend_.sample.folder(QStringLiteral("/hot/in/"));
  // The folder goes into Proofs while Prepress is current, so the search has to look beyond the
  // current flow to find it.
  addFlowNode(*second_, folder);
  EXPECT_EQ(commands().showFlowOf(&folder), second_);
  EXPECT_EQ(model().currentFlow, second_);
  // Unlike selectFlow(), this announces the change but sends no refresh.
  EXPECT_EQ(told_, QStringList{"before 3"});
  model().currentFlow = first_;
  told_.clear();
  // A node that stands in no flow's tree, like an error line whose element has since been removed:
  // the answer is null and the current flow stays.
  FolderNode outside;
  EXPECT_EQ(commands().showFlowOf(&outside), nullptr);
  EXPECT_EQ(model().currentFlow, first_);
  EXPECT_TRUE(told_.isEmpty());
}

TEST_F(FlowCommandsTest, AnImportedFlowFileGoesThroughTheWizardWithEveryFolderRowShown) {
  // The import folder reaches the wizard from the settings draft, so it is set before the command;
  // the wizard callback keeps the options it was given for the checks below.
  backend_.settings.draft().importfolder = QStringLiteral("/jobs/import");
  EXPECT_TRUE(commands().importFlowFile(QStringLiteral("/samples/Single Actions.xml"), false));
  EXPECT_EQ(told_, (QStringList{"wizard /samples/Single Actions.xml", "imported"}));
  ASSERT_TRUE(imported_);
  EXPECT_EQ(imported_->importFolder, QStringLiteral("/jobs/import"));
  EXPECT_FALSE(imported_->makeCurrent);
  EXPECT_FALSE(imported_->automatic) << "the operator finishes it";
  EXPECT_TRUE(imported_->joinSourceFolders) << "the operator confirms each pairing";
  told_.clear();
  wizardFinishes_ = false;
  // The result is the wizard's own answer, and the line "imported" follows only when that is true.
  EXPECT_FALSE(commands().importFlowFile(QStringLiteral("/samples/Single Actions.xml"), true));
  EXPECT_EQ(told_, QStringList{"wizard /samples/Single Actions.xml"}) << "a cancelled wizard changes nothing";
}

TEST_F(FlowCommandsTest, ImportFlowImportsTheChosenFileAsTheCurrentFlow) {
  commands().importFlow();
  EXPECT_TRUE(told_.isEmpty()) << "cancelled";
  prompts_.answers = {QStringLiteral("/jobs/flow.xml")};
  commands().importFlow();
  EXPECT_EQ(told_, (QStringList{"wizard /jobs/flow.xml", "imported"}));
  // The chosen file takes the same way through the wizard as importFlowFile(), here with the new
  // flow made current.
  EXPECT_TRUE(imported_->makeCurrent);
}

TEST_F(FlowCommandsTest, ADuplicateOrADescriptionShowsTheFlowsAgainOnlyAfterOk) {
  struct Case {
    const char* name;
    // A pointer to member lets one loop run both commands, which share their signature.
    void (FlowCommands::*command)(FlowGroup&);
    bool accepted;
    QStringList told;
  };
  // An accepted duplicate refreshes everything, an accepted description only redraws the diagram,
  // and both report changed flows first. A cancelled dialog leaves just its own line.
  const Case cases[] = {
      {"duplicated", &FlowCommands::duplicateFlow, true, {"duplicate dialog Proofs", "flows changed", "refresh"}},
      {"duplicate cancelled", &FlowCommands::duplicateFlow, false, {"duplicate dialog Proofs"}},
      {"described: the tabs, not the trees",
       &FlowCommands::describeFlow,
       true,
       {"description sheet Proofs", "flows changed", "redraw diagram"}},
      {"description cancelled", &FlowCommands::describeFlow, false, {"description sheet Proofs"}},
  };
  for (const Case& c : cases) {
    // The dialog callbacks read this when they run, so setting it before the command is enough.
    dialogAccepted_ = c.accepted;
    told_.clear();
    FlowCommands flowCommands = commands();
    (flowCommands.*c.command)(*second_);
    EXPECT_EQ(told_, c.told) << c.name;
  }
}

}  // namespace
