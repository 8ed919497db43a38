#include "model/settings/FlowReach.h"

#include "model/files/ConvertType.h"
#include "model/flow/LocalPathRule.h"
#include "model/xml/XmlAttributes.h"

#include <QDir>

#include <libxml/tree.h>

namespace {

QString reachAttribute(const xmlNode* node, const char* name) { return elementAttribute(node, name).value_or(QString()); }

bool isActionElement(const xmlNode* node) {
  return node->type == XML_ELEMENT_NODE &&
         QString::fromUtf8(reinterpret_cast<const char*>(node->name)).compare(QLatin1String("action"), Qt::CaseInsensitive) == 0;
}

// Attributes whose value may be a path of a file or folder the action reads or writes.
bool namesAPath(const QString& name) {
  const QString lower = name.toLower();
  if (lower == QLatin1String("iconpath") || lower.endsWith(QLatin1String("id"))) return false;
  return lower.contains(QLatin1String("path")) || lower.contains(QLatin1String("file")) ||
         lower.contains(QLatin1String("folder"));
}

QString actionName(const xmlNode* action) {
  const QString name = reachAttribute(action, "displaynam");
  return name.isEmpty() ? reachAttribute(action, "type") : name;
}

void reachOfAction(const xmlNode* action, const QStringList& programFolders, QStringList& lines) {
  const QString name = actionName(action);
  const bool convert = reachAttribute(action, "type").compare(QLatin1String("Convert"), Qt::CaseInsensitive) == 0;
  const auto convertType = scanInteger(reachAttribute(action, "converttype"));
  const bool program = convert && convertType == int(ConvertType::externalProgram);
  if (program) {
    const QString commandLine = reachAttribute(action, "commandline");
    lines << QStringLiteral("program %1%2 (action \"%3\")")
                 .arg(reachAttribute(action, "filepath"), commandLine.isEmpty() ? QString() : QLatin1Char(' ') + commandLine,
                      name);
  }
  const QString script = reachAttribute(action, "script");
  if (convert && convertType == int(ConvertType::executeScript) && !script.trimmed().isEmpty()) {
    lines << QStringLiteral("script of %1 characters (action \"%2\")").arg(script.size()).arg(name);
  }
  for (const xmlAttr* attribute = action->properties; attribute; attribute = attribute->next) {
    const QString attributeName = QString::fromUtf8(reinterpret_cast<const char*>(attribute->name));
    if (!namesAPath(attributeName) || (program && attributeName == QLatin1String("filepath"))) continue;
    const QString value = reachAttribute(action, reinterpret_cast<const char*>(attribute->name));
    if (!value.startsWith(QLatin1Char('/')) || insideProgramFolders(value, programFolders)) continue;
    const QString kind = attributeName.contains(QLatin1String("stylesheet"), Qt::CaseInsensitive) ? QStringLiteral("style sheet")
                         : attributeName.contains(QLatin1String("folder"), Qt::CaseInsensitive) ? QStringLiteral("folder")
                                                                                                  : QStringLiteral("file");
    lines << QStringLiteral("%1 %2 (action \"%3\", %4)").arg(kind, value, name, attributeName);
  }
}

void collectReach(const xmlNode* node, const QStringList& programFolders, QStringList& lines) {
  for (const xmlNode* child = node->children; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    if (isActionElement(child)) reachOfAction(child, programFolders, lines);
    collectReach(child, programFolders, lines);
  }
}

}  // namespace

QStringList actionReach(_xmlNode* root, const QStringList& programFolders) {
  QStringList lines;
  collectReach(root, programFolders, lines);
  return lines;
}

bool insideProgramFolders(const QString& path, const QStringList& programFolders) {
  const QString clean = QDir::cleanPath(path);
  for (const QString& folder : programFolders) {
    if (!folder.isEmpty() && QDir::cleanPath(folder) == clean) return true;
  }
  return pathInsideProblem(path, programFolders).isEmpty();
}
