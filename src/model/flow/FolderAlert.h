// The four alert records of a hot folder (e-mail, SMS, sound, URL call):
// what the operator wants to hear when the folder is in error, and whether
// the end of the error is reported too. Raising and clearing compose the
// message here; the sending goes through FolderAlertServices, which the
// engine provides (mail outbox, SMS gateway queue, sound, URL calls).
//
// Threads: raise runs on the thread that sets the folder error and on the
// target-folder monitor; one lock (folderAlertStruct::lock)
// guards the run-time fields (raised, last sent) of every record. Lock order:
// alert lock, then the model's folder-list lock. The settings fields are
// changed only while no alert is raised (dialogs, settings reader).
#pragma once

#include "model/xml/XmlAttributes.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <mutex>

class FolderNode;

enum FolderAlertKind : int { alertEmail = 0, alertSms = 1, alertSound = 2, alertUrl = 3 };

// The root settings the alerts fall back to.
struct AlertDefaults {
  int alertdelay = 10;     // minutes for e-mail and SMS, seconds between sounds
  QString alertsmsto;      // ";"-separated
  QString alertsmstext;
  QString alertemailto;    // the alert e-mail settings' recipients
  QString alertemailtext;  // and text
};

// What the alerts need of the rest of the program.
class FolderAlertServices {
 public:
  virtual ~FolderAlertServices() = default;
  virtual AlertDefaults defaults() const = 0;
  virtual void sendAlertMail(const QStringList& recipients, const QString& text) = 0;
  virtual void queueSms(const QString& recipient, const QString& text) = 0;
  virtual void playSound(const QString& soundFile) = 0;
  // Calls the address; a failure is logged by the caller of the address.
  virtual void callUrl(const QString& address) = 0;
  // The folder's e-mail and SMS clearing is sent later by the target-folder monitor.
  virtual void queueClear(FolderNode& folder) = 0;
  // The folder is being destroyed: nothing may keep a pointer to it.
  virtual void forgetFolder(FolderNode& folder) = 0;
  // Another folder in error whose URL record clears with the same address.
  virtual bool otherFolderClearsUrl(const FolderNode& folder, const QString& address) const = 0;

  // The services of the model the folder is listed in
  // (FlowModel::alertServices); none for a folder of no model.
  static std::shared_ptr<FolderAlertServices> of(const FolderNode* folder);
};

struct folderAlertStruct {
  enum Option : unsigned {
    optionEnabled = 1,
    optionOwnText = 2,
    optionOwnRecipients = 4,
    optionOwnDelay = 8,
    optionReportClearing = 16,
  };

  void init(int alertKind);
  // ` emailalertoptions="..." ` and the set parts, in the folder element.
  void writeXML(QString& text) const;
  void readXML(const XmlAttributes& element);
  bool testFlag(unsigned mask) const { return (options & mask) != 0; }

  // Composes and sends the alert. With a leading text (clearing) the enabled,
  // already-sent and delay tests are skipped. Without a folder the variables
  // stay as they are.
  void raise(FolderNode* folder, const QString& leadingText = {});
  // The clearing report (only with the clearing option).
  void clear(FolderNode& folder);
  // Hands the folder to the target-folder monitor when this alert was raised.
  void queueClear(FolderNode& folder);
  // The recipients added to `list` once each (case-insensitive).
  void addRecipients(QStringList& list, const AlertDefaults& defaults) const;
  // The message with $description, $path and $time put in.
  static QString replaceVariables(QString text, const FolderNode& folder);
  // The lock of the records' run-time fields (recursive: clearing raises).
  static std::recursive_mutex& lock();

  int raised = 0;
  int kind = 0;
  unsigned options = 0;
  std::uint64_t lastSent = 0;
  QString prefix;
  QString text;
  QString to;
  int delay = -1;
};
