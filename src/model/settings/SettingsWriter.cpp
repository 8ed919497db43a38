// The writer of the settings document.
#include "model/settings/SettingsFile.h"

#include "app/cipher/PasswordCipher.h"
#include "model/flow/ActionNodeBase.h"
#include "model/xml/ElementWriting.h"
#include "model/flow/FilenameTemplate.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderRoles.h"
#include "model/settings/FlowExport.h"
#include "model/settings/FolderNodeXml.h"
#include "model/settings/MetaFields.h"
#include "model/flow/TemplateNode.h"
#include "model/flow/VirtualAction.h"
#include "model/xml/XmlText.h"
#include "platform/Format.h"

namespace {

// The dialog monitor's element as this program writes it (its two attributes
// in their order): written again in that form, so an unchanged one stays
// byte for byte; any other form is kept as it was read.
bool isMonitorDialogsOwnForm(const KeptElement& element) {
  // The size test comes first so that both indexes exist. Order counts as well: `enable` before
  // `waitclick` is a foreign form.
  return element.attributes.size() == 2 && element.attributes[0].name == QLatin1String("waitclick") &&
         element.attributes[1].name == QLatin1String("enable");
}

// A position as written: its number when set, else its text.
QString positionText(const FieldEnd& end) {
  // -1 marks a position without a number, so 0 is still written as `0`; the text is escaped
  // because it may hold a quote.
  return end.position != -1 ? QString::number(end.position) : xmlAttributeValue(end.text);
}

const char* oneOrZero(bool flag) { return flag ? "1" : "0"; }

}  // namespace

void SettingsFile::writeTemplateDefinition(QString& text, const filenameTemplateType& definition) {
  const FilenameTemplateSettings& s = definition.settings;
  text += platform::formatText(
      "<template name=\"%s\" id=\"%i\" extension=\"%s\" pcfrom=\"%s\" pcto=\"%s\" pgfrom=\"%s\" pgto=\"%s\" "
      "pgtype=\"%u\" pgpartfrom=\"%s\" pgpartto=\"%s\" pnfrom=\"%s\" pnto=\"%s\" nopccheck=\"%i\" pgcheck=\"%i\" "
      "canoverlap=\"%i\"",
      xmlAttributeValue(s.name), s.id, xmlAttributeValue(s.extension), positionText(s.pcfrom), positionText(s.pcto),
      positionText(s.pgfrom), positionText(s.pgto), s.pgtype, positionText(s.pgpartfrom), positionText(s.pgpartto),
      positionText(s.pnfrom), positionText(s.pnto), int(s.nopccheck), int(s.pgcheck), int(s.canoverlap));
  writeBoolAttribute(text, u"regularexpression", s.regularexpression);
  writeBoolAttribute(text, u"checkpagenumber", s.checkpagenumber);
  if (s.usesubgroup) text += platform::formatText(" usesubgroup=\"1\" subgroupid=\"%i\" ", s.subgroupid);
  if (s.customIcon) text += platform::formatText(" customicon=\"%i\"", s.iconIndex);
  text += platform::formatText(
      " pcforward=\"%s\" pgforward=\"%s\" pnforward=\"%s\" pcnumberforwards=\"%i\" pgnumberforwards=\"%i\" "
      "pnnumberforwards=\"%i\" pcrelativeto=\"%i\" pgrelativeto=\"%i\" pnrelativeto=\"%i\" pnall=\"%i\"/>\n",
      oneOrZero(s.pcforward), oneOrZero(s.pgforward), oneOrZero(s.pnforward), int(s.pcnumberforwards),
      int(s.pgnumberforwards), int(s.pnnumberforwards), int(s.pcrelativeto), int(s.pgrelativeto),
      int(s.pnrelativeto), int(s.pnall));
}

