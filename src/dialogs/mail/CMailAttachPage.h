// Page 521 "Attach file" of the Send Email sheet: whether the file goes
// with the mail, and whether like files are collected into one mail (which
// files count as like, and how long a file waits for the others).
#pragma once

#include "dialogs/presenters/CToolTipPage.h"

struct emailSendStruct;

namespace dialogs {

class CMailAttachPage final : public CToolTipPage {
 public:
  static constexpr int pageIdAttach = 521;
  static constexpr int attachCheck = 1076;
  static constexpr int collectCheck = 1077;
  // The collect modes 0 to 3 in order.
  static constexpr int firstModeRadio = 1378;
  static constexpr int modeCount = 4;
  static constexpr int waitEdit = 1402;
  // A collecting file waits at least this long.
  static constexpr int minimumWait = 10;

  explicit CMailAttachPage(emailSendStruct& record);
  void onInit() override;
  bool onKillActive() override;

 private:
  emailSendStruct& record_;
};

}  // namespace dialogs
