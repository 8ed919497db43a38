// The configuration check behind the error list without a window: when its
// lines show, when they stay away, and what Check for errors says.
#include "FakeBackend.h"
#include "GuiDriver.h"

#include "gui/presenters/ErrorListCheck.h"
#include "model/SampleFlow.h"
#include "model/flow/CErrorCheck.h"
#include "model/flow/FlowGroup.h"
#include "support/ScriptedPrompts.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <semaphore>

namespace {

using gui::ErrorListCheck;

// Hands out a check that the test filled beforehand and ignores the probes, so a presenter gets
// its result without waiting. told collects the engine's check and the presenter's callbacks in
// one list, which lets the tests compare their order.
class CheckedBackend : public guitest::FakeBackend {
 public:
  FlowModel* flowModel() override { return &sample.model; }
  std::shared_ptr<CErrorCheck> checkConfigurationForList(PathProbes /*probes*/) override { return check; }
  void checkConfiguration() override { told << QStringLiteral("engine check"); }

  SampleFlow sample;
  // Null until checkWith fills it; a test that never calls checkWith sees the backend as it is
  // before loading.
  std::shared_ptr<CErrorCheck> check;
  QStringList told;
};

class ErrorListCheckTest : public testing::Test {
 protected:
  // Two flows, of which the second is stopped: lines that name it are judged differently while
  // processing runs.
  ErrorListCheckTest() {
    running_ = &backend_.sample.flow(QStringLiteral("Prepress"));
    stopped_ = &backend_.sample.flow(QStringLiteral("Proofs"));
    stopped_->stopped = true;
  }
  // Each call makes a new presenter that is gone at the end of the caller's statement. That works
  // because the prepared check needs no probes, so the callbacks have run by the time check
  // returns.
  ErrorListCheck presenter() {
    return ErrorListCheck(backend_, prompts_,
                          {[this] { backend_.told << QStringLiteral("close"); },
                           [this](ErrorListCheck::List list) {
                             QStringList lines;
                             for (const dialogs::ErrorLine& line : list.lines) lines << line.text;
                             // Lines and missing folders are joined into one text, "show a;b |
                             // folder", so a single comparison covers both.
                             backend_.told << QStringLiteral("show %1 | %2").arg(lines.join(QLatin1Char(';')),
                                                                                 list.missingFolders.join(QLatin1Char(';')));
                           },
                           {}});
  }
  // A check with these lines: an error of the configuration, a warning, an
  // error of the stopped flow.
  void checkWith(bool runningError, bool runningWarning, bool stoppedError) {
    // A new check each time, so no lines of an earlier case remain. The two lines without an
    // element belong to no flow and thus count whether or not a flow is stopped.
    backend_.check = std::make_shared<CErrorCheck>(backend_.sample.model);
    if (runningError) backend_.check->add(QStringLiteral("broken"), nullptr, true);
    if (runningWarning) backend_.check->add(QStringLiteral("odd"), nullptr, false);
    if (stoppedError) backend_.check->add(QStringLiteral("stopped"), stopped_, true);
  }