void SettingsFile::writeTemplateNode(QString& text, const templateType& node,
                                     const ElementWriteContext& context) const {
  // `orgid` refers to the `id` that writeTemplateDefinition writes for the same settings; 0 stands
  // for a node without a filename template.
  text += platform::formatText("<template orgid=\"%i\" expanded=\"%i\"",
                               node.filenameTemplate ? node.filenameTemplate->settings.id : 0, node.expanded);
  node.writePosition(text);
  if (!node.failfolder.isEmpty()) writePathAttribute(text, u"failfolder", node.failfolder, context.exportBases);
  // The status of the template's own wait; dropping it would lose the setting.
  if (node.statusid != -1) writeIntAttribute(text, u"statusid", node.statusid);
  writeKeptAttributes(text, node.keptAttributes);
  text += QStringLiteral(">\n");
  const std::vector<ActionNodeBase*> actions = node.actions();
  if (!actions.empty() || !node.unknownActions.empty()) {
    text += QStringLiteral("<actions>\n");
    // Unknown actions go back where they were read, among the known ones.
    auto unknown = node.unknownActions.begin();
    // Moves one shared iterator forward, so it needs unknownActions sorted by knownBefore. With
    // known actions A, B, C and unknown ones at 0 and 2, the calls for index 0, 1, 2 give unknown,
    // A, B, unknown, C.
    const auto writeUnknownUpTo = [&](std::size_t knownBefore) {
      for (; unknown != node.unknownActions.end() && unknown->knownBefore <= knownBefore; ++unknown) {
        unknown->element.write(text);
      }
    };
    for (std::size_t index = 0; index < actions.size(); ++index) {
      writeUnknownUpTo(index);
      if (context.exportBases.isEmpty()) {
        actions[index]->writeElement(text);
        continue;
      }
      // For an export the action is written into a string of its own, so that the path rewriting
      // sees this one element and not the text already collected.
      QString element;
      actions[index]->writeElement(element);
      text += exportedActionPaths(element, context.exportBases);
    }
    writeUnknownUpTo(SIZE_MAX);  // and any left after actions removed since
    text += QStringLiteral("</actions>\n");
  }
  text += QStringLiteral("</template>\n");
}

// Bundles the callbacks that the flow and folder writers need. writeTemplate captures `this`, so
// the context must not outlive the object; the export bases are captured by copy.
ElementWriteContext SettingsFile::writeContext(const QStringList& exportBases) const {
  ElementWriteContext context;
  context.exportBases = exportBases;
  context.encodePassword = encodePassword;
  context.writeTemplate = [this, exportBases](QString& text, const templateType& node) {
    ElementWriteContext inner;
    inner.exportBases = exportBases;
    writeTemplateNode(text, node, inner);
  };
  // The folder's unread attributes (the Fetch Mail group among them) stay as
  // read, but a clear mail password is written only in its stored form.
  context.writeMailFetch = [](QString& text, const FolderNode& folder) {
    KeptAttributes attributes = folder.keptAttributes;
    // Looked up before the loop, because the loop itself can add the stored form. If it is there,
    // a clear `emailpassword` is dropped; if not, the clear one is replaced in place by its
    // encoded value, keeping its position among the attributes.
    const bool stored = keptValue(attributes, u"emailpasswordc2").has_value();
    for (auto it = attributes.begin(); it != attributes.end();) {
      if (it->name.compare(QLatin1String("emailpassword"), Qt::CaseInsensitive) != 0) {
        ++it;
      } else if (stored) {
        it = attributes.erase(it);
      } else {
        *it = {QStringLiteral("emailpasswordc2"), encodePassword(it->value)};
        ++it;
      }
    }
    writeKeptAttributes(text, attributes);
  };
  context.currentFlow = model_.currentFlow;
  return context;
}

