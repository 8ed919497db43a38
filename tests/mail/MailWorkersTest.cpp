// The mail workers going into the engine and out of it again.
#include "engine/EngineServices.h"
#include "engine/WorkerRegistry.h"
#include "mail/MailWorkers.h"
#include "model/flow/FolderNode.h"

#include <gtest/gtest.h>

namespace {

// A fetch worker holds the services that hold the mail-fetch list: leaving
// must end that cycle, or the services outlive their engine.
TEST(MailWorkers, LeavingFreesTheServicesTheFetchWorkersHeld) {
  FolderNode folder;
  WorkerRegistry registry;
  auto services = std::make_shared<EngineServices>();
  const std::weak_ptr<EngineServices> watched = services;
  {
    MailEnvironment environment;
    environment.services = services;
    environment.model = &services->flowModel;
    const auto alerts = std::make_shared<QueuedAlertMails>();
    const auto sender = registerMailWorkers(registry, environment, alerts);
    ASSERT_TRUE(services->mailFetch.createThread(folder));
    EXPECT_EQ(registry.workers(WorkerSlot::fetchEmail).size(), 1u);
    unregisterMailWorkers(registry, environment, *alerts, *sender);
  }
  EXPECT_TRUE(registry.workers(WorkerSlot::fetchEmail).empty());
  EXPECT_EQ(services->mailFetch.size(), 0u);
  services.reset();
  EXPECT_TRUE(watched.expired());
}

}  // namespace
