// One mail address with its friendly name, parsed from the forms
// `Name <address>`, `address (Name)` or a bare address.
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

class CKWDSMTPAddress {
 public:
  CKWDSMTPAddress() = default;
  explicit CKWDSMTPAddress(const QString& text);

  // The header form: the address alone, or "name" <address> (the name as a
  // quoted string that no character can leave).
  QByteArray format() const;

  QString friendlyName;
  QString emailAddress;
};

// Fills `list` (emptied first) from a text of addresses separated by ",",
// ";" or its end, outside double quotes; entries without an address are
// dropped. Returns the number of addresses.
std::size_t parseRecipients(const QString& text, std::vector<CKWDSMTPAddress>& list);

// An address that can go into "MAIL FROM:<%s>" or "RCPT TO:<%s>" and a header:
// not empty, no control characters, no angle brackets, no blanks.
bool isSendableAddress(const QString& address);
