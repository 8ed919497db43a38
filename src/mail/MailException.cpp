/*
 * Builds the operator's text for a mail error and throws it as the kind that belongs to the
 * protocol. throwPop3() and throwSmtp() pass through throwMailError(), which packs code and
 * facility into one result. The constructor takes that result apart again in textFor() and stores
 * the finished text, so errorText() and what() only hand out stored strings.
 */
#include "mail/MailException.h"

#include "app/Logs.h"
#include "platform/SystemError.h"

#include <cstring>
#include <unordered_map>

namespace {

QString textFor(std::uint32_t result, const QString& details) {
  // Undoes makeResult(): code 562 with facility 4 is packed as 0x80040232; the low 16 bits give
  // 0x232 = 562, and the mask 0x1FFF strips bit 31 from the upper half, leaving 4.
  const int code = static_cast<int>(result & 0xFFFF);
  const int facility = static_cast<int>((result >> 16) & 0x1FFF);
  if (facility == MailException::facilityInterface) {
    QString text = mailCodeText(code);
    // A code without a table text still shows its number: code 600 with details "x" reads "Mail
    // error 600 x".
    if (text.isEmpty()) return QStringLiteral("Mail error %1 %2").arg(code).arg(details);
    // A text without the marker, such as that of 522, stays as it is, and the details are then
    // found only in details(). A "%1" inside the details is not replaced again.
    return text.replace(QLatin1String("%1"), details);
  }
  // Facilities other than 4 all end here with the code taken as an errno; the details do not
  // appear in this text.
  return platform::systemErrorText(code);
}

}  // namespace

// The order follows the declaration of the members and must stay so: text_ is made from details_,
// because the parameter has been moved from, and utf8_ from text_. utf8_ is a member so that the
// pointer given by what() stays valid as long as the exception.
MailException::MailException(std::uint32_t result, QString details)
    : result_(result), details_(std::move(details)), text_(textFor(result_, details_)), utf8_(text_.toUtf8()) {}

QString mailCodeText(int code) {
  // Built once, at the first call. The texts are read as Latin-1, so characters outside it cannot
  // be used here.
  static const std::unordered_map<int, const char*> texts = {
      // SMTP
      {512, "Unexpected SMTP Login response, Last Response: %1"},
      {516, "Unexpected EHLO response, Last Response: %1"},
      {518, "Unexpected QUIT response, Last Response: %1"},
      {519, "Unexpected MAIL FROM response, Last Response: %1"},
      {520, "Unexpected DATA response, Last Response: %1"},
      {521, "Unexpected End of Message response, Last Response: %1"},
      {522, "File too large to mail"},
      {524, "Unexpected RCPT TO response, Last Response: %1"},
      {525, "Unexpected AUTH LOGIN response, Last Response: %1"},
      {526, "Unexpected AUTH LOGIN username request, Last Response: %1"},
      {527, "Unexpected AUTH LOGIN username response, Last Response: %1"},
      {528, "Unexpected AUTH LOGIN password request, Last Response: %1"},
      {529, "Unexpected AUTH LOGIN password response, Last Response: %1"},
      {530, "Unexpected AUTH PLAIN response, Last Response: %1"},
      {535, "Unexpected CRAM-MD5 response, Last Response: %1"},
      {536, "Unexpected CRAM-MD5 digest response, Last Response: %1"},
      {537, "Failed to perform NTLM authentication"},
      {538, "Unexpected AUTH NTLM response, Last Response: %1"},
      {539, "Failed to base64 decode data"},
      {540, "Failed to base64 encode data"},
      {541, "Failed to create SSL socket, Details: %1"},
      {545, "Failed to connect via SSL: Details:%1"},
      {546, "Failed to send data via SSL: Details:%1"},
      {547, "Failed to receive data via SSL: Details:%1"},
      {548, "A graceful disconnect had occurred, Last Response: %1"},
      {549, "Failed to QP encode data"},
      {550, "Failed to Q encode data"},
      {551, "Password not sent over an unencrypted connection, Server offers: %1"},
      {552, "Invalid e-mail address: %1"},
      // POP3
      {560, "Unexpected RETR response, Last Response: %1"},
      {562, "Unexpected LOGIN response, Last Response: %1"},
      {563, "Unexpected QUIT response, Last Response: %1"},
      {565, "Unexpected STAT response, Last Response: %1"},
      {566, "Unexpected DELE response, Last Response: %1"},
      {567, "Unexpected UIDL response, Last Response: %1"},
      {569, "Unexpected LIST response, Last Response: %1"},
      {570, "Failed to receive RETR response"},
      {571, "Failed to receive LIST response"},
      {572, "Failed to receive UIDL response"},
      {573, "Failed to receive STAT response"},
      {574, "A graceful disconnect had occurred, Last Response: %1"},
      {575, "Failed to create SSL socket, Details: %1"},
      {579, "Failed to connect via SSL: Details:%1"},
      {580, "Failed to send data via SSL: Details:%1"},
      {582, "Failed to receive data via SSL: Details:%1"},
      {583, "Password not sent over an unencrypted connection, Server: %1"},
  };
  const auto found = texts.find(code);
  // The empty string tells textFor() to use its general wording.
  return found == texts.end() ? QString() : QString::fromLatin1(found->second);
}

void throwMailError(MailProtocol protocol, int code, int facility, const QString& details) {
  const std::uint32_t result = MailException::makeResult(code, facility);
  if (protocol == MailProtocol::Pop3) {
    // The trace shows the packed value: errno 110 with facility 7 appears as 8007006E.
    debugLog("Warning: throwing CKWDPOP3Exception for error %08X", result);
    // Leaves the function, so the lines below serve SMTP alone. Each branch names its concrete
    // class, because a handler for one protocol's kind would not catch a plain MailException.
    throw CKWDPOP3Exception(result, details);
  }
  debugLog("Warning: throwing CKWDSMTPException for error %08X", result);
  throw CKWDSMTPException(result, details);
}

void throwPop3(int code, int facility, const QString& details) { throwMailError(MailProtocol::Pop3, code, facility, details); }

void throwSmtp(int code, int facility, const QString& details) { throwMailError(MailProtocol::Smtp, code, facility, details); }
