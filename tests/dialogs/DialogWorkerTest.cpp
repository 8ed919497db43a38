// The dialogs' worker: progress and report reach the dialog's thread through
// its event loop, and stopping (or destroying the worker) ends a work that
// waits on outside work without delivering what it reported.
#include "dialogs/workers/DialogWorker.h"
#include "support/TestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace {

using dialogs::DialogWork;
using dialogs::DialogWorker;

struct Received {
  QStringList progress;
  std::optional<int> report;
  std::thread::id reportThread;
};

DialogWorker<int>::Receivers receiversInto(Received& received) {
  return {[&received](const QString& text) { received.progress << text; },
          [&received](int report) {
            received.report = report;
            received.reportThread = std::this_thread::get_id();
          }};
}

TEST(DialogWorker, TheReportReachesTheDialogsThreadThroughItsEventLoop) {
  Received received;
  DialogWorker<int> worker(receiversInto(received));
  std::atomic<bool> release = false;
  worker.start([&](const DialogWork& work) {
    work.progress(QStringLiteral("Scanning"));
    while (!release) std::this_thread::yield();
    return 42;
  });
  EXPECT_TRUE(worker.running());
  release = true;
  ASSERT_TRUE(testsupport::eventually([&] {
    QCoreApplication::processEvents();
    return received.report.has_value();
  }));
  EXPECT_EQ(*received.report, 42);
  EXPECT_EQ(received.reportThread, std::this_thread::get_id());
  EXPECT_EQ(received.progress.value(0), QStringLiteral("Scanning"));
  EXPECT_FALSE(worker.running());
}

TEST(DialogWorker, StoppingEndsAWaitingWorkAndDropsItsReport) {
  Received received;
  std::atomic<bool> tokenSeen = false;
  std::atomic<bool> flagSeen = false;
  {
    DialogWorker<int> worker(receiversInto(received));
    worker.start([&](const DialogWork& work) {
      // The wait ends only by the stop; a worker that never asks would leave it hanging.
      flagSeen = testsupport::eventually([&] { return work.stopFlag().load(); });
      tokenSeen = work.stopRequested();
      return 1;
    });
    worker.stop();
    EXPECT_FALSE(worker.running());
    worker.start([&](const DialogWork& work) {
      testsupport::eventually([&] { return work.stopRequested(); });
      return 2;
    });
  }  // destroying the worker stops the second work
  QCoreApplication::processEvents();
  EXPECT_TRUE(flagSeen);
  EXPECT_TRUE(tokenSeen);
  EXPECT_FALSE(received.report.has_value());
}

TEST(DialogWorker, ProgressIsTheLatestTextOrEveryTextInOrder) {
  for (const bool everyText : {false, true}) {
    Received received;
    DialogWorker<int>::Receivers receivers = receiversInto(received);
    receivers.everyText = everyText;
    DialogWorker<int> worker(std::move(receivers));
    worker.start([](const DialogWork& work) {
      work.progress(QStringLiteral("first"));
      work.progress(QStringLiteral("last"));
      return 7;
    });
    worker.wait();  // delivers without the event loop
    EXPECT_EQ(received.report, 7);
    EXPECT_EQ(received.progress, everyText ? QStringList({"first", "last"}) : QStringList({"last"}));
  }
}

// A picker's steps (a folder found, then a text) are of its own kind.
TEST(DialogWorker, StepsOfTheDialogsOwnKindArriveInOrder) {
  struct Step {
    int folder = -1;
    QString text;
  };
  std::vector<std::pair<int, QString>> steps;
  DialogWorker<bool, Step> worker({[&steps](const Step& step) { steps.emplace_back(step.folder, step.text); }, {}, true});
  worker.start([](const dialogs::BasicDialogWork<Step>& work) {
    work.progress(Step{0, {}});
    work.progress(Step{-1, QStringLiteral("Scanning")});
    return true;
  });
  worker.wait();
  EXPECT_EQ(steps, (std::vector<std::pair<int, QString>>{{0, QString()}, {-1, QStringLiteral("Scanning")}}));
}

}  // namespace
