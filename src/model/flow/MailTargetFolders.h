// The folders a hot folder that fetches mail keeps its mails in: the backup
// of the fetched mails and the folder their attachments are saved in, named
// by the ids of the settings file. The Fetch Mail settings
// (model/settings/MailSettings.h) read them from here, and so do the folder
// roles, which mark them as targets, as the diagram's dashed arrows show.
#pragma once

#include "model/xml/KeptXml.h"

class FlowModel;
class FolderNode;

struct MailTargetFolders {
  bool enableBackup = false;             // `emailenablebackup`
  int backupFolderId = 0;                // `emailbackupfolderid`
  bool enableAttachmentsFolder = false;  // `emailenableattachmentsfolder`
  int attachmentsFolderId = 0;           // `attachmentsfolderid`

  // Read from the attributes of a folder element; missing ones are off and 0.
  static MailTargetFolders read(const KeptAttributes& attributes);
};

// True when the folder's element has the Fetch Mail group (`emailget`).
bool fetchesMail(const KeptAttributes& attributes);
// The folder a mail setting's id names (its number in the model's folder
// list, from 1), or null.
FolderNode* mailTargetFolder(FlowModel& model, int id);
