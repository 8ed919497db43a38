/*
 * Turns one flow action into readable lines about what it touches outside the program's own
 * folders. appendActionReach() writes the action out as XML, parses that text again and reports
 * its program or script; ActionScan then walks the attributes of the element and its descendants.
 * Each attribute is tested as a destination first and as a path second, and paths are resolved and
 * judged by ReachPlaces. Lines are only ever appended, so several actions can share one list.
 */
#include "model/settings/FlowReach.h"

#include "model/files/ConvertType.h"
#include "model/flow/ActionNodeBase.h"
#include "model/flow/LocalPathRule.h"
#include "model/settings/SettingsFile.h"
#include "model/xml/XmlAttributes.h"

#include <QDir>

#include <libxml/tree.h>

namespace {

QString reachAttribute(const xmlNode* node, const char* name) { return elementAttribute(node, name).value_or(QString()); }

// libxml2 names are UTF-8 in unsigned chars; the void pointer lets them be cast to const char*.
QString nameOf(const void* name) { return QString::fromUtf8(static_cast<const char*>(name)); }

bool holds(const QString& text, const char* part) { return text.contains(QLatin1String(part), Qt::CaseInsensitive); }

// True when `folder` is `path` or holds it.
bool within(const QString& path, const QString& folder) {
  // Only the folder is cleaned here, so `path` must arrive clean. The added "/" keeps "/srv/in2"
  // from counting as inside "/srv/in"; the root already ends in one.
  const QString cleanFolder = QDir::cleanPath(folder);
  return path == cleanFolder || path.startsWith(cleanFolder == QLatin1String("/") ? cleanFolder : cleanFolder + QLatin1Char('/'));
}

// Attributes whose value the action opens as a file or folder. Plain names
// count for those that are always paths; for the rest (flags, counts and
// names of files in a destination) only a value that holds a separator.
bool namesAPath(const QString& name, const QString& value) {
  const QString lower = name.toLower();
  // These exclusions have to come first: "iconpath" and "xpath" contain "path", and an id
  // attribute may contain "folder", so the tests below could take them for paths.
  if (value.isEmpty() || lower == QLatin1String("iconpath") || lower == QLatin1String("xpath") ||
      lower.endsWith(QLatin1String("id"))) {
    return false;
  }
  if (lower == QLatin1String("filepath") || lower == QLatin1String("stylesheetfile") ||
      lower == QLatin1String("xmldocument")) {
    return true;
  }
  // A "folder" attribute with the value "out" is passed over, while "sub/out" is judged.
  return (holds(lower, "path") || holds(lower, "file") || holds(lower, "folder") || holds(lower, "document")) &&
         value.contains(QLatin1Char('/'));
}

// Attributes that send data off the machine: mail and text-message
// recipients, a mail server, and any address with a scheme.
bool namesADestination(const QString& name, const QString& value) {
  if (value.trimmed().isEmpty()) return false;
  const QString lower = name.toLower();
  // The "://" test applies to every attribute, whatever its name.
  return lower == QLatin1String("emailto") || lower == QLatin1String("emailserver") || lower == QLatin1String("smsto") ||
         value.contains(QLatin1String("://"));
}

QString pathKind(const QString& attributeName) {
  // The order decides between overlapping names: "stylesheetfile" is a style sheet, not a file.
  if (holds(attributeName, "stylesheet")) return QStringLiteral("style sheet");
  if (holds(attributeName, "document")) return QStringLiteral("document");
  if (holds(attributeName, "folder")) return QStringLiteral("folder");
  return QStringLiteral("file");
}

// Holds references to the places and the line list, so it must not outlive either.
struct ActionScan {
  const ReachPlaces& places;
  QString actionName;
  bool program = false;
  QStringList& lines;

  // The attributes of `node` and of every element below it (rename rules,
  // metadata rules and the like).
  void scan(const xmlNode* node, const QString& where) {
    for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
      const QString name = nameOf(attribute->name);
      const QString value = reachAttribute(node, reinterpret_cast<const char*>(attribute->name));
      const QString label = where.isEmpty() ? name : where + QLatin1Char(' ') + name;
      if (namesADestination(name, value)) {
        lines << QStringLiteral("destination %1 (action \"%2\", %3)").arg(value.trimmed(), actionName, label);
        continue;
      }
      // The program's own filepath is already reported together with its command line. Only the
      // top element is exempt; a filepath in a nested element is still judged.
      if (!namesAPath(name, value) || (program && where.isEmpty() && name == QLatin1String("filepath"))) continue;
      const QString path = places.resolved(value);
      if (places.inside(path)) continue;
      lines << QStringLiteral("%1 %2 (action \"%3\", %4)").arg(pathKind(name), path, actionName, label);
    }
    for (const xmlNode* child = node->children; child; child = child->next) {
      if (child->type == XML_ELEMENT_NODE) scan(child, nameOf(child->name));
    }
  }
};

}  // namespace

