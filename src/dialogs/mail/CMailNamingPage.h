// Page 492 "Naming" of the Get Email sheet: the rule that names saved
// mails and attachments, the time stamp, which attachments are kept and
// what several attachments give. Checked when the page is left.
#pragma once

#include "dialogs/presenters/CToolTipPage.h"

struct emailReceiveStruct;

namespace dialogs {

class CMailNamingPage final : public CToolTipPage {
 public:
  static constexpr int pageIdNaming = 492;
  static constexpr int ruleRegexEdit = 1125;
  static constexpr int ruleFieldCombo = 1190;
  static constexpr int timestampEdit = 1126;
  static constexpr int attachmentRegexEdit = 1078;
  static constexpr int multipleCombo = 1191;
  static constexpr int separatorEdit = 1242;

  explicit CMailNamingPage(emailReceiveStruct& record);
  void onInit() override;
  bool onKillActive() override;

 private:
  emailReceiveStruct& record_;
};

}  // namespace dialogs
