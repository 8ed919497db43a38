/*
 * Turns one flow of the model into an XML document of its own and writes it to disk. The document
 * numbers folders and filename templates by itself, so flowFileBytes puts temporary numbers into
 * the live model, writes the text from them and then numbers the model anew, all while it holds
 * the list locks. Before the lists are written, the flow's templates and actions are searched for
 * the status codes, project groups and filename templates they use, and only those go in. The
 * helpers for base folders, file names and action paths work on text alone and need no lock.
 */
#include "model/settings/FlowExport.h"

#include "app/CWException.h"
#include "app/PathFailures.h"
#include "app/crash/CrashReport.h"
#include "app/crash/CrashReportScrubber.h"
#include "model/flow/ActionNodeBase.h"
#include "model/flow/ActionReferences.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderRoles.h"
#include "model/flow/ModelLookups.h"
#include "model/settings/SettingsFile.h"
#include "model/xml/XmlText.h"
#include "platform/AtomicFile.h"
#include "platform/Format.h"

#include <QFileInfo>

#include <libxml/tree.h>

#include <set>

namespace {

// The template nodes the flow's `group` element writes: those of the folders
// whose parent is the flow.
std::vector<templateType*> flowTemplates(const FlowGroup& flow) {
  // A folder can stand among the flow's children and still have another parent; the parent
  // decides, so its templates are left out.
  std::vector<templateType*> nodes;
  for (FlowNode* child : flow.children()) {
    if (child->type != nodeTypeFolder || child->parent != &flow) continue;
    for (FlowNode* node : child->children()) {
      if (node->type == nodeTypeTemplate) nodes.push_back(static_cast<templateType*>(node));
    }
  }
  return nodes;
}

// Ids gathered from the templates and actions before the lists are written; as sets, they hold an
// id once however many actions use it.
struct QuorvaneMarks {
  std::set<int> statusCodes;
  std::set<int> projectGroups;
};

// The status codes and project groups an action's element refers to.
void markReferences(const ActionNodeBase& action, QuorvaneMarks& marks) {
  // The action is written out as its XML element and parsed back, so that one walk over the
  // references serves whatever kind of action it is. The parsed copy is thrown away afterwards.
  QString text;
  action.writeElement(text);
  QString error;
  auto document = loadXMLFromBuffer(text.toUtf8(), &error);
  xmlNode* element = document ? xmlDocGetRootElement(document.get()) : nullptr;
  if (!element) {
    // The export goes on without this action's marks; a code or group that only it refers to is
    // then absent from the lists.
    debugLog("flow export: the element of action %s could not be read back: %s", action.name, error);
    return;
  }
  forEachReference(element, [&](const ActionReferenceSite& site, const QString& value) -> std::optional<QString> {
    const auto id = scanInteger(value);
    if (!id) return std::nullopt;
    if (site.kind == ActionReference::statusCode) marks.statusCodes.insert(int(*id));
    if (site.kind == ActionReference::projectGroup) marks.projectGroups.insert(int(*id));
    return std::nullopt;
  });
}

// The numbering a save gives the model, so nothing keeps the export's numbers.
void renewNumbering(FlowModel& model) {
  renumberFlowObjects(model);
  int number = 0;
  // Folders come before the actions, which copy the folder numbers in refreshStoredIds; the other
  // way round they would keep the export's.
  for (const auto& folder : model.folders()) folder->id = folder->inUse != 0 ? ++number : 0;
  for (templateType* node : model.templateNodes()) {
    for (ActionNodeBase* action : node->actions()) action->refreshStoredIds();
  }
}

}  // namespace

// Blank parts are dropped and each folder ends in one added slash if it had none: " /a ;;/b/"
// gives "/a/" and "/b/".
QStringList flowBaseFolders(const QString& text) {
  QStringList folders;
  for (QString part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    part = part.trimmed();
    if (part.isEmpty()) continue;
    if (!part.endsWith(QLatin1Char('/'))) part += QLatin1Char('/');
    folders.append(part);
  }
  return folders;
}

QString flowFileName(const QString& flowName) {
  QString name = flowName;
  // Each of these characters becomes an underscore: "In/Out: A" gives "In_Out_ A.xml".
  for (const char c : {'\\', '/', ':', '*', '?', '<', '>', '|', '"'}) name.replace(QLatin1Char(c), QLatin1Char('_'));
  return name + QStringLiteral(".xml");
}

