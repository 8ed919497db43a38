// A fetched mail as the fetch worker parses it: headers, MIME structure,
// encodings, attachment names and parameters.
#include "FuzzSupport.h"

#include "mail/FetchNames.h"
#include "mail/MimeMail.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto mail = parseMimeMail(fuzzsupport::bytes(data, size));
  if (!mail) return 0;
  // The names a mail gives go through the worker's checks.
  for (const MimeAttachment& attachment : mail->attachments) {
    fetchnames::isSafeName(attachment.fileName);
    fetchnames::isSafeName(fetchnames::cleanName(attachment.fileName));
  }
  fetchnames::cleanName(mail->subject);
  return 0;
}
