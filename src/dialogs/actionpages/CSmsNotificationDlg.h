// "SMS notification" (480): the SMS part of an action's notification
// record (on, recipients, message) and a test that sends the message now,
// under a wait window whose Cancel aborts the send.
#pragma once

#include "dialogs/presenters/CToolTipDlg.h"

namespace actions {
struct notificationStruct;
}

namespace dialogs {

struct ActionSheetHost;

class CSmsNotificationDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdSms = 480;
  static constexpr int enableCheck = 1227, toEdit = 1188, messageEdit = 1310, testButton = 1005;

  CSmsNotificationDlg(actions::notificationStruct& record, ActionSheetHost& host);
  void onInit() override;
  void onCommand(int id) override;
  void onOK() override;

 private:
  // The message and recipients typed; throws when the message is empty.
  std::pair<QString, QString> readFields() const;
  actions::notificationStruct& record_;
  ActionSheetHost& host_;
};

}  // namespace dialogs
