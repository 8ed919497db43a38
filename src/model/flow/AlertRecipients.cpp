/*
 * Converts alert recipients between the stored form and the form the operator sees, where SMS
 * numbers carry a "+", and checks typed numbers before storing them.
 */
#include "model/flow/AlertRecipients.h"

#include "app/CWException.h"

#include <algorithm>

QString alertRecipientsText(const folderAlertStruct& record) {
  if (record.kind != alertSms) return record.to;
  // Stored "4512345678;4687654321" is shown as "+4512345678;+4687654321".
  return QLatin1Char('+') + QString(record.to).replace(QLatin1Char(';'), QLatin1String(";+"));
}

void checkSmsNumbers(folderAlertStruct& record, const QString& recipients) {
  if (record.kind != alertSms) {
    record.to = recipients;
    return;
  }
  QString numbers = recipients;
  numbers.remove(QLatin1Char(' '));
  for (const QString& number : numbers.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    if (!number.startsWith(QLatin1Char('+'))) throwW("First character in sms number must be +");
    const QStringView digits = QStringView(number).mid(1);
    if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
      throwW("sms number must be numbers");
    }
    // "+4512345678" has 11 characters: the plus, the two digits 45 and eight more.
    if (digits.startsWith(u"45") && number.size() != 11) throwW("Danish sms number must be +45 followed by 8 digits");
  }
  record.to = numbers.remove(QLatin1Char('+'));
}
