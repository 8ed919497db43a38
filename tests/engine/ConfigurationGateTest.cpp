// Processing and the configuration check: nothing starts while the check
// reports errors; in service mode the scheduler's passes check again until
// the configuration is mended, without filling the user log.
#include "engine/CPolling.h"
#include "engine/ConfigurationCheck.h"
#include "engine/MailFetchList.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FlowTree.h"
#include "platform/Clock.h"

#include "EngineTestWorkers.h"
#include "IntakeFixture.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

using enginetest::countContaining;
using enginetest::LoopWorker;
using enginetest::userLogLines;

// A flow whose hot folder moves its files to a target folder; the target's
// directory is missing, everything else the check asks for exists.
struct BrokenConfiguration {
  mailFetchList mailFetch;
  enginetest::LoggedTest logs;
  // Members are initialised in the order of their declaration. This path needs logs.folder, flow
  // refers into the tree of model, and missing builds on base, so these lines cannot be reordered
  // freely.
  QString base = logs.folder.path() + QStringLiteral("/");
  FlowModel model;
  // The tree takes ownership of the group. The reference stays usable as long as model keeps the
  // node, and the cast restores the type that addFlowNode returns in general form.
  FlowGroup& flow = static_cast<FlowGroup&>(addFlowNode(model.root(), std::make_unique<FlowGroup>()));
  QString missing = base + QStringLiteral("out/");
  CheckSettings settings;

  BrokenConfiguration() {
    flow.name = QStringLiteral("Flow");
    FolderNode& hot = model.newFolder(dir(QStringLiteral("in/")));
    // This path is used as it stands, while the others go through dir(), which creates them. That
    // makes the target's directory the one finding of the check.
    FolderNode& target = model.newFolder(missing);
    addFlowNode(flow, hot);
    addFlowNode(flow, target);
    auto definition = std::make_unique<filenameTemplateType>();
    definition->settings.name = QStringLiteral("PDF");
    definition->settings.extension = QStringLiteral("*.PDF");
    auto node = std::make_unique<templateType>();
    node->filenameTemplate = &model.appendFilenameTemplate(std::move(definition));
    node->failfolder = dir(QStringLiteral("fail/"));
    FlowNode& added = addFlowNode(hot, std::move(node));
    addFlowNode(added, std::make_unique<intaketest::MoveCopyTestAction>(&target, false));
    settings.defaultFailFolder = dir(QStringLiteral("fail/"));
    settings.tempFolder = dir(QStringLiteral("temp/"));
    settings.currentTempFolder = settings.tempFolder;
  }
  // Creates the folder at once and returns its path with the trailing slash of the argument.
  QString dir(const QString& relative) {
    QDir().mkpath(base + relative);
    return base + relative;
  }
  // Changes the disk alone. The model and the settings stay as they were, so a gate that opens
  // afterwards must have looked at the folder again.
  void mend() { QDir().mkpath(missing); }
  // Counts over the whole user log of this fixture, so expected values are totals and not the
  // lines added since the last check.
  int loggedMissing() {
    return countContaining(userLogLines(), QStringLiteral(" : Missing Folder : ") + missing);
  }
};

