// The errors of the mail protocol clients. An error is a result code as the
// mail clients have always reported it (bit 31 set, the facility in bits 16
// to 28, the code in bits 0 to 15) and a details text, normally the server's
// last reply:
//   facility 4: a code of the mail texts table (512-552 SMTP, 560-583 POP3),
//               whose text takes the details as "%1";
//   facility 7: an errno value (errorText() is the system's text for it).
// Thrown by value; the POP3 and SMTP clients throw their own kind, so a
// caller can tell them apart.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <exception>

class MailException : public std::exception {
 public:
  static constexpr int facilityRpc = 1;
  static constexpr int facilityInterface = 4;
  static constexpr int facilitySystem = 7;

  static constexpr std::uint32_t makeResult(int code, int facility) {
    return 0x80000000u | (static_cast<std::uint32_t>(facility & 0x1FFF) << 16) | static_cast<std::uint32_t>(code & 0xFFFF);
  }

  MailException(std::uint32_t result, QString details);

  std::uint32_t result() const { return result_; }
  int code() const { return static_cast<int>(result_ & 0xFFFF); }
  int facility() const { return static_cast<int>((result_ >> 16) & 0x1FFF); }
  const QString& details() const { return details_; }
  // The text for the operator: the table text with %1 replaced by the
  // details (facility 4), else the system's text for the errno.
  const QString& errorText() const { return text_; }
  const char* what() const noexcept override { return utf8_.constData(); }

 private:
  std::uint32_t result_;
  QString details_;
  QString text_;
  QByteArray utf8_;
};

// The table text of a facility-4 code ("%1" not yet replaced); empty for an unknown code.
QString mailCodeText(int code);

class CKWDPOP3Exception : public MailException {
 public:
  using MailException::MailException;
};

class CKWDSMTPException : public MailException {
 public:
  using MailException::MailException;
};

enum class MailProtocol { Pop3, Smtp };

// Traces "Warning: throwing <kind> for error %08X" and throws the protocol's kind.
[[noreturn]] void throwMailError(MailProtocol protocol, int code, int facility, const QString& details = {});
[[noreturn]] void throwPop3(int code, int facility, const QString& details = {});
[[noreturn]] void throwSmtp(int code, int facility, const QString& details = {});
