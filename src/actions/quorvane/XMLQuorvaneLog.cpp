/*
 * Appends tab-separated lines to xml.log in the program folder, telling which items a document
 * held for a file and with what message. writeXmlLog walks the groups it gets, then the projects
 * and items below them, and builds one line per item; a level with nothing below it gets one line
 * saying so. The text is complete before the log is opened and goes out in a single write. The
 * nodes are only read, but they must still be alive at the call.
 */
#include "actions/quorvane/AXMLQuorvane.h"

#include "app/Logs.h"
#include "model/files/File.h"
#include "model/xml/XmlAttributes.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"

#include <QDateTime>
#include <QFile>

#include <libxml/tree.h>

namespace actions {
namespace {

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
  // A message is dropped once anything was logged for this file, so an error after a logged run
  // adds no second set of lines. A call with empty text writes regardless and sets the flag too.
  if (!text.isEmpty() && file.extras().xmlLogged) return;
  file.editExtras().xmlLogged = true;
  const QString time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  QString lines;
  // Null means the groups were not yet read from the document; an empty list means it was read and
  // has none.
  if (!groups) {
    lines = platform::formatText("%s\t\t\t\t%s\t%s\n", time, file.name, text);
  } else if (groups->empty()) {
    lines = platform::formatText("%s\t\t\t\tNo project groups\t%s\t%s\n", time, file.name, text);
  }
  for (const xmlNode* group : groups ? *groups : std::vector<_xmlNode*>()) {
    const QString groupName = elementAttribute(group, "name").value_or(QString());
    const auto projects = below(group, "project");
    if (projects.empty()) lines += platform::formatText("%s\t\t\tNo projects\t%s\t%s\t%s\n", time, groupName, file.name, text);
    for (const xmlNode* project : projects) {
      const QString code = elementAttribute(project, "vandrel_identity_id").value_or(QString());
      const QString projectName = elementAttribute(project, "name").value_or(QString());
      const auto items = below(project, "item");
      if (items.empty()) {
        lines += platform::formatText("%s\tNo items\t%s\t%s\t%s\t%s\t%s\n", time, code, projectName, groupName, file.name,
                                      text);
      }
      for (const xmlNode* item : items) {
        lines += platform::formatText("%s\t%s\t%s\t%s\t%s\t%s\t%s\n", time, elementAttribute(item, "item_alias").value_or(QString()), code,
                                      projectName, groupName, file.name, text);
      }
    }
  }
  const QString path = platform::joinPath(platform::programFolder(), QStringLiteral("xml.log"));
  QFile log(path);
  if (!log.open(QIODevice::WriteOnly | QIODevice::Append)) {
    writelog("Could not open log %s", path);
    return;
  }
  if (log.write(platform::toAnsi(lines)) < 0) debugLog("Could not log (%lu) finished %s", 0ul, lines);
}

}  // namespace actions
