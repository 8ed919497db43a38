// The worker that probes the configuration check's paths: a path that hangs
// costs one blocked call however often the check asks, the blocked calls
// have a bound, and a path is probed again once its call has returned.
#include "GuiDriver.h"
#include "HeldProbe.h"

#include "gui/presenters/PathProbeWorker.h"
#include "model/flow/PathProbes.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

namespace {

using gui::PathProbeWorker;

class PathProbeWorkerTest : public testing::Test {
 protected:
  PathProbeWorkerTest() {
    worker_.setProbe(held_.probe());
    // Long enough that a round answers before it, short enough that a round
    // that waits for a held call fails the test soon.
    worker_.setTimeLimit(std::chrono::seconds(10));
  }
  // A folder under the held one, made on the disk.
  QString heldFolder(const QString& name) {
    EXPECT_TRUE(QDir(temp_.path()).mkpath(QStringLiteral("held/") + name));
    return temp_.filePath(QStringLiteral("held/") + name);
  }
  // The answers of one round over `paths`, once delivered.
  std::optional<PathProbes::Answers> round(const std::vector<QString>& paths) {
    std::vector<PathProbes::Asked> questions;
    for (const QString& path : paths) questions.emplace_back(PathProbes::Question::accessibleFolder, path);
    std::optional<PathProbes::Answers> answers;
    worker_.probe(questions, [&answers](PathProbes::Answers given) { answers = std::move(given); });
    if (!guitest::eventuallyWithEvents([&answers] { return answers.has_value(); })) return std::nullopt;
    return answers;
  }
  // Starts a round over `path` and waits until its call is held.
  void holdCall(const QString& path) {
    worker_.probe({{PathProbes::Question::accessibleFolder, path}}, [](PathProbes::Answers) {});
    EXPECT_TRUE(guitest::eventuallyWithEvents([&] { return held_.calls(path) == 1; }));
  }
  static bool answer(const PathProbes::Answers& answers, const QString& path) {
    return answers.at({PathProbes::Question::accessibleFolder, path});
  }

  QTemporaryDir temp_;
  guitest::HeldProbe held_{temp_.filePath(QStringLiteral("held"))};
  PathProbeWorker worker_;
};

// Every later round finds the path still probed and answers it "no" at
// once, while the other paths of the round are probed; after the release
// the blocked call's thread ends and the path answers again.
TEST_F(PathProbeWorkerTest, RoundsAgainstAHeldPathShareOneCallUntilItReturns) {
  const QString hung = heldFolder(QStringLiteral("hung"));
  const QString there = temp_.path();
  holdCall(hung);
  for (int asked = 0; asked < 6; ++asked) {
    const std::optional<PathProbes::Answers> answers = round({hung, there});
    ASSERT_TRUE(answers) << "round " << asked << " answers before its time limit";
    EXPECT_FALSE(answer(*answers, hung)) << "a path still probed does not answer";
    EXPECT_TRUE(answer(*answers, there));
    ASSERT_EQ(held_.calls(hung), 1) << "round " << asked << " started no second call";
  }
  EXPECT_TRUE(guitest::eventuallyWithEvents([this] { return worker_.probingThreads() == 1; }))
      << "only the held call's thread stays";

  held_.release();
  EXPECT_TRUE(guitest::eventuallyWithEvents([this] { return worker_.probingThreads() == 0; }));
  const std::optional<PathProbes::Answers> answers = round({hung});
  ASSERT_TRUE(answers);
  EXPECT_TRUE(answer(*answers, hung)) << "the folder is there";
  EXPECT_EQ(held_.calls(hung), 2) << "probed again";
}

// Held calls on as many paths as the bound allows: a round over a new path
// (and one that would answer) answers "no" at once without a call.
TEST_F(PathProbeWorkerTest, BeyondTheBoundOfBlockedCallsARoundAnswersNoAtOnce) {
  for (int hung = 0; hung < PathProbeWorker::maxProbingThreads; ++hung) holdCall(heldFolder(QString::number(hung)));
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(worker_.probingThreads(), PathProbeWorker::maxProbingThreads);
  const QString beyond = heldFolder(QStringLiteral("beyond"));
  const std::optional<PathProbes::Answers> answers = round({beyond, temp_.path()});
  ASSERT_TRUE(answers);
  EXPECT_FALSE(answer(*answers, beyond));
  EXPECT_FALSE(answer(*answers, temp_.path()));
  EXPECT_EQ(held_.calls(beyond), 0);
  EXPECT_EQ(worker_.probingThreads(), PathProbeWorker::maxProbingThreads);

  held_.release();
  EXPECT_TRUE(guitest::eventuallyWithEvents([this] { return worker_.probingThreads() == 0; }));
  const std::optional<PathProbes::Answers> again = round({beyond, temp_.path()});
  ASSERT_TRUE(again);
  EXPECT_TRUE(answer(*again, beyond));
  EXPECT_TRUE(answer(*again, temp_.path()));
}

}  // namespace
