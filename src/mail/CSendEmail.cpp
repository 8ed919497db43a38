/*
 * Drains two queues on one thread, alert mails before files. go sleeps until a stop or a wake and
 * hands each wake to sendQueued, which claims a file by changing its state under the active-files
 * lock. sendFile then mails it without that lock and takes it again only to pass the file on. A
 * CWException on the way ends in sendFile's catch, which picks between the action worker and a
 * retry.
 */
#include "mail/CSendEmail.h"

#include "actions/AMoveCopyFolder.h"
#include "app/CWException.h"
#include "app/Logs.h"
#include "engine/EngineServices.h"
#include "engine/processing/Retry.h"
#include "model/files/ActiveFiles.h"
#include "model/files/File.h"
#include "model/files/FileModel.h"
#include "model/files/FileQueues.h"
#include "model/flow/NextActiveFile.h"
#include "model/files/StoredItemCodes.h"
#include "model/flow/FlowModel.h"
#include "model/settings/MailSettings.h"
#include "model/xml/XmlAttributes.h"

// sender_ is built from the member environment_, because the parameter has already been moved
// from; environment_ must stay declared before sender_.
CSendEmail::CSendEmail(MailEnvironment environment, std::shared_ptr<QueuedAlertMails> alerts)
    : CVandrelThread(QStringLiteral("CSendEmail"), shortStopTimeout),
      environment_(std::move(environment)),
      alerts_(std::move(alerts)),
      sender_(environment_) {}

// The stop is marked before the send is aborted, so a run that takes the
// abort back as it begins (go) sees the stop instead.
bool CSendEmail::stop(bool wait) {
  // Passing false keeps the wait out of this call, so the abort comes before checkStopped.
  CVandrelThread::stop(false);
  sender_.abort();
  return !wait || checkStopped();
}

void CSendEmail::go() {
  debugLog("CSendEmail starting");
  sender_.clearAbort();
  const FileQueueThread marker(FileQueue::sendEmail);
  // Files and alerts queued while the worker was stopped go at once.
  workEvent().set();
  while (waitStopOrWork() == 1) sendQueued();
}

void CSendEmail::sendQueued() {
  if (alerts_ && environment_.runState->processingRunning.load()) {
    // Taken alerts move to a member, not a local, so those left over by a stop are still there in
    // the next run.
    for (AlertMail& mail : alerts_->take()) unsentAlerts_.push_back(std::move(mail));
  }
  while (!unsentAlerts_.empty() && environment_.runState->processingRunning.load() && !stopRequested()) {
    const AlertMail& mail = unsentAlerts_.front();
    const bool sent = sender_.sendAlertMail(environment_.alertSettings(), mail.recipients, mail.text);
    // A mail the stop broke off goes again in the next run.
    if (!sent && stopRequested()) break;
    // Reached after a failure without a stop too: that alert is dropped and cannot hold up the
    // ones behind it. The pop comes last because `mail` refers to the front element.
    unsentAlerts_.pop_front();
  }
  while (environment_.runState->processingRunning.load() && !stopRequested()) {
    File* file = nullptr;
    {
      ActiveFilesLock lock = environment_.services->flowModel.activeFiles().lock();
      // Finding the file and changing its state share one lock, so nobody else holding it can see
      // the file still queued.
      file = nextActiveFile(environment_.services->flowModel.activeFiles(), fileSendMailQueue, false);
      if (!file) return;
      file->setState(fileSendingMail);
    }
    sendFile(*file);
    pausePoint();
  }
}

QString CSendEmail::addressOfMailId(const QString& to, const File& file) const {
  const int id = int(leadingDecimal(to));
  if (id == 0) return {};
  storedItemCodesType& list = ownModelOf(file).itemCodeList();
  std::lock_guard lock(list.mutex());
  const itemCodeEntry* entry = list.lookup(file.itemCode, file.projectCode, false);
  if (entry) {
    // The address is the key and the mail ID the value, hence a search through the pairs; the list
    // stays locked while `entry` is in use.
    for (const auto& [address, pairId] : entry->metadata) {
      if (pairId == id) return address;
    }
  }
  throwW("Cannot send mail ID %i not stored for this itemcode (%s) projectcode (%s) combination (%x)", id, file.itemCode,
         file.projectCode, traceAddress(entry));
}

void CSendEmail::sendFile(File& file) {
  auto* action = dynamic_cast<actions::AMoveCopyFolder*>(file.getCurrentAction());
  try {
    // Thrown inside the try, so a file with another kind of action, or none, takes the failure
    // path below.
    if (!action) throwW("The file's action sends no mail");
    const emailSendStruct record = emailSendStruct::of(action->email);
    const QString text = expandMd5(file.expandVariables(record.text, false, false));
    const QString to = addressOfMailId(record.to, file);
    setfile(&file, file.hotFolder);
    sender_.sendMail(environment_.services->flowModel.activeFiles(), record, text, file, to);
    clearfile();
    ActiveFilesLock lock = environment_.services->flowModel.activeFiles().lock();
    file.setState(fileReady);
    wakeFileQueue(file, FileQueue::performAction);
  } catch (const CWException& e) {
    clearfile();
    debugLog(" exception in convert thread %s%s error : %s %x", file.folder, file.name, e.message(),
             traceAddress(action));
    // The failure is recorded before the state changes, so whoever takes the file next finds it.
    file.setFailure(e, e.failNow());
    ActiveFilesLock lock = environment_.services->flowModel.activeFiles().lock();
    if (e.failNow()) {
      file.setState(fileReady);
      wakeFileQueue(file, FileQueue::performAction);
    } else {
      switchToRetry(file);
    }
  }
}
