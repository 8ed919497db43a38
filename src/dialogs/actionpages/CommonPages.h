// The pages every action's sheet has (Set Status, Overwrite) and those of
// the advanced mode (Notification, Meta Data, Priority). Each edits the
// sheet's work copy; Meta Data leaves what reaches beyond the action to the
// sheet's OK (ActionSheetPending).
#pragma once

#include "actions/Notification.h"
#include "dialogs/flows/CSelectStatusDlg.h"
#include "dialogs/presenters/CToolTipPage.h"

class FlowModel;

namespace actions {
class ActionNode;
}

namespace dialogs {

class CActionPage;

// The name a page shows for a position in the status-code list: the
// old-status text for a stored id that no longer exists (-2), empty for none.
QString statusNameAt(FlowModel& model, int index);

struct ActionSheetHost;

// Runs Select Status at `choice`; on OK `choice`, `index` and `id` take the
// chosen code and the result is true.
bool chooseStatusCode(const ActionSheetHost& host, StatusChoice& choice, int& index, int& id);

class CSetStatusPage final : public CToolTipPage {
 public:
  static constexpr int pageIdSetStatus = 490;
  static constexpr int noStatusRadio = 1154, setStatusRadio = 1155, prefixStatusRadio = 1156;
  static constexpr int statusButton = 1032, statusName = 1033, prefixesButton = 1198;
  static constexpr int dbCheck = 1273, increaseCounter = 1415, resetCounter = 1077;

  explicit CSetStatusPage(CActionPage& sheet);
  void onInit() override;
  void updateRules() override;
  void onCommand(int id) override;
  bool onKillActive() override;

 private:
  CActionPage& sheet_;
  actions::ActionNode& work_;
  StatusChoice status_;
};

class COverwritePage final : public CToolTipPage {
 public:
  static constexpr int pageIdOverwrite = 514;
  static constexpr int firstRadio = 1371, lastRadio = 1376, versionEdit = 1185;
  static constexpr int maxVersionLength = 100;

  explicit COverwritePage(actions::ActionNode& work);
  void onInit() override;
  void updateRules() override;
  bool onKillActive() override;
  QString getToolTipText(int controlId) const override;

 private:
  int chosen() const;
  actions::ActionNode& work_;
};

class CPriorityPage final : public CToolTipPage {
 public:
  static constexpr int pageIdPriority = 299;
  static constexpr int priorityCombo = 1080;

  explicit CPriorityPage(actions::ActionNode& work);
  void onInit() override;
  void onOK() override;
  QString getToolTipText(int controlId) const override;

 private:
  actions::ActionNode& work_;
};

class CNotificationPage final : public CToolTipPage {
 public:
  static constexpr int pageIdNotification = 412;
  static constexpr int createCheck = 1303, browseButton = 1031, folderName = 1034, fileNameEdit = 1125, smsButton = 1359;
  static constexpr int maxFileNameLength = 500;

  explicit CNotificationPage(CActionPage& sheet);
  void onInit() override;
  void onCommand(int id) override;
  bool onKillActive() override;
  const actions::notificationStruct& record() const { return record_; }

 private:
  CActionPage& sheet_;
  actions::notificationStruct record_;
};

class CMetaDataPage final : public CToolTipPage {
 public:
  static constexpr int pageIdMetaData = 482;
  static constexpr int disableRadio = 1371, putRadio = 1372, getRadio = 1373, emptyFieldsCheck = 1428;
  // Rows "Enable", "ID", "Metadata type", changed in their cells.
  static constexpr int fieldList = 1027, addButton = 1296, deleteButton = 1074;

  explicit CMetaDataPage(CActionPage& sheet);
  void onInit() override;
  void updateRules() override;
  void onCommand(int id) override;
  bool onKillActive() override;

  // `choice`: 0 or 1 for the check box; for the XML-to-Quorvane kind the
  // index of its five choices.
  struct Row {
    int choice = 0;
    QString id;
    QString name;
  };
  const std::vector<Row>& rows() const { return rows_; }

 private:
  QString rowText(const Row& row) const;
  void showRows();
  // The rows as the operator left their cells.
  void takeCells();
  void deleteCustom();
  CActionPage& sheet_;
  std::vector<Row> rows_;
};

}  // namespace dialogs
