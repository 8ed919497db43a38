/*
 * Turns the dialog monitor's XML element into settings and back, and normalises dialog texts.
 * Reading walks the tree depth first and fills one settings object as it meets each known element.
 * A control carries no link to its text, so the order of the elements decides where it belongs.
 * Writing nests controls inside their text, which gives the order the reader needs.
 */
#include "model/settings/MonitorDialogs.h"

#include "model/xml/KeptXml.h"
#include "model/xml/XmlText.h"

#include <libxml/tree.h>

namespace {

QString monitorAttribute(const _xmlNode* node, const char* name) {
  // An absent attribute and an empty one look the same to the reader.
  return LibXmlAttributes(node).attribute(QLatin1String(name)).value_or(QString());
}

bool isMonitorElement(const _xmlNode* node, const char* name) {
  return QString::fromUtf8(reinterpret_cast<const char*>(node->name)).compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

void readMonitorElement(monitorDialogsType& settings, const _xmlNode* node) {
  if (isMonitorElement(node, "monitordialogs")) {
    // A missing or non-numeric `waitclick` gives 0; the default of 500 remains only when no such
    // element is met.
    settings.waitClick = monitorAttribute(node, "waitclick").toInt();
    settings.enable = monitorAttribute(node, "enable") == QLatin1String("1");
  } else if (isMonitorElement(node, "dialog")) {
    settings.dialogs.push_back({monitorAttribute(node, "class"), monitorAttribute(node, "name"), monitorAttribute(node, "defaultbutton")});
  } else if (isMonitorElement(node, "dialogtext")) {
    settings.texts.push_back(
        {monitorAttribute(node, "text"), monitorAttribute(node, "commandline"), monitorAttribute(node, "all") == QLatin1String("1"), {}});
  } else if (isMonitorElement(node, "control")) {
    // A control belongs to the text before it; an empty one adds nothing.
    const QString text = monitorAttribute(node, "text");
    // `back()` is the text met last in document order. A control that comes before the first text
    // has no owner and is dropped.
    if (!text.isEmpty() && !settings.texts.empty()) settings.texts.back().controls << text;
  }
  // Children are visited whatever the element's own name is, so known elements are also found
  // inside unknown ones. Blank text between the tags is skipped by the node type.
  for (const _xmlNode* child = node->children; child; child = child->next) {
    if (child->type == XML_ELEMENT_NODE) readMonitorElement(settings, child);
  }
}

void appendMonitorAttribute(QString& text, const char* name, const QString& value) {
  text += QLatin1Char(' ') + QLatin1String(name) + QStringLiteral("=\"") + xmlAttributeValue(value) + QLatin1Char('"');
}

}  // namespace

QString stripDialogText(const QString& text) {
  QString stripped = text;
  stripped.remove(QLatin1Char('&'));
  stripped.remove(QLatin1Char('\n'));
  stripped.remove(QLatin1Char('\r'));
  return stripped;
}

// "&Save\r\nAs" becomes "saveas": the line break is removed, not turned into a blank.
QString foldDialogText(const QString& text) { return stripDialogText(text.toLower()); }

void monitorDialogsType::readXML(const _xmlNode* element) {
  *this = {};
  // The reader appends to the lists, so without the reset above a second read would add every
  // dialog and text again.
  readMonitorElement(*this, element);
}

void monitorDialogsType::writeXML(QString& text) const {
  // `arg` is given numbers only; user texts are escaped and appended separately, so a "%1" inside
  // them is never taken for a place marker.
  text += QStringLiteral("<monitordialogs waitclick=\"%1\" enable=\"%2\">\n").arg(waitClick).arg(enable ? 1 : 0);
  for (const MonitorDialogBox& dialog : dialogs) {
    text += QStringLiteral("<dialog");
    appendMonitorAttribute(text, "name", dialog.name);
    appendMonitorAttribute(text, "class", dialog.className);
    appendMonitorAttribute(text, "defaultbutton", dialog.defaultButton);
    text += QStringLiteral("/>\n");
  }
  for (const MonitorDialogText& record : texts) {
    text += QStringLiteral("<dialogtext all=\"%1\"").arg(record.all ? 1 : 0);
    appendMonitorAttribute(text, "text", record.text);
    appendMonitorAttribute(text, "commandline", record.commandLine);
    text += QStringLiteral(">\n");
    for (const QString& control : record.controls) {
      text += QStringLiteral("<control");
      appendMonitorAttribute(text, "text", control);
      text += QStringLiteral("/>\n");
    }
    text += QStringLiteral("</dialogtext>\n");
  }
  text += QStringLiteral("</monitordialogs>\n");
}
