/*
 * Helpers behind the row templates: they cut long values, trace undeciphered passwords and append
 * escaped attributes.
 */
#include "model/xml/SettingRows.h"

#include "app/Logs.h"
#include "model/xml/XmlText.h"
#include "platform/Format.h"

QString cutSettingText(const QString& value, const QString& name, qsizetype maxLength) {
  // With maxLength 49, a 49-character value passes whole and one of 60 keeps its first 49.
  if (maxLength < 0 || value.size() <= maxLength) return value;
  debugLog("%s longer than %i characters, cut", name, int(maxLength));
  return value.left(maxLength);
}

void traceUndecipheredSetting(const QString& name) { debugLog("%s could not be deciphered", name); }

void appendSettingAttribute(QString& text, const QString& name, const QString& value) {
  text += platform::formatText(" %s=\"%s\"", name, xmlAttributeValue(value));
}