TEST(ConfigurationGate, PassesStartNoWorkerUntilTheConfigurationIsMended) {
  BrokenConfiguration c;
  platform::ManualClock clock(1'000'000);
  platform::ScopedClock scope(clock);
  ConfigurationGate gate(c.model, [&] { return c.settings; }, defaultCheckHooks(c.mailFetch));
  SchedulerHooks hooks;
  // The hook works on this very gate, whose lastMessages changes with the passes. The gate is
  // therefore declared before polling and outlives it.
  hooks.configurationReady = gate.hook();
  SchedulerSettings settings;
  settings.pollInterval = 1000;
  CPolling polling(settings, hooks);
  auto worker = std::make_shared<LoopWorker>(QStringLiteral("CMonitorFolders"));
  polling.workers().add(WorkerSlot::monitorFolders, worker);
  polling.runState().processingRunning = true;

  for (int pass = 0; pass < 3; ++pass) {
    polling.handleWake();
    // The clock moves after each wake, so the passes run at 1,000,000, 1,001,000 and 1,002,000.
    // The wake after the mending finds it already at 1,003,000, a full interval later.
    clock.advance(settings.pollInterval);
  }
  EXPECT_EQ(polling.passesMade(), 3u);
  EXPECT_FALSE(worker->isRunning());
  // The same errors are written once, not on every pass.
  EXPECT_EQ(c.loggedMissing(), 1);
  EXPECT_EQ(gate.lastMessages(), QStringList(QStringLiteral("Missing Folder : ") + c.missing));

  c.mend();
  polling.handleWake();
  EXPECT_TRUE(worker->isRunning());
  EXPECT_TRUE(gate.lastMessages().isEmpty());

  polling.runState().processingRunning = false;
  EXPECT_TRUE(worker->stop(true));
}

// The total goes from 1 to 2: the first check logs the missing folder, the removal after the
// passed check goes unnoticed, and reset makes the gate forget both the pass and the errors it has
// already written.
TEST(ConfigurationGate, ErrorsThatReturnAfterAResetAreLoggedAgain) {
  BrokenConfiguration c;
  ConfigurationGate gate(c.model, [&] { return c.settings; }, defaultCheckHooks(c.mailFetch));
  EXPECT_FALSE(gate.ready());
  c.mend();
  EXPECT_TRUE(gate.ready());
  QDir(c.missing).removeRecursively();
  EXPECT_TRUE(gate.ready());  // passed once: stays open while processing runs
  gate.reset();
  EXPECT_FALSE(gate.ready());
  EXPECT_EQ(c.loggedMissing(), 2);
}

TEST(ConfigurationGate, AFolderWithFetchMailSettingsGetsOneWorker) {
  BrokenConfiguration c;
  // Without this the missing target folder would be reported as well, and the exact comparison of
  // the messages below would fail.
  c.mend();
  mailFetchList list;
  // Stands in for the real mail worker, so the list can create and count workers without any mail
  // server.
  list.setFactory([](FolderNode& folder) { return std::make_shared<LoopWorker>(folder.name); });
  FolderNode& fetching = c.model.newFolder(c.dir(QStringLiteral("mail/")));
  addFlowNode(c.flow, fetching);
  // The password stands last because pop_back removes it further down to leave a user name without
  // one.
  fetching.keptAttributes = {{QStringLiteral("emailget"), QStringLiteral("1")},
                             {QStringLiteral("emailserver"), QStringLiteral("pop.example.com")},
                             {QStringLiteral("emailport"), QStringLiteral("110")},
                             {QStringLiteral("emailusername"), QStringLiteral("u")},
                             {QStringLiteral("emailpassword"), QStringLiteral("p")}};
  // Uses the local list with the test's factory instead of c.mailFetch, so the workers made during
  // the checks can be counted.
  ConfigurationGate gate(c.model, [&] { return c.settings; }, defaultCheckHooks(list));
  EXPECT_FALSE(gate.ready());  // mail fetch into a folder without templates
  EXPECT_EQ(gate.lastMessages(),
            QStringList(QStringLiteral("You must add a filename template to this folder to enable mail fetch. "
                                       "Action : %1. Group : Flow.")
                            .arg(fetching.name)));
  // The Fetch Mail settings' own findings come first.
  fetching.keptAttributes.pop_back();
  gate.reset();
  EXPECT_FALSE(gate.ready());
  // Looks at the first message alone: what is tested is the order, and the finding about the
  // template may still follow it.
  EXPECT_EQ(gate.lastMessages().first(),
            QStringLiteral("Folder->Fetch Mail : Username and password fields must both be filled out. Action : %1. "
                           "Group : Flow.")
                .arg(fetching.name));
  EXPECT_FALSE(gate.ready());
  EXPECT_EQ(list.size(), 1u);  // checked twice, one worker
  EXPECT_NE(list.workerFor(fetching), nullptr);
}

}  // namespace