ReachPlaces::ReachPlaces(const QString& programFolder, const QStringList& ownFolders)
    : programFolder_(programFolder.isEmpty() ? QString() : QDir::cleanPath(programFolder)) {
  // Empty entries are dropped, so an unset import folder adds no own folder.
  for (const QString& folder : ownFolders) {
    if (!folder.isEmpty()) ownFolders_ << folder;
  }
}

// With the program folder "/opt/app", "../../../etc/x" cleans to "/../etc/x" and ends as "/etc/x".
// Without a program folder a relative value stays relative.
QString ReachPlaces::resolved(const QString& value) const {
  QString path = QDir::cleanPath(value.startsWith(QLatin1Char('/')) || programFolder_.isEmpty()
                                     ? value
                                     : programFolder_ + QLatin1Char('/') + value);
  // ".." above the root stays at the root, as the kernel takes it (cleanPath keeps it).
  while (path.startsWith(QLatin1String("/../"))) path.remove(0, 3);
  if (path == QLatin1String("/..")) path = QStringLiteral("/");
  return path;
}

// Own folders are tried one at a time because the last check depends on which one matched. With
// the program folder "/opt/app", the path "/opt/app/a.ini" is not inside through the own folder
// "/opt", but "/opt/app/in/a" is inside through "/opt/app/in".
bool ReachPlaces::inside(const QString& path) const {
  const bool inProgramFolder = !programFolder_.isEmpty() && within(QDir::cleanPath(path), programFolder_);
  for (const QString& folder : ownFolders_) {
    if (!insideProgramFolders(path, {folder})) continue;
    // Within the program folder only an own folder below it counts (a hot folder there), not one that holds it.
    const QString clean = QDir::cleanPath(folder);
    if (!inProgramFolder || (clean != programFolder_ && within(clean, programFolder_))) return true;
  }
  return false;
}

void appendActionReach(const ActionNodeBase& action, const ReachPlaces& places, QStringList& lines) {
  QString text;
  action.writeElement(text);
  QString error;
  const auto document = loadXMLFromBuffer(text.toUtf8(), &error);
  const xmlNode* element = document ? xmlDocGetRootElement(document.get()) : nullptr;
  // An action that cannot be parsed still yields a line, so it does not pass as one that reaches
  // nothing.
  if (!element) {
    lines << QStringLiteral("action \"%1\" whose settings cannot be judged (%2)").arg(action.name, error);
    return;
  }
  const QString displayName = reachAttribute(element, "displaynam");
  ActionScan scan{places, displayName.isEmpty() ? reachAttribute(element, "type") : displayName, false, lines};
  const bool convert = action.kind() == actionConvert;
  scan.program = convert && action.convertType == int(ConvertType::externalProgram);
  if (scan.program) {
    const QString commandLine = reachAttribute(element, "commandline");
    // A program is reported wherever it lies; inside() is not asked.
    lines << QStringLiteral("program %1%2 (action \"%3\")")
                 .arg(places.resolved(reachAttribute(element, "filepath")),
                      commandLine.isEmpty() ? QString() : QLatin1Char(' ') + commandLine, scan.actionName);
  }
  const QString script = reachAttribute(element, "script");
  if (convert && action.convertType == int(ConvertType::executeScript) && !script.trimmed().isEmpty()) {
    lines << QStringLiteral("script of %1 characters (action \"%2\")").arg(script.size()).arg(scan.actionName);
  }
  // The empty `where` marks the action's own element; deeper calls pass the child element's name.
  scan.scan(element, QString());
}

bool insideProgramFolders(const QString& path, const QStringList& programFolders) {
  const QString clean = QDir::cleanPath(path);
  for (const QString& folder : programFolders) {
    if (!folder.isEmpty() && QDir::cleanPath(folder) == clean) return true;
  }
  return pathInsideProblem(path, programFolders).isEmpty();
}
