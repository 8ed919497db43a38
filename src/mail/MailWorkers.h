// Puts the mail workers into the engine: the send-mail worker into the
// scheduler's slot (woken by the send-mail queue and by queued alert mails)
// and the fetch workers' factory into the mail-fetch list, whose workers
// the scheduler starts while their folders fetch mail.
#pragma once

#include "mail/CSendEmail.h"
#include "mail/MailEnvironment.h"

#include <memory>

class WorkerRegistry;

std::shared_ptr<CSendEmail> registerMailWorkers(WorkerRegistry& registry, const MailEnvironment& environment,
                                                std::shared_ptr<QueuedAlertMails> alertMails);
// Takes the send-mail worker out of the registry and the wakes, and the
// fetch workers out of the registry and the mail-fetch list.
void unregisterMailWorkers(WorkerRegistry& registry, const MailEnvironment& environment, QueuedAlertMails& alertMails,
                           const CSendEmail& worker);
