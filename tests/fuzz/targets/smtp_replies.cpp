// An SMTP server's replies (completion, code, the AUTH capability and the
// challenge) and a recipient text from an item-code list, made into a mail header.
#include "FuzzSupport.h"

#include "mail/SmtpMessage.h"
#include "mail/SmtpReplies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray reply = fuzzsupport::bytes(data, size);
  smtp::isCompleteReply(reply);
  smtp::checkReplyLines(reply, 0);
  smtp::replyCode(reply);
  smtp::pickAuthMechanism(smtp::authCapability(reply));
  smtp::challengeOf(reply);

  CKWDSMTPMessage message;
  parseRecipients(QString::fromLatin1(reply), message.to);
  for (const CKWDSMTPAddress& address : message.to) isSendableAddress(address.emailAddress);
  message.subject = QString::fromLatin1(reply.left(300));
  message.getHeaderText();
  return 0;
}
