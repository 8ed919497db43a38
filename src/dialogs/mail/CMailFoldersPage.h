// Page 494 "Folders" of the Get Email sheet: a backup folder for the whole
// mails and a folder in which each mail's attachments get a subfolder of
// their own, each switched on with a folder chosen through Browse.
#pragma once

#include "dialogs/presenters/CToolTipPage.h"

#include <functional>
#include <optional>

class FlowModel;
struct emailReceiveStruct;

namespace dialogs {

// The folder picker: the number of the chosen folder in the model's folder
// list (from 1), given the one chosen now (0: none); nothing when cancelled.
using ChooseMailFolder = std::function<std::optional<int>(int currentId)>;

class CMailFoldersPage final : public CToolTipPage {
 public:
  static constexpr int pageIdFolders = 494;
  static constexpr int backupCheck = 1325;
  static constexpr int backupBrowse = 1031;
  static constexpr int backupLabel = 1034;
  static constexpr int backupTimestampEdit = 1127;
  static constexpr int attachmentsCheck = 1326;
  static constexpr int attachmentsBrowse = 1032;
  static constexpr int attachmentsLabel = 1035;
  static constexpr int folderAppendEdit = 1128;

  // Without a picker, Browse is greyed.
  CMailFoldersPage(emailReceiveStruct& record, FlowModel& model, ChooseMailFolder choose);
  void onInit() override;
  void onCommand(int id) override;
  bool onKillActive() override;

 private:
  void showFolder(int label, int id);

  emailReceiveStruct& record_;
  FlowModel& model_;
  ChooseMailFolder choose_;
  int backupId_ = 0;
  int attachmentsId_ = 0;
};

}  // namespace dialogs
