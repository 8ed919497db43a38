#include "actions/ACreo.h"
#include "dialogs/actionpages/ActionSheetHost.h"
#include "dialogs/presenters/Prompts.h"
#include "dialogs/presenters/TextPositionControls.h"
#include "dialogs/xmlpages/KindPages.h"

namespace dialogs {

CCreoActionPage::CCreoActionPage(FlowNode& context, ActionSheetHost& host)
    : CActionPage(context, std::make_unique<actions::ACreo>(), pageIdCreo, {}, host) {}

bool CCreoActionPage::onKillActive() {
  Prompts& prompts = host().prompts;
  int from = -1;
  QString fromText;
  if (const QString refused = validateField(*this, fromEdit, QStringLiteral("From"), from, fromText); !refused.isEmpty()) {
    prompts.message(refused);
    return false;
  }
  // The pair is compared as typed: the To stored at the last leave may be
  // older than the field (the base check below stores it).
  int to = -1;
  QString toText;
  if (validateField(*this, toEdit, QStringLiteral("To"), to, toText).isEmpty()) {
    if (const QString refused = checkFromTo(QStringLiteral("Item Code"), from, to); !refused.isEmpty()) {
      prompts.message(refused);
      return false;
    }
  }
  return CActionPage::onKillActive();
}

}  // namespace dialogs