  CheckedBackend backend_;
  testsupport::ScriptedPrompts prompts_;
  FlowGroup* running_ = nullptr;
  FlowGroup* stopped_ = nullptr;
};

TEST_F(ErrorListCheckTest, TheListShowsTheLinesUnlessOnlyStoppedFlowsHaveLinesWhileProcessingRuns) {
  struct Case {
    const char* name;
    bool runningError, runningWarning, stoppedError, processing;
    bool shown, keepsOff;
  };
  // Two separate decisions. The list shows when there are lines, unless processing runs and they
  // all belong to stopped flows. Processing is kept off only by an error outside a stopped flow:
  // in the last row the warning brings up the list, but the stopped flow's error does not hold
  // anything back.
  const Case cases[] = {
      {"nothing found", false, false, false, false, false, false},
      {"an error", true, false, false, false, true, true},
      {"a warning shows but does not keep processing off", false, true, false, false, true, false},
      {"a stopped flow's error, processing off", false, false, true, false, true, false},
      {"a stopped flow's error alone, processing on", false, false, true, true, false, false},
      {"a stopped flow's error and a warning, processing on", false, true, true, true, true, false},
  };
  for (const Case& c : cases) {
    checkWith(c.runningError, c.runningWarning, c.stoppedError);
    backend_.running = c.processing;
    backend_.told.clear();
    // Empty until the callback runs, so a callback that is never called fails the comparison even
    // where false is expected.
    std::optional<bool> keptOff;
    presenter().check(false, [&keptOff](bool hasError) { keptOff = hasError; });
    EXPECT_EQ(keptOff, c.keepsOff) << c.name;
    // front() on an empty list is not allowed, so the test stops here if nothing was recorded.
    ASSERT_FALSE(backend_.told.isEmpty()) << c.name;
    EXPECT_EQ(backend_.told.front(), QStringLiteral("close")) << c.name << ": the old list goes first";
    // Two records are the closing of the old list and the showing of the new one; a single one
    // means that the old list was closed and none took its place.
    EXPECT_EQ(backend_.told.size(), c.shown ? 2 : 1) << c.name;
  }
  checkWith(true, false, true);
  backend_.running = false;
  backend_.told.clear();
  presenter().check();
  // "broken" has no element and stays as it is, while "stopped" gets the name of its flow added.
  // Nothing follows the bar because no folder is missing.
  EXPECT_EQ(backend_.told.back(), QStringLiteral("show broken;stopped. Action : Proofs. Group : . | "))
      << "every line in order, with the element it names";
}

TEST_F(ErrorListCheckTest, BeforeLoadingNothingIsCheckedAndAnOpenListStillGoes) {
  std::optional<bool> keptOff;
  // The backend returns a null check here. The callback must still run, with false, or a caller
  // waiting for the answer would never go on.
  presenter().check(false, [&keptOff](bool hasError) { keptOff = hasError; });
  EXPECT_EQ(keptOff, false);
  EXPECT_EQ(backend_.told, QStringList{"close"});
}

TEST_F(ErrorListCheckTest, CheckForErrorsSaysWhenItFindsNothingAndWaitsForProcessingToStop) {
  checkWith(false, false, false);
  presenter().checkAsked();
  EXPECT_EQ(prompts_.messages, QStringList{"No errors found"});
  prompts_.messages.clear();
  checkWith(true, false, false);
  presenter().checkAsked();
  EXPECT_TRUE(prompts_.messages.isEmpty()) << "the list says it";
  // Asked for while processing runs, the check does nothing at all: not even the open list is
  // closed.
  backend_.running = true;
  backend_.told.clear();
  presenter().checkAsked();
  EXPECT_TRUE(backend_.told.isEmpty()) << "the check would change folder settings under the workers";
}

TEST_F(ErrorListCheckTest, Code6RunsTheEnginesCheckAndTheListsOnlyWhileProcessingIsOff) {
  checkWith(true, false, false);
  presenter().checkAgain({});
  // Three records: the engine's check, the closing of the old list and the showing of the new one.
  // With processing on, the first is all that remains.
  EXPECT_EQ(backend_.told.size(), 3);
  EXPECT_EQ(backend_.told.front(), QStringLiteral("engine check"));
  backend_.told.clear();
  backend_.running = true;
  presenter().checkAgain({});
  EXPECT_EQ(backend_.told, QStringList{"engine check"});
}

// The backend runs the real check on the sample with the answers it is
// handed; the worker's probe holds the temporary folder's question until the
// test lets it go. Meanwhile the list stays as it was and the marks too (the
// pass without answers is undone); then the answered pass is applied.
class ProbedBackend : public guitest::FakeBackend {
 public:
  FlowModel* flowModel() override { return &sample.model; }
  // Runs a complete new check for every pass. The probes have to be set before Error, which does
  // the checking and asks them about the folders; passes then tells how often the presenter came
  // back.
  std::shared_ptr<CErrorCheck> checkConfigurationForList(PathProbes probes) override {
    CheckSettings settings;
    settings.defaultFailFolder = QStringLiteral("/fail/");
    settings.tempFolder = tempFolder;
    auto check = std::make_shared<CErrorCheck>(sample.model, settings);
    check->setLogLines(false);
    check->setProbes(std::move(probes));
    check->Error(true);
    ++passes;
    return check;
  }
  void checkConfiguration() override {}

