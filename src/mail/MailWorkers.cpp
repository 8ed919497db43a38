/*
 * Connects the mail workers to the engine and takes them out again. Registering adds the send
 * worker, makes it the one woken by the send-mail queue and the alert mails, and gives the fetch
 * list its factory before attaching it. Unregistering clears the wakes and the factory first and
 * removes the workers last.
 */
#include "mail/MailWorkers.h"

#include "engine/EngineServices.h"
#include "engine/WorkerRegistry.h"
#include "mail/CFetchEmail.h"
#include "model/files/FileQueues.h"

std::shared_ptr<CSendEmail> registerMailWorkers(WorkerRegistry& registry, const MailEnvironment& environment,
                                                std::shared_ptr<QueuedAlertMails> alertMails) {
  auto worker = std::make_shared<CSendEmail>(environment, alertMails);
  registry.add(WorkerSlot::sendEmail, worker);
  const auto wake = wakeWhileAlive(worker);
  environment.services->flowModel.fileQueueWakes().set(FileQueue::sendEmail, wake);
  if (alertMails) alertMails->setWake(wake);
  mailFetchList& fetch = environment.services->mailFetch;
  // Captures the environment by value, since the factory is kept beyond this call and must not
  // depend on the caller's reference.
  fetch.setFactory([environment](FolderNode& folder) { return makeFetchWorker(folder, environment); });
  fetch.attach(registry);
  return worker;
}

void unregisterMailWorkers(WorkerRegistry& registry, const MailEnvironment& environment, QueuedAlertMails& alertMails,
                           const CSendEmail& worker) {
  environment.services->flowModel.fileQueueWakes().set(FileQueue::sendEmail, {});
  alertMails.setWake({});
  mailFetchList& fetch = environment.services->mailFetch;
  fetch.setFactory({});
  // The fetch workers hold the services that hold their list.
  for (const auto& fetchWorker : fetch.release()) registry.remove(*fetchWorker);
  registry.remove(worker);
}
