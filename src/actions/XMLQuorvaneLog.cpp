/*
 * Appends tab-separated lines about one file to xml.log in the program folder, drawn from the
 * project groups of an XML document. writeXmlLog walks the groups, their projects and their items,
 * gathers the text in one string and writes it once at the end. A level with nothing below it
 * still gets a line that says so.
 */
#include "actions/ActionKinds.h"

#include "app/Logs.h"
#include "model/File.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"

#include <QDateTime>
#include <QFile>

#include <libxml/tree.h>

namespace actions {
namespace {

// libxml hands out a copy, which has to be released with xmlFree once it is converted. A missing
// attribute reads as an empty string.
QString attribute(const xmlNode* element, const char* name) {
  xmlChar* value = xmlGetNoNsProp(element, reinterpret_cast<const xmlChar*>(name));
  QString text = value ? QString::fromUtf8(reinterpret_cast<const char*>(value)) : QString();
  xmlFree(value);
  return text;
}

// Descends into matches as well, so an item nested in another item is found too, in document
// order. Names are compared without their namespace prefix.
void collect(const xmlNode* parent, const char* localName, std::vector<const xmlNode*>& out) {
  for (const xmlNode* child = parent->children; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    if (qstrcmp(reinterpret_cast<const char*>(child->name), localName) == 0) out.push_back(child);
    collect(child, localName, out);
  }
}

std::vector<const xmlNode*> below(const xmlNode* parent, const char* localName) {
  std::vector<const xmlNode*> found;
  collect(parent, localName, found);
  return found;
}

}  // namespace

void AXMLQuorvane::writeXmlLog(const std::vector<_xmlNode*>* groups, File& file, const QString& text) const {
  // A call with a text is dropped once the file was logged; a call with an empty text goes through
  // each time.
  if (!text.isEmpty() && file.xmlLogged) return;
  file.xmlLogged = true;
  const QString time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  QString lines;
  if (!groups) {
    lines = platform::formatText("%s\t\t\t\t%s\t%s\n", time, file.name, text);
  } else if (groups->empty()) {
    lines = platform::formatText("%s\t\t\t\tNo project groups\t%s\t%s\n", time, file.name, text);
  }
  // Null groups loop over an empty list, their line being made above. A group with one project of
  // three items and one of none gives 3 + 1 lines.
  for (const xmlNode* group : groups ? *groups : std::vector<_xmlNode*>()) {
    const QString groupName = attribute(group, "name");
    const auto projects = below(group, "project");
    if (projects.empty()) lines += platform::formatText("%s\t\t\tNo projects\t%s\t%s\t%s\n", time, groupName, file.name, text);
    for (const xmlNode* project : projects) {
      const QString code = attribute(project, "vandrel_identity_id");
      const QString projectName = attribute(project, "name");
      const auto items = below(project, "item");
      if (items.empty()) {
        lines += platform::formatText("%s\tNo items\t%s\t%s\t%s\t%s\t%s\n", time, code, projectName, groupName, file.name,
                                      text);
      }
      for (const xmlNode* item : items) {
        lines += platform::formatText("%s\t%s\t%s\t%s\t%s\t%s\t%s\n", time, attribute(item, "item_alias"), code,
                                      projectName, groupName, file.name, text);
      }
    }
  }
  const QString path = platform::joinPath(platform::programFolder(), QStringLiteral("xml.log"));
  QFile log(path);
  // A log that cannot be opened is reported, and the call returns without throwing.
  if (!log.open(QIODevice::WriteOnly | QIODevice::Append)) {
    writelog("Could not open log %s", path);
    return;
  }
  if (log.write(platform::toAnsi(lines)) < 0) debugLog("Could not log (%lu) finished %s", 0ul, lines);
}

}  // namespace actions
