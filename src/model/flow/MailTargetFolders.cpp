/*
 * Reads the mail folder settings from the kept attributes of a folder element and turns their ids
 * into folders of the model.
 */
#include "model/flow/MailTargetFolders.h"

#include "model/flow/FlowModel.h"
#include "model/xml/XmlAttributes.h"

#include <mutex>

MailTargetFolders MailTargetFolders::read(const KeptAttributes& attributes) {
  const auto flag = [&attributes](QStringView name) { return keptValue(attributes, name) == QStringLiteral("1"); };
  const auto number = [&attributes](QStringView name) {
    // A missing attribute is read as empty text.
    return int(leadingDecimal(keptValue(attributes, name).value_or(QString())));
  };
  MailTargetFolders folders;
  folders.enableBackup = flag(u"emailenablebackup");
  folders.backupFolderId = number(u"emailbackupfolderid");
  folders.enableAttachmentsFolder = flag(u"emailenableattachmentsfolder");
  folders.attachmentsFolderId = number(u"attachmentsfolderid");
  return folders;
}

bool fetchesMail(const KeptAttributes& attributes) { return keptValue(attributes, u"emailget").has_value(); }

FolderNode* mailTargetFolder(FlowModel& model, int id) {
  std::lock_guard lock(model.foldersLock);
  const auto& folders = model.folders();
  // Ids count from 1, so id 1 is index 0; 0, negative ids and ids past the end give null.
  if (id < 1 || std::size_t(id) > folders.size()) return nullptr;
  return folders[std::size_t(id - 1)].get();
}