// Picks the writer by node.type; the static casts rely on that type matching the object's class.
// An unlisted type appends nothing and still gives true.
bool SettingsFile::writeSettingsXML(const FlowNode& node, QString& text, const QStringList& exportBases) {
  switch (node.type) {
    case nodeTypeRoot:
      writeDocument(text);
      break;
    case nodeTypeFlow:
      static_cast<const FlowGroup&>(node).writeXML(text, writeContext(exportBases));
      break;
    case nodeTypeFolder:
      writeFolderXml(text, static_cast<const FolderNode&>(node), writeContext(exportBases));
      break;
    case nodeTypeTemplate:
      writeTemplateNode(text, static_cast<const templateType&>(node), writeContext(exportBases));
      break;
    case nodeTypeAction:
      static_cast<const ActionNodeBase&>(node).writeElement(text);
      break;
    default:
      break;
  }
  return true;
}

monitorDialogsType SettingsFile::monitorDialogs() {
  std::lock_guard lock(settingsMutex_);
  return monitorDialogs_;
}

void SettingsFile::setMonitorDialogs(const monitorDialogsType& settings) {
  std::lock_guard lock(settingsMutex_);
  monitorDialogs_ = settings;
}

// Takes both list locks together, which avoids a deadlock between them, and holds them to the end
// so that numbering and writing see the same folders. settingsMutex_ is taken inside them, so its
// holder must not wait for a list lock.
void SettingsFile::writeDocument(QString& text) {
  std::scoped_lock lists(model_.foldersLock, model_.filenameTemplatesLock);
  text += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<vandrel type=\"vandrel_setup\"");
  snapshot()->writeXML(text);
  std::unique_lock settingsLock(settingsMutex_);
  text += QStringLiteral(">\n");
  // While the settings equal those read, an empty kept name gives the bare element and a foreign
  // form is repeated as read. Changed settings go out in this program's own form, as does an
  // unchanged element that already had it.
  if (monitorDialogs_ == monitorDialogsRead_ && monitorDialogsAsRead_.name.isEmpty()) {
    text += QStringLiteral("<monitordialogs/>\n");
  } else if (monitorDialogs_ == monitorDialogsRead_ && !isMonitorDialogsOwnForm(monitorDialogsAsRead_)) {
    monitorDialogsAsRead_.write(text);
  } else {
    monitorDialogs_.writeXML(text);
  }
  settingsLock.unlock();
  text += QStringLiteral("<custommetadatas>\n") + QString::fromUtf8(fields_.customXML()) +
          QStringLiteral("</custommetadatas>\n<templatelist>\n");
  for (const auto& definition : model_.filenameTemplates()) writeTemplateDefinition(text, *definition);
  text += QStringLiteral("</templatelist>\n<folders>\n");

  int number = 0;
  // Folders in use get 1, 2, 3 in list order, the others 0: used, unused, used gives 1, 0, 2. This
  // must come before writing, since virtual actions store these ids and virtualAction::readXML
  // takes them as one-based places in the folder list.
  for (const auto& folder : model_.folders()) folder->id = folder->inUse != 0 ? ++number : 0;
  // Runs after the folders have their new numbers and before the first action is written.
  for (templateType* node : model_.templateNodes()) {
    for (ActionNodeBase* action : node->actions()) action->refreshStoredIds();
  }
  const ElementWriteContext context = writeContext({});
  for (const auto& folder : model_.folders()) {
    if (folder->inUse != 0) writeFolderXml(text, *folder, context);
  }
  text += QStringLiteral("</folders>\n");
  const std::vector<FlowGroup*> flows = model_.flows();
  if (!flows.empty()) {
    text += QStringLiteral("<groups>\n");
    for (const FlowGroup* flow : flows) {
      // The window changes a flow's own attributes under the settings lock;
      // its folders are the folder list's, whose lock is held.
      settingsLock.lock();
      flow->writeAttributes(text, context);
      settingsLock.unlock();
      flow->writeFolders(text, context);
    }
    text += QStringLiteral("</groups>\n");
  }
  text += QStringLiteral("<virtualactions>\n");
  for (const auto& folder : model_.folders()) {
    if (folder->inUse == 0) continue;
    const auto& links = folder->virtualActions();
    for (auto it = links.rbegin(); it != links.rend(); ++it) (*it)->writeXML(text);
  }
  text += QStringLiteral("</virtualactions>\n");
  for (const KeptElement& element : keptElements_) element.write(text);
  text += QStringLiteral("</vandrel>\n");
}

