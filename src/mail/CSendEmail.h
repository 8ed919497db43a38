// The send-mail worker: takes the files a Move/Copy-to-folder action queued
// for mailing (state 19), mails each with the action's settings (20 while it
// goes) and hands it back to the action worker (0), or sends it the retry
// way with the failure as its text. It also sends the alert mails queued
// by the folder alerts, with the installation's alert mail settings.
//
// One thread; the SMTP connection is the MailSender's, shared with nobody
// else in the process. A stop aborts the send under way and every later one
// of the run; alert mails not sent by then wait for the next run.
#pragma once

#include "engine/CVandrelThread.h"
#include "engine/FolderAlertSender.h"
#include "mail/MailSender.h"

#include <deque>
#include <memory>

class CSendEmail : public CVandrelThread {
 public:
  // `alerts` may be null (no alert mails).
  CSendEmail(MailEnvironment environment, std::shared_ptr<QueuedAlertMails> alerts);

  bool stop(bool wait) override;
  // One wake's work: the queued alert mails, then the queued files.
  void sendQueued();

 protected:
  void go() override;

 private:
  void sendFile(File& file);
  // The address stored for the file's codes under the mail ID `to` names;
  // empty when `to` is no mail ID.
  QString addressOfMailId(const QString& to, const File& file) const;

  const MailEnvironment environment_;
  std::shared_ptr<QueuedAlertMails> alerts_;
  std::deque<AlertMail> unsentAlerts_;  // the worker's thread only
  MailSender sender_;
};
