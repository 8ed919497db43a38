// The server page both mail sheets share: server, port, user name, masked
// password and the SSL switch, taken back with the records' text limits.
#pragma once

#include "dialogs/presenters/ControlFields.h"
#include "model/xml/XmlAttributes.h"

#include <cstdint>

namespace dialogs::mailpages {

inline constexpr int serverEdit = 1212;
inline constexpr int portEdit = 1088;
inline constexpr int userEdit = 1003;
inline constexpr int passwordEdit = 1004;
inline constexpr int sslCheck = 1078;
// The texts of both records hold 49 characters.
inline constexpr int textLimit = 49;

// The page's controls in a group titled `group` ("SMTP settings", "POP3 settings").
std::vector<ControlSpec> serverControls(const QString& group, const QString& serverLabel);

template <class Record>
void showServer(ControlFields& page, const Record& record) {
  page.setText(serverEdit, record.server);
  page.setText(portEdit, QString::number(record.port));
  page.setText(userEdit, record.userName);
  page.setText(passwordEdit, record.password);
  page.setChecked(sslCheck, record.SSL);
}

template <class Record>
void takeServer(const ControlFields& page, Record& record) {
  record.server = page.text(serverEdit).left(textLimit);
  record.port = std::uint16_t(leadingDecimal(page.text(portEdit)));
  record.userName = page.text(userEdit).left(textLimit);
  record.password = page.text(passwordEdit).left(textLimit);
  record.SSL = page.checked(sslCheck);
}

}  // namespace dialogs::mailpages
