/*
 * Runs real threads derived from CVandrelThread through start, stop, abandonment, escaping
 * exceptions, the watchdog and the suspend gate. A test acts on the worker from its own thread,
 * waits for the other side by polling with eventually or on the worker's event, and then reads
 * flags, counters and log lines. Where time-outs or hours of running matter, a manual clock takes
 * the place of the real one. The crash and abandon handlers are static and so shared between
 * tests, which is why the fixture clears them after each one.
 */
#include "engine/CVandrelThread.h"

#include "EngineTestWorkers.h"
#include "app/CWException.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace enginetest;

namespace {

// 2^32 milliseconds, where a 32-bit tick count starts again at 0. Tests set the clock just below
// it so that the measured time spans the wrap.
constexpr std::uint64_t threadWrap32 = 0x100000000ull;

class CVandrelThreadTest : public ::testing::Test {
 protected:
  // The handlers installed here are lambdas that capture a test's locals by reference. Left in
  // place, they would refer to dead variables when a later test's worker crashes or hangs.
  void TearDown() override {
    CVandrelThread::setCrashHandler(nullptr);
    CVandrelThread::setAbandonHandler(nullptr);
  }
  LoggedTest logged;
};

TEST_F(CVandrelThreadTest, StartWhileRunningIsANoOpAndAStoppedWorkerStartsAgain) {
  auto worker = std::make_shared<LoopWorker>(QStringLiteral("Looper"));
  EXPECT_EQ(worker->getType(), 24);
  worker->start();
  ASSERT_TRUE(worker->isRunning());
  const unsigned long firstId = worker->threadId();
  worker->start();
  // Waiting for this wake to be counted shows that the thread is really in its loop, so the run
  // count of 1 below is not just read too early to see a second run.
  worker->wake();
  ASSERT_TRUE(eventually([&] { return worker->wakes.load() == 1; }));
  EXPECT_EQ(worker->runs.load(), 1);
  EXPECT_EQ(worker->threadId(), firstId);
  EXPECT_EQ(countContaining(traceLines(), QStringLiteral("starting thread Looper id")), 1);

  EXPECT_TRUE(worker->stop(true));
  EXPECT_FALSE(worker->isRunning());
  EXPECT_TRUE(worker->checkStopped());  // a second check of a stopped worker

  // The run counter belongs to the object and goes on to 2, while the changed thread id shows that
  // the restart made a new thread.
  worker->start();
  ASSERT_TRUE(eventually([&] { return worker->runs.load() == 2; }));
  EXPECT_NE(worker->threadId(), firstId);
  EXPECT_EQ(countContaining(traceLines(), QStringLiteral("starting thread Looper id")), 2);
  EXPECT_TRUE(worker->stop(true));
}

TEST_F(CVandrelThreadTest, StopWithoutWaitReturnsAtOnceAndTheThreadEndsByItself) {
  auto worker = std::make_shared<LoopWorker>(QStringLiteral("Looper"));
  worker->start();
  // True does not mean that the thread has ended, only that the request was accepted without
  // waiting. The end is awaited separately below.
  EXPECT_TRUE(worker->stop(false));
  ASSERT_TRUE(eventually([&] { return !worker->isRunning(); }));
  EXPECT_TRUE(worker->checkStopped());
  EXPECT_EQ(countContaining(traceLines(), QStringLiteral("thread setStopped Looper setevent(stopped) id")), 1);
  // Stopping a stopped worker does nothing.
  EXPECT_TRUE(worker->stop(true));
}

TEST_F(CVandrelThreadTest, AHungWorkerIsAbandonedNotKilledAndStartsAgainOnlyAfterItEnded) {
  // The 30 is the stop time-out in milliseconds, which the user log line repeats. The worker stays
  // in its run until release is set, so a waiting stop is bound to exceed it.
  auto worker = std::make_shared<HungWorker>(QStringLiteral("Hung"), 30);
  std::vector<QString> abandoned;
  CVandrelThread::setAbandonHandler([&](CVandrelThread& w) { abandoned.push_back(w.name()); });
  worker->start();
  ASSERT_TRUE(worker->started.wait(5000));

  EXPECT_FALSE(worker->stop(true));
  // An abandoned worker counts as not running although its thread still exists. isAbandoned tells
  // the two states apart and is what holds back the next start.
  EXPECT_FALSE(worker->isRunning());
  EXPECT_TRUE(worker->isAbandoned());
  EXPECT_EQ(abandoned, std::vector<QString>{QStringLiteral("Hung")});
  EXPECT_EQ(countContaining(traceLines(), QStringLiteral("Abandoning thread Hung id")), 1);
  EXPECT_EQ(countContaining(userLogLines(), QStringLiteral("Thread Hung did not stop within 30 ms and was abandoned")),
            1);

  // Not a second thread on the same object while the first still runs.
  worker->start();
  EXPECT_EQ(worker->runs.load(), 1);
  EXPECT_FALSE(worker->isRunning());

  worker->release->set();
  ASSERT_TRUE(eventually([&] { return !worker->isAbandoned(); }));
  // The event has to be closed again before the restart, or the second run would find it already
  // set and not hang.
  worker->release->reset();
  worker->start();
  ASSERT_TRUE(eventually([&] { return worker->runs.load() == 2; }));
  worker->release->set();
  EXPECT_TRUE(worker->stop(true));
}

TEST_F(CVandrelThreadTest, AnAbandonedWorkerOutlivesItsLastOwner) {
  auto worker = std::make_shared<HungWorker>(QStringLiteral("Hung"), 10);
  const std::weak_ptr<HungWorker> watch = worker;
  // Taken out beforehand, because the test gives up its worker pointer and still has to let the
  // thread end. The weak pointer above watches the worker without keeping it alive.
  const auto release = worker->release;
  worker->start();
  ASSERT_TRUE(worker->started.wait(5000));
  EXPECT_FALSE(worker->stop(true));
  worker.reset();
  // The thread still holds the worker: its memory is intact.
  EXPECT_FALSE(watch.expired());
  release->set();
  // When the thread ends it drops the last reference on its own.
  EXPECT_TRUE(eventually([&] { return watch.expired(); }));
}

TEST_F(CVandrelThreadTest, StopTimeOutIsCountedAcrossThe32BitTickBoundary) {
  platform::ManualClock clock(threadWrap32 - 10);
  platform::ScopedClock scope(clock);
  auto worker = std::make_shared<HungWorker>(QStringLiteral("Hung"), 60'000);
  worker->start();
  ASSERT_TRUE(worker->started.wait(5000));
  // The time-out starts counting here, 10 ms before the wrap, although the call does not wait.
  EXPECT_TRUE(worker->stop(false));
  // 59,990 ms of the time-out have passed, 20 ms of them beyond 2^32.
  clock.set(threadWrap32 + 59'980);
  EXPECT_FALSE(worker->checkStopped());
  // The time still left is 60,000 - (10 + 59,980) = 10 ms, and that is the number in the trace
  // line. A difference spoilt by the wrap would give another one.
  EXPECT_EQ(countContaining(traceLines(), QStringLiteral("id %1 WAITING 10").arg(worker->threadId())), 1);
  worker->release->set();
  EXPECT_TRUE(eventually([&] { return !worker->isAbandoned(); }));
}

struct EscapeCase {
  const char* name;
  std::function<void()> fault;
  const char* message;
};

// Its go does nothing but call the given fault, so the exception leaves go and reaches the code of
// the thread that called it.
class EscapingWorker : public CVandrelThread {
 public:
  explicit EscapingWorker(std::function<void()> fault)
      : CVandrelThread(QStringLiteral("Faulty"), 1000), fault_(std::move(fault)) {}

 protected:
  void go() override { fault_(); }

 private:
  std::function<void()> fault_;
};

TEST_F(CVandrelThreadTest, AnExceptionEscapingGoIsLoggedAndHandedToTheCrashHandling) {
  // Each kind takes another route to its text: what() for a standard exception, the formatted
  // message with 7 filled in for a CWException, and a fixed text for a thrown int, which carries
  // none.
  const EscapeCase cases[] = {
      {"std", [] { throw std::runtime_error("disk on fire"); }, "disk on fire"},
      {"CWException", [] { throwW("Error %i: not handled by the worker", 7); }, "Error 7: not handled by the worker"},
      {"other", [] { throw 42; }, "unknown exception"},
  };
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder crashes;
    CVandrelThread::setCrashHandler([&](CVandrelThread& w, const QString& message) {
      crashes.add(w.name() + QLatin1Char(':') + message);
    });
    auto worker = std::make_shared<EscapingWorker>(c.fault);
    worker->start();
    // The recorder and the log are read right after this wait, so the handler call and the trace
    // line must both come before isRunning turns false.
    ASSERT_TRUE(eventually([&] { return !worker->isRunning(); }));
    EXPECT_EQ(crashes.items(), QStringList{QStringLiteral("Faulty:") + QString::fromUtf8(c.message)});
    EXPECT_EQ(countContaining(traceLines(), QStringLiteral("CVandrelThread EXCEPTION %1 id %2")
                                                .arg(QString::fromUtf8(c.message))
                                                .arg(worker->threadId())),
              1);
    EXPECT_TRUE(worker->checkStopped());
  }
}

// Counts the restart requests instead of restarting anything, so the watchdog's decision can be
// read as a number.
class AppWorker : public LoopWorker {
 public:
  AppWorker() : LoopWorker(QStringLiteral("CIndesign")) {}
  std::atomic<int> restarts{0};

 protected:
  void restartApp() override { ++restarts; }
};

struct WatchdogCase {
  int hour;
  std::uint64_t runMs;      // since start
  std::uint64_t silenceMs;  // since the last sign of life
  bool restarts;
};

TEST_F(CVandrelThreadTest, WatchdogRestartsASilentApplicationOnlyAtNightAfterALongRun) {
  constexpr std::uint64_t hour = 3'600'000;
  constexpr std::uint64_t minute = 60'000;
  // The rows try each limit from both sides. Hours 1 to 5 count as night, the run must reach 11
  // whole hours, and the silence must exceed 30 minutes: 1,800,000 ms is still allowed, 1,800,001
  // ms is not.
  const WatchdogCase cases[] = {
      {3, 11 * hour, 31 * minute, true},
      {1, 11 * hour, 31 * minute, true},
      {5, 11 * hour, 31 * minute, true},
      {0, 11 * hour, 31 * minute, false},  // 00:59
      {6, 11 * hour, 31 * minute, false},  // 06:00
      {3, 10 * hour + 59 * minute, 31 * minute, false},  // not 11 whole hours yet
      {3, 11 * hour, 30 * minute, false},                // exactly the allowed silence
      {3, 11 * hour, 30 * minute + 1, true},
  };
  for (const WatchdogCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "hour " << c.hour << " run " << c.runMs << " silence " << c.silenceMs);
    // Start below 2^32 so that the run crosses it.
    platform::ManualClock clock(threadWrap32 - hour);
    platform::ScopedClock scope(clock);
    auto worker = std::make_shared<AppWorker>();
    worker->setHourSource([&] { return c.hour; });
    worker->start();
    // The sign of life is placed so that both totals hold when the watchdog looks. A run of 11
    // hours with 31 minutes of silence puts it at 10 hours 29 minutes.
    clock.advance(c.runMs - c.silenceMs);
    worker->signOfLife();
    clock.advance(c.silenceMs);
    worker->watchdog();
    // The second call shows that a restart request does not end the silence: without a new sign of
    // life the count goes to 2.
    worker->watchdog();
    EXPECT_EQ(worker->restarts.load(), c.restarts ? 2 : 0);
    EXPECT_TRUE(worker->stop(true));
  }
}

TEST_F(CVandrelThreadTest, ASuspendedWorkerPausesAtItsGateUntilResumedOrStopped) {
  auto worker = std::make_shared<LoopWorker>(QStringLiteral("Looper"));
  worker->start();
  worker->suspend();
  EXPECT_TRUE(worker->waitUntilPaused(5000));  // idle in its wait
  worker->wake();
  // The wake brings the worker to its gate, where it parks before counting it, so wakes stays 0.
  // The wake is not lost: it is counted after the resume.
  ASSERT_TRUE(eventually([&] { return worker->isParked(); }));
  EXPECT_EQ(worker->wakes.load(), 0);
  worker->resume();
  ASSERT_TRUE(eventually([&] { return worker->wakes.load() == 1; }));

  worker->suspend();
  worker->wake();
  ASSERT_TRUE(eventually([&] { return worker->isParked(); }));
  // A stop releases the gate: a paused worker still stops in time.
  EXPECT_TRUE(worker->stop(true));
}

}  // namespace
