/*
 * Shows a message with a link below it and opens the link's target through the prompts when it is
 * clicked, provided it is a web address.
 */
#include "dialogs/messages/CLinkMessageDlg.h"

#include "app/Logs.h"
#include "dialogs/presenters/Prompts.h"
#include "dialogs/presenters/WebLink.h"

namespace dialogs {

CLinkMessageDlg::CLinkMessageDlg(QString message, QString target, QString linkText, Prompts& prompts)
    : CToolTipDlg(dialogIdLinkMessage, true, QStringLiteral("Vandrel"),
                  {{messageText, ControlKind::richText, {}}, {linkControl, ControlKind::link, {}}}),
      message_(std::move(message)), target_(std::move(target)), linkText_(std::move(linkText)), prompts_(prompts) {}

void CLinkMessageDlg::onInit() {
  setText(messageText, message_);
  setText(linkControl, linkText_.isEmpty() ? target_ : linkText_);
  // The target is set apart from the shown text, which may be a different wording.
  control(linkControl).link = target_;
}

void CLinkMessageDlg::onCommand(int id) {
  if (id != linkControl) return;
  // Messages may come from outside (a reply, an imported flow): nothing but a web address is opened.
  if (!isWebLink(target_)) {
    debugLog("*** CStaticLink: can't navigate %s!", target_);
    return;
  }
  prompts_.openUrl(target_);
  setChecked(linkControl, true);
}

}  // namespace dialogs