  SampleFlow sample;
  QString tempFolder = QStringLiteral("/nonexistent-vandrel-temp");
  int passes = 0;
};

TEST(ErrorListCheckProbes, ThePassWithoutAnswersIsUndoneAndTheAnsweredOneApplied) {
  ProbedBackend backend;
  testsupport::ScriptedPrompts prompts;
  QStringList told;
  ErrorListCheck presenter(backend, prompts,
                           {[&told] { told << QStringLiteral("close"); },
                            [&told](ErrorListCheck::List list) {
                              told << QStringLiteral("show ") + list.missingFolders.join(QLatin1Char(';'));
                            },
                            [&told](bool waiting) { told << (waiting ? QStringLiteral("waiting") : QStringLiteral("done")); }});
  // Shared and captured by value, so the semaphore lives as long as the probe that waits on it,
  // even if that is longer than the test.
  auto letGo = std::make_shared<std::binary_semaphore>(0);
  // Atomic because the probe counts on a worker thread while the test reads the number on its own.
  std::atomic<int> asked = 0;
  presenter.setProbe([letGo, &asked, held = backend.tempFolder](PathProbes::Question question, const QString& path) {
    // Only the temporary folder is held back; other paths go straight to the real probe. The wait
    // ends after 20 seconds at the latest, so a failing test does not hang.
    if (path == held) {
      ++asked;
      (void)letGo->try_acquire_for(std::chrono::seconds(20));
    }
    return PathProbes::probe(question, path);
  });
  FlowGroup& flow = backend.sample.flow(QStringLiteral("Prepress"));
  // Set by hand so that undoing the first pass can be seen: the real check clears this mark, and
  // it must be back when check returns.
  flow.errorMark = true;
  std::optional<bool> keptOff;
  presenter.check(false, [&keptOff](bool hasError) { keptOff = hasError; });
  EXPECT_TRUE(presenter.waiting());
  EXPECT_EQ(told, QStringList{"waiting"}) << "the open list stays while the folders are probed";
  EXPECT_TRUE(flow.errorMark) << "the pass without answers left no marks";
  // Still empty: the callback waits for the answered pass, so nobody acts on a result made without
  // answers.
  EXPECT_FALSE(keptOff);
  letGo->release();
  // The wait has to process events, as the rest of the check runs on this thread once the answer
  // is in.
  ASSERT_TRUE(guitest::eventuallyWithEvents([&presenter] { return !presenter.waiting(); }));
  // The second pass works with the answers collected after the first, so two passes ask about the
  // folder just once.
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(backend.passes, 2);
  EXPECT_EQ(told, (QStringList{"waiting", "done", "close", "show /nonexistent-vandrel-temp"}));
  EXPECT_EQ(keptOff, true) << "a missing temporary folder keeps processing off";
  EXPECT_FALSE(flow.errorMark) << "the answered pass's marks";
}

// A folder whose probe never answers counts as missing once the probes'
// time limit ran out, though it is there: the check ends.
TEST(ErrorListCheckProbes, AFolderThatDoesNotAnswerInTimeCountsAsMissing) {
  QTemporaryDir temp;
  ProbedBackend backend;
  backend.tempFolder = temp.path();
  testsupport::ScriptedPrompts prompts;
  QStringList shown;
  ErrorListCheck presenter(backend, prompts,
                           {[] {}, [&shown](ErrorListCheck::List list) { shown = list.missingFolders; }, {}});
  auto letGo = std::make_shared<std::binary_semaphore>(0);
  // The folder exists, and the real probe would say so, but its answer is held back far beyond the
  // limit of 50 milliseconds set below.
  presenter.setProbe([letGo, held = temp.path()](PathProbes::Question question, const QString& path) {
    if (path == held) (void)letGo->try_acquire_for(std::chrono::seconds(20));
    return PathProbes::probe(question, path);
  });
  presenter.setProbeTimeLimit(std::chrono::milliseconds(50));
  std::optional<bool> keptOff;
  presenter.check(false, [&keptOff](bool hasError) { keptOff = hasError; });
  // An ASSERT would return from the test on failure and skip the release at the end, leaving the
  // probe to sit out its 20 seconds.
  EXPECT_TRUE(guitest::eventuallyWithEvents([&presenter] { return !presenter.waiting(); }));
  EXPECT_EQ(shown, QStringList{temp.path()});
  EXPECT_EQ(keptOff, true);
  // The check ended without the probe, which is still waiting on its thread; this lets it finish.
  letGo->release();
}

}  // namespace
