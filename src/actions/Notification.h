// The notification after an action: a one-byte "W" file dropped into a
// folder (for a system that watches it) and SMS records for the gateway.
// The settings are attributes of the `<action>` element (kept there as read,
// see ActionNode::notification); notificationStruct is their reading.
//
// Threads: notify runs on whichever worker finished the action; it writes
// only its own notification file and hands SMS records to the gateway's
// queue (FolderAlertServices::queueSms, which locks it).
#pragma once

#include "model/xml/KeptXml.h"

#include <QString>
#include <QStringList>

class CErrorCheck;
class File;
class FolderNode;
class FlowNode;

namespace actions {

struct notificationStruct {
  // Reads the attributes; `folder` is the link of `notificationfolderid`
  // (null when unset or not a folder of the list).
  static notificationStruct of(const KeptAttributes& attributes, FolderNode* folder);

  // True when the element names a notification folder at all (an id below 1
  // stands for "no folder"); an action that never had one holds none.
  bool folderHeld = false;
  FolderNode* folder = nullptr;
  QString fileName;  // file variables and strftime codes
  bool smsEnabled = false;
  QString smsText;   // file variables
  QString smsTo;     // recipients separated by "," or ";"

  // Writes the record back into the attributes it was read from, changing
  // only what differs (an untouched record leaves them as read); the
  // folder goes to `folderLink`.
  void storeInto(KeptAttributes& attributes, FolderNode*& folderLink) const;
  // The recipients, empty parts skipped ("a;b,,c" gives a, b and c).
  QStringList recipients() const;
  // After the action finished the file: the notification file and the SMS
  // records. Never fails the file: a file that cannot be written is a line
  // in the user log.
  bool notify(const File& file) const;
  // The configuration check of the record for its action.
  void check(CErrorCheck& check, FlowNode& action) const;
};

}  // namespace actions
