/*
 * Builds the control list for the server page; showServer and takeServer address these fields by
 * the same ids, so a field dropped here must go there too.
 */
#include "dialogs/mail/MailServerFields.h"

namespace dialogs::mailpages {

std::vector<ControlSpec> serverControls(const QString& group, const QString& serverLabel) {
  return {{0, ControlKind::group, group},
          {serverEdit, ControlKind::edit, serverLabel},
          {portEdit, ControlKind::edit, QStringLiteral("Port"), Place::row, Width::number},
          {userEdit, ControlKind::edit, QStringLiteral("Username")},
          {passwordEdit, ControlKind::password, QStringLiteral("Password")},
          {sslCheck, ControlKind::check, QStringLiteral("Use SSL")}};
}

}  // namespace dialogs::mailpages
