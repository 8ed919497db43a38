// A folder's alert attributes (`emailalertoptions` ...) in its `folder` element.
#include "model/flow/FolderAlert.h"

#include "model/xml/XmlText.h"
#include "platform/Format.h"

void folderAlertStruct::writeXML(QString& out) const {
  out += platform::formatText(" %salertoptions=\"%lu\" ", prefix, static_cast<unsigned long>(options));
  // The sound file and the URL are the record's text whatever bit 2 says:
  // they are kept even without it, or a save would lose them.
  const bool textIsSetting = kind == alertSound || kind == alertUrl;
  if (!text.isEmpty() && (testFlag(optionOwnText) || textIsSetting)) {
    writeAttribute(out, prefix + QStringLiteral("alerttext"), text);
  }
  if (!to.isEmpty() && testFlag(optionOwnRecipients)) writeAttribute(out, prefix + QStringLiteral("alertto"), to);
  if (delay != -1 && testFlag(optionOwnDelay)) out += platform::formatText(" %salertdelay=\"%i\" ", prefix, delay);
}

void folderAlertStruct::readXML(const XmlAttributes& element) {
  options = unsigned(leadingDecimal(element.attribute(prefix + QStringLiteral("alertoptions")).value_or(QString())));
  text = element.attribute(prefix + QStringLiteral("alerttext")).value_or(QString());
  to = element.attribute(prefix + QStringLiteral("alertto")).value_or(QString());
  if (const auto value = element.attribute(prefix + QStringLiteral("alertdelay"))) delay = int(leadingDecimal(*value));
}