QByteArray flowFileBytes(SettingsFile& settings, FlowGroup& flow, const QStringList& baseFolders) {
  FlowModel& model = settings.model();
  // Held until the function returns, so that code taking these locks doesn't meet the temporary
  // numbers.
  std::scoped_lock lists(model.foldersLock, model.filenameTemplatesLock);
  flow.basepath = baseFolders.join(QLatin1Char(';'));

  QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  text += platform::formatText("<vandrel_flow basepath=\"%i\" gridsize=\"%i\">\n", baseFolders.isEmpty() ? 0 : 1,
                               FlowNode::gridSize);
  updateFolderRoles(model, flow, nullptr, false);

  // The numbers of the file: used folders and filename templates 1, 2, ...
  // in list order; the actions store the folders' numbers.
  int number = 0;
  // Used, unused, used gives 1, 0, 2.
  for (const auto& folder : model.folders()) folder->id = folder->inUse != 0 ? ++number : 0;
  const std::vector<templateType*> nodes = flowTemplates(flow);
  std::set<const filenameTemplateType*> usedDefinitions;
  QuorvaneMarks marks;
  for (templateType* node : nodes) {
    if (node->filenameTemplate) usedDefinitions.insert(node->filenameTemplate);
    if (node->statusid != -1) marks.statusCodes.insert(node->statusid);
    for (ActionNodeBase* action : node->actions()) {
      // Must follow the folder numbering above and precede markReferences, which writes the
      // action's element.
      action->refreshStoredIds();
      markReferences(*action, marks);
    }
  }
  number = 0;
  for (const auto& definition : model.filenameTemplates()) {
    // The -1 keeps a definition no template of the flow uses out of the list written below.
    definition->settings.id = usedDefinitions.count(definition.get()) ? ++number : -1;
  }

  {
    std::lock_guard quorvane(model.quorvaneListsLock);
    text += QStringLiteral("<statuscodes>");
    for (std::size_t i = 0; i < model.statusCodes.size(); ++i) {
      const statusCodeType& code = *model.statusCodes[i];
      // Only the record a look-up finds (the last one of its id).
      if (marks.statusCodes.count(code.id) && findStatusCodeIndex(model, code.id) == int(i)) {
        writeStatusCodeXML(code, text);
      }
    }
    text += QStringLiteral("\n</statuscodes>\n<projectgroups>");
    for (std::size_t i = 0; i < model.projectGroups.size(); ++i) {
      const serverFolderType& group = *model.projectGroups[i];
      // The index comparison writes a group once even if its id is listed twice.
      if (marks.projectGroups.count(group.id) && findServerFolderIndex(model, group.id) == int(i)) {
        writeProjectGroupXML(group, text);
      }
    }
    text += QStringLiteral("\n</projectgroups>\n");
  }

  text += QStringLiteral("<templatelist>\n");
  for (const auto& definition : model.filenameTemplates()) {
    if (definition->settings.id > 0) SettingsFile::writeTemplateDefinition(text, *definition);
  }
  text += QStringLiteral("</templatelist>\n<folders>\n");
  for (const auto& folder : model.folders()) {
    // Used folders of the whole model are written, not just the flow's, in the order that numbered
    // them.
    if (folder->inUse != 0) settings.writeSettingsXML(*folder, text, baseFolders);
  }
  text += QStringLiteral("</folders>\n");
  settings.writeSettingsXML(flow, text, baseFolders);
  text += QStringLiteral("</vandrel_flow>\n");

  // Only after the last element is written: the text above takes its numbers from the model.
  renewNumbering(model);
  repairAttributeValues(text);
  // Stored passwords and the logins inside URLs stay in this installation.
  return removeUrlUserInfo(removePasswordAttributes(text.toUtf8()));
}

void exportFlow(SettingsFile& settings, FlowGroup& flow, const QStringList& baseFolders, const QString& path,
                bool overwrite) {
  if (path.isEmpty()) throwW("Please enter a filename");
  if (!overwrite && QFileInfo::exists(path)) throwAt(path, "The file %s exists already", path);
  // The whole document is built before the file is touched, so an exception while building leaves
  // an existing file as it was.
  const QByteArray bytes = flowFileBytes(settings, flow, baseFolders);
  if (!platform::writeFileAtomically(path, bytes)) throwAt(path, "Could not open file %s", path);
  debugLog("flow %s exported to %s", flow.name, path);
}

QString exportedActionPaths(const QString& element, const QStringList& baseFolders) {
  // The values are escaped as written: so are the base folders compared with them.
  QStringList escapedBases;
  for (const QString& base : baseFolders) escapedBases << xmlAttributeValue(base);
  QString out = element;
  for (const char* name : flowActionPathAttributes) {
    // Only the start tag: the action's children have attributes of their own.
    const qsizetype tagEnd = out.indexOf(QLatin1Char('>'));
    // The leading blank keeps a name from matching the tail of a longer one, as "path" would in
    // "destpath".
    const QString opening = QStringLiteral(" %1=\"").arg(QLatin1String(name));
    const qsizetype at = out.indexOf(opening);
    if (at < 0 || (tagEnd >= 0 && at > tagEnd)) continue;
    const qsizetype start = at + opening.size();
    const qsizetype end = out.indexOf(QLatin1Char('"'), start);
    if (end < 0) continue;
    out.replace(start, end - start, exportedPath(out.mid(start, end - start), escapedBases));
  }
  return out;
}