// The flow objects are renumbered before the text is built. The repair needs the complete tags and
// works on characters, so it runs between writing and encoding.
QByteArray SettingsFile::documentBytes() {
  renumberFlowObjects(model_);
  QString text;
  text.reserve(500'000);
  writeSettingsXML(model_.root(), text);
  repairAttributeValues(text);
  return text.toUtf8();
}

namespace {

bool isNameCharacter(QChar c) {
  return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
         (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') || c == QLatin1Char(':') ||
         c == QLatin1Char('-') || c == QLatin1Char('.');
}

// True when the quote at `at` opens a value: `="` after an attribute name that
// follows a blank (or another character up to code 32).
bool opensValue(const QString& text, qsizetype at) {
  if (at < 2 || text.at(at - 1) != QLatin1Char('=')) return false;
  qsizetype start = at - 1;
  while (start > 0 && isNameCharacter(text.at(start - 1))) --start;
  // The name must not be empty and must have a character before it. In ` id="` the quote is at 4
  // and start ends at 1, after the blank: true. In `x ="` start stays at 2 and the name is empty:
  // false.
  return start < at - 1 && start > 0 && text.at(start - 1).unicode() <= 32;
}

bool startsEntity(const QString& text, qsizetype at) {
  // Just these spellings count, with exact letter case; another reference such as `&#10;` is taken
  // as plain text and its `&` is escaped.
  static const char* const entities[] = {"&quot;", "&apos;", "&amp;", "&#x9;", "&#xA;", "&#xD;", "&lt;", "&gt;"};
  for (const char* entity : entities) {
    if (QStringView(text).mid(at).startsWith(QLatin1String(entity))) return true;
  }
  return false;
}

}  // namespace

// Escapes characters left raw inside attribute values. It goes from the end because an opening
// quote can be told by the name and `=` before it; replacements also leave the lower positions
// unmoved. In ` n="a"b"` the last quote sets inside, the middle one becomes `&quot;` and the
// first, after `n=`, ends the value.
void repairAttributeValues(QString& text) {
  bool inside = false;
  // Index 3 is the lowest place for an opening quote: a blank, a one-letter name and `=` come
  // before it.
  for (qsizetype i = text.size() - 1; i >= 3; --i) {
    const QChar c = text.at(i);
    if (c == QLatin1Char('"')) {
      if (!inside) {
        inside = true;
      } else if (opensValue(text, i)) {
        inside = false;
      } else {
        text.replace(i, 1, QStringLiteral("&quot;"));
      }
      continue;
    }
    if (!inside) continue;
    switch (c.unicode()) {
      case '\t': text.replace(i, 1, QStringLiteral("&#x9;")); break;
      case '\n': text.replace(i, 1, QStringLiteral("&#xA;")); break;
      case '\r': text.replace(i, 1, QStringLiteral("&#xD;")); break;
      case '\'': text.replace(i, 1, QStringLiteral("&apos;")); break;
      case '<': text.replace(i, 1, QStringLiteral("&lt;")); break;
      case '>': text.replace(i, 1, QStringLiteral("&gt;")); break;
      case '&':
        // What follows was handled already, so `&<` has become `&&lt;` here and ends as
        // `&amp;&lt;`; an entity written before is not escaped twice.
        if (!startsEntity(text, i)) text.replace(i, 1, QStringLiteral("&amp;"));
        break;
      default:
        // XML 1.0 does not allow the remaining control characters, not even as references, so they
        // are dropped.
        if (c.unicode() < 32) text.remove(i, 1);
    }
  }
}
