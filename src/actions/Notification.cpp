/*
 * Keeps an action's notification settings and carries them out for a file. The settings are read
 * from the action's kept attributes plus a separately held folder link, and go back the same way,
 * with only changed values written. Carrying them out has two independent halves, a small file in
 * the folder and SMS texts to the recipients, so a failure in one does not stop the other.
 */
#include "actions/Notification.h"

#include "actions/ActionXml.h"
#include "app/Logs.h"
#include "model/flow/CErrorCheck.h"
#include "model/files/File.h"
#include "model/files/FileModel.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderAlert.h"
#include "model/flow/FolderNode.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"

#include <QDir>
#include <QRegularExpression>

namespace actions {

notificationStruct notificationStruct::of(const KeptAttributes& attributes, FolderNode* folder) {
  notificationStruct n;
  // Presence counts, not the value: an id of "0" without a linked folder still gives true, and
  // check() then asks for a folder.
  n.folderHeld = keptValue(attributes, u"notificationfolderid").has_value();
  n.folder = folder;
  n.fileName = keptValue(attributes, u"notificationfilename").value_or(QString());
  // Only the exact text "1" switches SMS on; a missing attribute or other text reads as off.
  n.smsEnabled = keptValue(attributes, u"enablesmsnotification") == QStringLiteral("1");
  n.smsText = keptValue(attributes, u"smsmessage").value_or(QString());
  n.smsTo = keptValue(attributes, u"smsto").value_or(QString());
  return n;
}

void notificationStruct::storeInto(KeptAttributes& attributes, FolderNode*& folderLink) const {
  // Reading the attributes again gives the baseline to compare with. A missing `smsmessage` reads
  // as empty, so an empty smsText adds no attribute.
  const notificationStruct stored = of(attributes, folderLink);
  auto store = [&](const char* name, const QString& value, const QString& was) {
    if (value != was) setKeptValue(attributes, QString::fromLatin1(name), value);
  };
  store("notificationfilename", fileName, stored.fileName);
  store("smsmessage", smsText, stored.smsText);
  store("smsto", smsTo, stored.smsTo);
  if (smsEnabled != stored.smsEnabled) {
    setKeptValue(attributes, QStringLiteral("enablesmsnotification"), smsEnabled ? QStringLiteral("1") : QStringLiteral("0"));
  }
  // The id of a new folder is written from the link at the save.
  if (!folder && stored.folderHeld) setKeptValue(attributes, QStringLiteral("notificationfolderid"), QStringLiteral("0"));
  // Creates the attribute so that folderHeld reads true next time. Swapping one folder for another
  // leaves the attribute alone and changes just the link below.
  if (folder && !stored.folderHeld) setKeptValue(attributes, QStringLiteral("notificationfolderid"), QStringLiteral("0"));
  folderLink = folder;
}

QStringList notificationStruct::recipients() const {
  static const QRegularExpression separators(QStringLiteral("[,;]"));
  // Empty parts are dropped: "a,;b" gives "a" and "b", and an empty smsTo gives no recipients.
  return smsTo.split(separators, Qt::SkipEmptyParts);
}

bool notificationStruct::notify(const File& file) const {
  if (folder) {
    // The name comes from the file's variables: it must stay a plain name in
    // the folder, whatever a variable holds.
    const QString name = file.expandVariables(fileName, true, false);
    const QString path = QDir(folder->path()).filePath(name);
    if (!platform::isPlainFileName(name)) {
      writelog("Notification file name %s for file %s%s is not a plain file name, no notification written", name,
               file.folder, file.name);
    } else {
      // Written aside and renamed, so a watcher never sees an empty file.
      if (platform::writeDelivery(path, QByteArrayLiteral("W"))) {
        debugLog("writing notification to %s for file %s%s after action was finished", path, file.folder, file.name);
      } else {
        writelog("Could not write notification to %s for file %s%s after action was finished", path, file.folder,
                 file.name);
      }
    }
  }
  if (smsEnabled) {
    const QString text = file.expandVariables(smsText, false, false);
    const FlowModel* model = flowModelOf(file);
    // Null without a model or without its alert services; each recipient is then logged as not
    // sent.
    const auto services = model ? model->alertServices() : nullptr;
    for (const QString& recipient : recipients()) {
      if (services) {
        services->queueSms(recipient, text);
      } else {
        writelog("No SMS gateway, SMS to %s not sent", recipient);
      }
    }
  }
  // Failures above are logged only, so the result is true whatever happened.
  return true;
}

void notificationStruct::check(CErrorCheck& check, FlowNode& action) const {
  // Without the attribute no folder is expected, so its absence is no error.
  if (folderHeld) {
    if (!folder) {
      check.error(&action, "Please select a notification folder");
    } else if (folder->isFtp()) {
      check.error(&action, "Notification folder cannot be FTP");
    }
  }
  if (smsEnabled && !check.settings().smsAccountSet) {
    check.error(&action, "SMS username and password must be filled out under options->alert");
  }
}

}  // namespace actions
