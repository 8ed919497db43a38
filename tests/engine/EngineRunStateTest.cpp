// The run flags belong to one engine: the scheduler of one engine starts,
// stops and suspends only its own, and the workers of another engine in the
// same process go by theirs.
#include "engine/CPolling.h"
#include "engine/EngineServices.h"
#include "engine/intake/CMonitorFolders.h"
#include "model/flow/FlowModel.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using testsupport::eventually;

struct TwoEngines {
  std::shared_ptr<EngineServices> first = std::make_shared<EngineServices>();
  std::shared_ptr<EngineServices> second = std::make_shared<EngineServices>();
  // Workers (the scheduler is one) are owned through shared pointers.
  std::shared_ptr<CPolling> firstScheduler =
      std::make_shared<CPolling>(SchedulerSettings{}, SchedulerHooks{}, first->flowModel.sharedRunState());
  std::shared_ptr<CPolling> secondScheduler =
      std::make_shared<CPolling>(SchedulerSettings{}, SchedulerHooks{}, second->flowModel.sharedRunState());
  RunState& firstFlags = first->flowModel.runState();
  RunState& secondFlags = second->flowModel.runState();

  ~TwoEngines() {
    firstScheduler->stop(true);
    secondScheduler->stop(true);
  }
};

TEST(EngineRunState, OneSchedulerMovesOnlyTheFlagsOfItsOwnEngine) {
  TwoEngines engines;
  ASSERT_TRUE(engines.firstScheduler->connect());
  EXPECT_TRUE(engines.firstFlags.processingRunning.load());
  EXPECT_TRUE(engines.firstFlags.processingAllowed.load());
  EXPECT_FALSE(engines.secondFlags.processingRunning.load());
  EXPECT_FALSE(engines.secondFlags.processingAllowed.load());

  ASSERT_TRUE(engines.secondScheduler->connect());
  engines.firstScheduler->suspendAll();
  engines.firstFlags.serviceUploadFlag = true;
  EXPECT_TRUE(engines.secondFlags.processingAllowed.load());
  EXPECT_FALSE(engines.secondFlags.serviceUploadFlag.load());

  EXPECT_TRUE(engines.firstScheduler->stop(true));
  EXPECT_FALSE(engines.firstFlags.processingRunning.load());
  EXPECT_TRUE(engines.secondFlags.processingRunning.load());
  EXPECT_TRUE(engines.secondScheduler->isRunning());
}

TEST(EngineRunState, AWorkerRunsWhileItsOwnEngineProcesses) {
  TwoEngines engines;
  auto secondMonitor =
      std::make_shared<CMonitorFolders>(engines.second->intake, engines.second->flowModel.sharedRunState());
  secondMonitor->remotePollInterval = 10;
  ASSERT_TRUE(engines.firstScheduler->connect());

  // The other engine processes; this one does not, so its worker ends at once.
  secondMonitor->start();
  ASSERT_TRUE(eventually([&] { return !secondMonitor->isRunning(); }, 10'000));
  EXPECT_EQ(secondMonitor->rounds(), 0u);

  ASSERT_TRUE(engines.secondScheduler->connect());
  secondMonitor->start();
  EXPECT_TRUE(eventually([&] { return secondMonitor->rounds() >= 2; }, 10'000));
  EXPECT_TRUE(engines.firstScheduler->stop(true));
  EXPECT_TRUE(secondMonitor->isRunning());
  EXPECT_TRUE(secondMonitor->stop(true));
}

}  // namespace
