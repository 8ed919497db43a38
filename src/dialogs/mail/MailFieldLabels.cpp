/*
 * Supplies combo texts whose positions are the stored values.
 */
#include "dialogs/mail/MailFieldLabels.h"

namespace dialogs::mailpages {

// Reordering or inserting entries would change the meaning of stored numbers: 0 is "Subject", 7 is
// "Timestamp".
QStringList mailFieldLabels() {
  return {QStringLiteral("Subject"), QStringLiteral("From"),   QStringLiteral("To"),
          QStringLiteral("Attachment Filename"), QStringLiteral("Body"), QStringLiteral("Header"),
          QStringLiteral("All"),     QStringLiteral("Timestamp"), QStringLiteral("All Attachment Filenames")};
}

QStringList multipleOptionLabels() {
  return {QStringLiteral("Single XML"), QStringLiteral("Counter, multiple XML"), QStringLiteral("Not allowed, Single XML")};
}

}  // namespace dialogs::mailpages
