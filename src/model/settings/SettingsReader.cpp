// The reader of the settings document and of the other XML documents the
// program reads with it (flow files, files.xml).
#include "model/settings/SettingsFile.h"

#include "app/Logs.h"
#include "app/cipher/Md5Crc.h"
#include "app/MessageBox.h"
#include "app/cipher/PasswordCipher.h"
#include "app/StartMessage.h"
#include "app/UserLogMute.h"
#include "model/flow/ActionNodeBase.h"
#include "model/flow/FilenameTemplate.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FlowTree.h"
#include "model/settings/MetaFields.h"
#include "model/settings/FolderNodeXml.h"
#include "model/settings/SubFolderXml.h"
#include "model/xml/SchemaCollection.h"
#include "model/flow/TemplateNode.h"
#include "model/flow/VirtualAction.h"
#include "platform/Clock.h"
#include "platform/Owned.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"

#include <QFile>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <array>

// Parses an XML text into a libxml2 tree, repairing common damage, and walks the tree recursively
// to fill the flow model and the draft root settings. loadXMLFile passes its bytes to loadXMLData,
// which parses them, dispatches from the root element through readSettingsXML and finishes with
// linkAfterRead. Numbers that folders use for other folders and flows can name something further
// down, so they wait here, with the actions read, for that last pass. An orgid is resolved at
// once, so definitions must come before the elements naming them. These links live for one
// document, while the position offset and the virtual action flag stay in the SettingsFile.
struct SettingsFile::ReadLinks {
  std::vector<std::pair<FolderNode*, FolderReadIds>> folders;
  std::vector<ActionNodeBase*> actions;
  // Elements read, modulo 256: the read's time is looked at every 256th.
  std::uint8_t elementsRead = 0;
};

namespace {

using DocPtr = std::unique_ptr<_xmlDoc, void (*)(_xmlDoc*)>;

// A unique_ptr whose deleter is a function pointer has no default constructor, so even an empty
// result has to name one.
DocPtr noDocument() { return DocPtr(nullptr, xmlFreeDoc); }

QString elementNameOf(const xmlNode* node) { return QString::fromUtf8(reinterpret_cast<const char*>(node->name)); }
// The name as written ("xs:schema"): the parser keeps the prefix apart.
QString qualifiedNameOf(const xmlNode* node) {
  // An element in a default namespace has a namespace without a prefix and keeps its plain name.
  if (!node->ns || !node->ns->prefix) return elementNameOf(node);
  return QString::fromUtf8(reinterpret_cast<const char*>(node->ns->prefix)) + u':' + elementNameOf(node);
}

// One parse without network access and without entity substitution. A
// document type declaration is refused: settings files have none, and its
// entities would be expanded when attribute values are read.
DocPtr parseOnce(const QByteArray& bytes, const char* encoding, QString* error) {
  const Owned<xmlParserCtxt, xmlFreeParserCtxt> context(xmlNewParserCtxt());
  if (!context) return noDocument();
  // With a null encoding libxml2 goes by the byte-order mark or the XML declaration. The NOERROR
  // and NOWARNING options only silence its printing; the last error stays in the context and is
  // fetched from there below.
  DocPtr document(xmlCtxtReadMemory(context.get(), bytes.constData(), int(bytes.size()), nullptr, encoding,
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
                  xmlFreeDoc);
  // An internal subset exists as soon as the text has a DOCTYPE, so such a document is refused
  // even though it parsed. The repairs in loadXMLFromBuffer leave the declaration in place, so
  // they do not get round this.
  if (document && document->intSubset) {
    if (error) *error = QStringLiteral("Error reading XML: code 0x0 line 0 pos 0 Reason : document type declarations are not accepted complete line ");
    return noDocument();
  }
  if (!document && error) {
    const xmlError* last = xmlCtxtGetLastError(context.get());
    const int line = last ? last->line : 0;
    const QList<QByteArray> lines = bytes.split('\n');
    const QString source = line >= 1 && line <= lines.size() ? QString::fromUtf8(lines[line - 1]).trimmed() : QString();
    *error = platform::formatText("Error reading XML: code 0x%x line %li pos %li Reason : %s complete line %s",
                                  last ? last->code : 0, long(line), long(last ? last->int2 : 0),
                                  last && last->message ? QString::fromUtf8(last->message).trimmed() : QString(),
                                  source);
  }
  return document;
}

// Keeps what lies from the first "<" to the last ">": for "ab<a/>cd" these are at 2 and 5, so 4
// bytes from 2 on remain, "<a/>". Without such a pair the bytes come back unchanged and the parser
// reports on them.
QByteArray cutToTags(const QByteArray& bytes) {
  const qsizetype first = bytes.indexOf('<');
  const qsizetype last = bytes.lastIndexOf('>');
  if (first < 0 || last < first) return bytes;
  return bytes.mid(first, last - first + 1);
}

// Expects the byte-order mark to be gone already, or it would become the first character. An odd
// last byte is dropped by the division: 7 bytes give 3 characters.
QString utf16Text(const QByteArray& bytes) {
  return QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
}

// The mark is put back because the parser is given no encoding for these bytes and recognises
// UTF-16 by it.
QByteArray utf16Bytes(const QString& text) {
  return QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// The size must grow with each row added. A number larger than the rows would leave entries with a
// null name and code 0, which is elementVandrel.
constexpr std::array<std::pair<const char*, SettingsElement>, 28> elementCodes{{
    {"vandrel", elementVandrel},
    {"GROUP", elementGroup},
    {"FOLDER", elementFolder},
    {"TEMPLATE", elementTemplate},
    {"ACTION", elementAction},
    {"Quorvane", elementQuorvane},
    {"STATUSCODE", elementStatusCode},
    {"SUBFOLDER", elementSubFolder},
    {"PROJECT", elementProject},
    {"PROJECTGROUP", elementProjectGroup},
    {"PAGE", elementPage},
    {"packages", elementPackages},
    {"PACKAGE", elementPackage},
    {"FILE", elementFile},
    {"DRIVE", elementDrive},
    {"PACKAGERECEIPT", elementPackageReceipt},
    {"xs:schema", elementSchema},
    {"RENAMERULE", elementRenameRule},
    {"virtualaction", elementVirtualAction},
    {"vandrel_flow", elementFlowFile},
    {"replacement", elementReplacement},
    {"monitordialogs", elementMonitorDialogs},
    {"prefix", elementPrefix},
    {"statusprefixes", elementStatusPrefixes},
    {"prefixes", elementPrefixes},
    {"custommeta", elementCustomMeta},
    {"item", elementItem},
    {"item_property", elementItemProperty},
}};

// Wrapper elements: their children are read under the current parent.
bool isWrapper(const QString& name) {
  // A wrapper missing from this list would, directly under the root, be kept as an unknown
  // element, and the folders or templates inside it would not be read.
  static const char* const wrappers[] = {"templatelist", "folders", "groups", "actions", "renamerules",
                                         "files", "templates", "custommetadatas", "virtualactions"};
  for (const char* wrapper : wrappers) {
    if (name.compare(QLatin1String(wrapper), Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

// Codes the table knows but readSettingsXML has no case for. It stores such an element whole at
// whatever depth it stands and does not descend into it.
bool isQuorvaneCode(SettingsElement code) {
  for (SettingsElement quorvane : {elementQuorvane, elementStatusCode, elementProject, elementProjectGroup, elementPage,
                                   elementPackages, elementPackage, elementPackageReceipt, elementReplacement,
                                   elementItem, elementItemProperty}) {
    if (code == quorvane) return true;
  }
  return false;
}

QString failFolderWithSeparator(QString path) {
  // Either kind of slash counts as a separator. An empty path stays empty, since adding one would
  // turn "no folder" into the root directory.
  if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('\\'))) path += QLatin1Char('/');
  return path;
}

}  // namespace

// "xs:schema" matches only when the caller passes the name with its prefix; from the bare name
// "schema" the result is elementUnknown.
SettingsElement nodeTypeOf(QStringView name) {
  for (const auto& [element, code] : elementCodes) {
    if (name.compare(QLatin1String(element), Qt::CaseInsensitive) == 0) return code;
  }
  return elementUnknown;
}

// The attempts go from the least to the most intrusive change, each made only when the one before
// failed, so a well-formed text is parsed once and untouched. After a success by repair `error`
// may still hold the message of a failed attempt: callers must test the document, not the text.
std::unique_ptr<_xmlDoc, void (*)(_xmlDoc*)> loadXMLFromBuffer(const QByteArray& bytes, QString* error) {
  // The first error names the line of the text as written; the repaired
  // copies below number their lines differently.
  QString firstError;
  const auto failed = [&] {
    if (error) *error = firstError;
    return noDocument();
  };
  if (DocPtr document = parseOnce(bytes, nullptr, &firstError)) return document;
  // UTF-16 text is repaired as characters; a search for single bytes could match half of a
  // two-byte character.
  if (bytes.startsWith("\xFF\xFE")) {
    QString text = utf16Text(bytes.mid(2));
    const qsizetype first = text.indexOf(QLatin1Char('<'));
    if (first > 0) text = text.mid(first);
    if (DocPtr document = parseOnce(utf16Bytes(text), nullptr, error)) {
      debugLog("XML text read after skipping %i characters before its first element", int(first));
      return document;
    }
    // Below 32, XML 1.0 allows only TAB, LF and CR. The others become blanks rather than vanish,
    // so the text around them does not run together.
    for (QChar& c : text) {
      if (c.unicode() < 32 && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r')) c = QLatin1Char(' ');
    }
    const qsizetype last = text.lastIndexOf(QLatin1Char('>'));
    if (last >= 0) text.truncate(last + 1);
    if (DocPtr document = parseOnce(utf16Bytes(text), nullptr, error)) {
      debugLog("XML text read after blanking control characters and dropping the text after its last element");
      return document;
    }
    return failed();
  }
  // For 8-bit text this also removes a UTF-8 byte-order mark, as it stands before the first "<".
  const QByteArray cut = cutToTags(bytes);
  if (DocPtr document = parseOnce(cut, nullptr, error)) {
    debugLog("XML text read after dropping %i bytes around its elements", int(bytes.size() - cut.size()));
    return document;
  }
  // Tried last, because UTF-8 text taken as ANSI seldom fails but reads wrongly: in Windows-1252
  // the two bytes of "é" become two letters. The explicit "UTF-8" overrides an encoding the text
  // declares, which no longer fits after the conversion.
  if (DocPtr document = parseOnce(platform::fromAnsi(cut).toUtf8(), "UTF-8", error)) {
    debugLog("XML text read as ANSI text");
    return document;
  }
  return failed();
}

int SettingsFile::loadXMLFile(const QString& path, QString* digest) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    MBOX("Could not open %s", path);
    return settingsReadFailed;
  }
  const QByteArray bytes = file.readAll();
  // Taken before parsing, so the caller has the digest even of a file that does not parse. When
  // the file cannot be opened, `digest` is left as it was.
  if (digest) *digest = md5OfBytes(bytes);
  return loadXMLData(bytes, nullptr);
}

// A null `parent` stands for the model's root. The result is the code of the root element, or one
// of the reader's own codes from 29 on when the document is refused.
int SettingsFile::loadXMLData(const QByteArray& bytes, FlowNode* parent) {
  debugLog("loaddata, init XML() %lu%s", static_cast<unsigned long>(bytes.size()), "");
  QString error;
  DocPtr document = loadXMLFromBuffer(bytes, &error);
  if (!document) {
    debugLog("%s", error);
    lastReadError_ = error;
    return settingsReadFailed;
  }
  const xmlNode* root = xmlDocGetRootElement(document.get());
  if (root == nullptr) return settingsReadFailed;
  const int rootCode = nodeTypeOf(elementNameOf(root));
  // While a flow is being imported any other kind of document is turned away here, before anything
  // in the model has changed.
  if (model_.importFlow && rootCode != settingsReadFlowFile) return settingsReadNotAFlowFile;
  ReadLinks links;
  readStartTick_ = platform::tickCount();
  const int result = readSettingsXML(parent ? parent : &model_.root(), root, links);
  // Done whatever the result, so that a mute set during the walk does not outlast this document.
  setUserLogMuted(false);
  // settingsReadNoImportFolder comes back before a child was read, so it leaves nothing to link.
  if (result == settingsReadSettings || result == settingsReadFlowFile) {
    linkAfterRead(links, result == settingsReadFlowFile);
  }
  return result;
}

void SettingsFile::readChildren(FlowNode* parent, const _xmlNode* element, ReadLinks& links) {
  for (const xmlNode* child = element->children; child; child = child->next) {
    // Indentation and comments are nodes too and are passed over. The child's result is dropped,
    // so only the root element's code reaches loadXMLData.
    if (child->type == XML_ELEMENT_NODE) readSettingsXML(parent, child, links);
  }
}

// Each case decides whether the children are read and under which parent; a case that returns
// without readChildren leaves them to its own reader or drops them. The counter is compared before
// it is raised and wraps at 256, so the clock is looked at for elements 1, 257, 513 and so on.
int SettingsFile::readSettingsXML(FlowNode* parent, const _xmlNode* element, ReadLinks& links) {
  // A read that runs longer than 10 s (a huge or broken file) stops filling
  // the user log.
  if (links.elementsRead++ == 0 && !userLogMuted() &&
      platform::tickCount() - readStartTick_ > muteUserLogAfterMs) {
    // Written before the mute is set, or this line would be suppressed as well.
    writelog("no more errors will be logged while processing this xml file");
    setUserLogMuted(true);
  }
  const QString name = elementNameOf(element);
  // The code comes from the name with its prefix, which "xs:schema" needs; `name` without it
  // serves the wrapper test and the log.
  const SettingsElement code = nodeTypeOf(qualifiedNameOf(element));
  LibXmlAttributes attributes(element);
  switch (code) {
    case elementVandrel: {
      RecordingAttributes recording(element);
      draft_.readXML(recording, element);
      // Published before the children are read, so code reached through the hooks during the walk
      // finds the new values in the snapshot.
      commitSettings();
      const auto gridsize = attributes.attribute(QStringLiteral("gridsize"));
      // Half the difference from a grid of 32 is added to the positions read: gridsize 16 gives 8,
      // 32 gives 0 and 64 gives -16. Without the attribute it is 16.
      positionOffset_ = gridsize ? int((32 - leadingDecimal(*gridsize)) / 2) : 16;
      readChildren(parent, element, links);
      return code;
    }
    case elementGroup: {
      const bool importing = model_.importFlow != nullptr;
      std::unique_ptr<FlowGroup> made;
      // An import fills the flow the model already holds for it; otherwise a new one is made,
      // owned by `made` until it joins the model.
      FlowGroup* flow = model_.importFlow;
      if (!flow) {
        made = std::make_unique<FlowGroup>();
        flow = made.get();
      }
      const bool active = flow->readXML(attributes, importing);
      // A group that is not directly under the root does not become a flow: its children go to the
      // enclosing parent and the object made for it is discarded.
      if (parent != &model_.root()) {
        readChildren(parent, element, links);
        return code;
      }
      // The flow joins the model before its children are read, because they are attached to it.
      // `flow` still points to the same object after the move. If several flows are marked active,
      // the last one read becomes the current one.
      if (made) addFlowNode(model_.root(), std::move(made));
      if (active) model_.currentFlow = flow;
      readChildren(flow, element, links);
      return code;
    }
    case elementFolder:
      // A null folder, from a reference that was rejected, takes its whole subtree with it.
      if (FlowNode* folder = readFolder(parent, element, links)) readChildren(folder, element, links);
      return code;
    case elementTemplate:
      if (FlowNode* node = readTemplate(parent, element)) readChildren(node, element, links);
      return code;
    case elementAction:
      readAction(parent, element, links);
      return code;
    case elementSubFolder:
      // An older settings file's sub folder tree; a flow import keeps only
      // the flows (the tree's archive files belong to the program folder).
      if (parent && parent->type == nodeTypeFolder && !model_.importFlow) {
        subFoldersRead_ = true;
        readSubFolderXml(static_cast<FolderNode&>(*parent), element);
      } else {
        debugLog("SUBFOLDER element skipped: not inside a hot folder of the settings file");
      }
      return code;
    case elementFile:
      if (hooks_.readFile) hooks_.readFile(element);
      return code;
    case elementDrive: {
      // Only an element that has `remotetempfolder` may change the temporary folder setting; a
      // missing `tempfolder` then empties it. Without the marker the draft keeps its value.
      if (attributes.attribute(QStringLiteral("remotetempfolder"))) {
        draft_.tempfolder = attributes.attribute(QStringLiteral("tempfolder")).value_or(QString());
        commitSettings();
      }
      if (hooks_.driveTempFolder) {
        const QString current = attributes.attribute(QStringLiteral("currenttempfolder")).value_or(QString());
        hooks_.driveTempFolder(platform::withTrailingSeparator(current));
      }
      return code;
    }
    case elementVirtualAction: {
      // One such element is enough to make linkAfterRead drop the destinations stored in the
      // folders instead of resolving them. The flag is not set back for the next document.
      legacyVirtualActions_ = false;
      // The reader's position offset applies to the link as to every node.
      const int importX = model_.importOffsetX, importY = model_.importOffsetY;
      // virtualAction::readXML takes its shift from the model, so the offset is lent to it for
      // this call. Without the restore below, each link would push the next ones further: by 16,
      // then 32, with the default offset.
      model_.importOffsetX += positionOffset_;
      model_.importOffsetY += positionOffset_;
      virtualAction::readXML(attributes, model_);
      model_.importOffsetX = importX;
      model_.importOffsetY = importY;
      return code;
    }
    case elementFlowFile: {
      if (attributes.attribute(QStringLiteral("basepath")) == QStringLiteral("1")) {
        // Paths relative to a base need the import folder. The check comes before any child is
        // read, so a refusal leaves the model as it was.
        if (draft_.importfolder.isEmpty()) return settingsReadNoImportFolder;
        if (model_.importFlow) model_.importFlow->basepath = draft_.importfolder;
      }
      const auto gridsize = attributes.attribute(QStringLiteral("gridsize"));
      positionOffset_ = gridsize ? int((32 - leadingDecimal(*gridsize)) / 2) : 16;
      readChildren(parent, element, links);
      return code;
    }
    case elementMonitorDialogs: {
      // The element as read and both copies of its settings change under one lock, so another
      // thread taking it cannot see the new element beside the old settings.
      std::lock_guard lock(settingsMutex_);
      monitorDialogsAsRead_ = KeptElement::fromNode(element);
      monitorDialogs_.readXML(element);
      monitorDialogsRead_ = monitorDialogs_;
      return code;
    }
    case elementCustomMeta:
      fields_.readCustomXML(attributes);
      return code;
    case elementSchema:
      // Validation schemas of the XML action; kept so that a save keeps them.
      model_.schemas.add(element);
      // Only a schema directly under the settings root is also kept for writing back; one found
      // elsewhere is just added to the collection.
      if (element->parent && element->parent->type == XML_ELEMENT_NODE &&
          nodeTypeOf(elementNameOf(element->parent)) == elementVandrel) {
        keptElements_.push_back(KeptElement::fromNode(element));
      }
      return code;
    case elementRenameRule:
    case elementPrefix:
    case elementStatusPrefixes:
    case elementPrefixes:
      debugLog("element %s outside an action skipped", name);
      return code;
    default:
      break;
  }
  // The parent of the root element is the document node, not an element, so the root itself never
  // counts as being under the root.
  const bool underRoot = element->parent && element->parent->type == XML_ELEMENT_NODE &&
                         nodeTypeOf(elementNameOf(element->parent)) == elementVandrel;
  if (isQuorvaneCode(code) || (code == elementUnknown && underRoot && !isWrapper(name))) {
    // Not part of the settings this program reads: kept as it stands.
    keptElements_.push_back(KeptElement::fromNode(element));
    return code;
  }
  // Wrappers, and unknown elements deeper down, are transparent: a folder reference in a `folders`
  // element of a flow still gets that flow as parent, which readFolder insists on.
  readChildren(parent, element, links);
  return code;
}

// With `orgid` the element places an existing folder in the flow `parent`; without it, it defines
// a new folder, which is appended to the model's list and not attached to `parent`. Null tells the
// caller to skip the children.
FlowNode* SettingsFile::readFolder(FlowNode* parent, const _xmlNode* element, ReadLinks& links) {
  RecordingAttributes attributes(element);
  FolderNode* folder = nullptr;
  if (const auto orgid = attributes.attribute(QStringLiteral("orgid"))) {
    const qint64 number = leadingDecimal(*orgid);
    const auto& folders = model_.folders();
    // Numbers start at 1, so orgid 3 is folders[2]. The range is tested on the signed value,
    // before the cast could turn a 0 or negative number into a huge index.
    if (number < 1 || number > qint64(folders.size()) || parent == nullptr || parent->type != nodeTypeFlow) {
      debugLog("folder reference %s ignored: no such folder or not inside a flow", *orgid);
      return nullptr;
    }
    folder = folders[std::size_t(number - 1)].get();
    // A folder shown in several flows keeps the flow it was first read in as
    // its parent: that flow writes its templates.
    FlowNode* owner = folder->parent;
    addFlowNode(*parent, *folder);
    // At the first reference `owner` is null, and the parent set by adding the folder stays.
    if (owner) folder->parent = owner;
  } else {
    auto made = std::make_unique<FolderNode>();
    FolderReadContext context;
    context.noFolder = &model_.noFolder();
    context.decodePassword = decodePassword;
    context.offsetX = model_.importOffsetX + positionOffset_;
    context.offsetY = model_.importOffsetY + positionOffset_;
    if (model_.importFlow) context.importFolder = draft_.importfolder;
    FolderReadIds ids = readFolderXml(*made, attributes, context);
    folder = &model_.appendFolder(std::move(made));
    // A wrong id is only logged, as references go by position: a folder with id 7 that is fifth in
    // the list is reached by orgid 5.
    if (ids.id != model_.folderPosition(*folder)) {
      debugLog("folder %s has id %i at position %i", folder->name, ids.id, model_.folderPosition(*folder));
    }
    links.folders.emplace_back(folder, std::move(ids));
  }
  // This applies to references too, and there changes the shared folder. `overwritematching`
  // counts only together with `overwritetemp`: both at "1" give replaceNone, `overwritetemp` alone
  // gives replaceSameName.
  if (attributes.attribute(QStringLiteral("overwritetemp")) == QStringLiteral("1")) {
    folder->settings.replaceexisting = replaceSameName;
    if (attributes.attribute(QStringLiteral("overwritematching")) == QStringLiteral("1")) {
      folder->settings.replaceexisting = replaceNone;
    }
  }
  if (const auto movefail = attributes.attribute(QStringLiteral("movefail"))) {
    folder->settings.movefail = *movefail == QStringLiteral("1");
  }
  // Must follow every attribute query above, since whatever was not asked for by now is kept as
  // unknown. A reference keeps nothing, or it would replace what the folder's definition left
  // there.
  if (!attributes.attribute(QStringLiteral("orgid"))) folder->keptAttributes = attributes.unread();
  return folder;
}

// An element with `name` defines a filename template and yields no node; one without it places
// such a definition, by `orgid`, in the folder `parent`.
FlowNode* SettingsFile::readTemplate(FlowNode* parent, const _xmlNode* element) {
  RecordingAttributes attributes(element);
  const auto get = [&](const char* name) { return attributes.attribute(QLatin1String(name)); };
  const auto isOne = [&](const char* name) { return get(name) == QStringLiteral("1"); };
  // The two helpers differ for a missing attribute: isOne takes it as false, notZero as true.
  // Choosing one for a setting therefore fixes its default.
  const auto notZero = [&](const char* name) { return get(name) != QStringLiteral("0"); };
  if (const auto name = get("name")) {
    auto definition = std::make_unique<filenameTemplateType>();
    FilenameTemplateSettings& s = definition->settings;
    s.name = *name;
    if (const auto extension = get("extension")) s.extension = *extension;
    const std::pair<const char*, FieldEnd*> ends[] = {{"pcfrom", &s.pcfrom}, {"pcto", &s.pcto},
                                                      {"pgfrom", &s.pgfrom}, {"pgto", &s.pgto},
                                                      {"pgpartfrom", &s.pgpartfrom}, {"pgpartto", &s.pgpartto},
                                                      {"pnfrom", &s.pnfrom}, {"pnto", &s.pnto}};
    for (const auto& [attribute, end] : ends) {
      const auto value = get(attribute);
      if (!value) continue;
      // A cut is given either as a position or as a text to look for: "3" sets the position, "_"
      // the text. A missing attribute leaves the default.
      if (const auto number = scanInteger(*value)) {
        end->position = clampedCutPosition(*number);
      } else {
        end->text = *value;
      }
    }
    s.pgtype = unsigned(leadingDecimal(get("pgtype").value_or(QString())));
    s.subgroupid = int(leadingDecimal(get("subgroupid").value_or(QString())));
    s.usesubgroup = isOne("usesubgroup");
    s.checkpagenumber = isOne("checkpagenumber");
    s.canoverlap = notZero("canoverlap");
    s.pnforward = notZero("pnforward");
    s.pcforward = notZero("pcforward");
    s.pgforward = notZero("pgforward");
    s.pcnumberforwards = isOne("pcnumberforwards");
    s.pgnumberforwards = isOne("pgnumberforwards");
    s.pnnumberforwards = isOne("pnnumberforwards");
    s.pcrelativeto = isOne("pcrelativeto");
    s.pgrelativeto = isOne("pgrelativeto");
    s.pnrelativeto = isOne("pnrelativeto");
    s.nopccheck = isOne("nopccheck");
    s.pgcheck = isOne("pgcheck");
    s.pnall = isOne("pnall");
    s.regularexpression = isOne("regularexpression");
    // The attribute's presence alone switches the custom icon on, so "0" means icon 0 and not
    // "none".
    if (const auto icon = get("customicon")) {
      s.customIcon = true;
      s.iconIndex = int(leadingDecimal(*icon));
    }
    // Compiled once all settings are in place and before the model takes over the definition.
    definition->compile();
    model_.appendFilenameTemplate(std::move(definition));
    return nullptr;
  }

  const qint64 orgid = leadingDecimal(get("orgid").value_or(QString()));
  const auto& definitions = model_.filenameTemplates();
  if (orgid < 1 || orgid > qint64(definitions.size()) || parent == nullptr || parent->type != nodeTypeFolder) {
    debugLog("template node %lli ignored: no such filename template or not inside a folder", orgid);
    return nullptr;
  }
  filenameTemplateType* definition = definitions[std::size_t(orgid - 1)].get();
  auto node = std::make_unique<templateType>();
  // A plain pointer: the definition belongs to the model's list and must outlive the nodes that
  // use it.
  node->filenameTemplate = definition;
  node->readPosition(attributes, {}, model_.importOffsetX + positionOffset_, model_.importOffsetY + positionOffset_);
  if (auto failfolder = get("failfolder")) {
    // The marker is 10 characters long. With the import folder "C:/in/", "?basepath?fail" becomes
    // "C:/in/fail" and then gets its closing separator. None is put between the two parts.
    if (failfolder->startsWith(QStringLiteral("?basepath?"))) *failfolder = draft_.importfolder + failfolder->mid(10);
    node->failfolder = failFolderWithSeparator(*failfolder);
    failFolders_.push_back(node->failfolder);
  }
  node->expanded = notZero("expanded") ? 1 : 0;
  if (const auto statusid = get("statusid")) node->statusid = int(leadingDecimal(*statusid));
  // Attributes queried after this point would also be kept as unknown, so new ones belong above
  // it.
  node->keptAttributes = attributes.unread();
  // The address is noted before ownership passes to the parent; the move does not change it.
  templatesRead_.push_back(node.get());
  return &addFlowNode(*parent, std::move(node), &definition->settings.name);
}

void SettingsFile::readAction(FlowNode* parent, const _xmlNode* element, ReadLinks& links) {
  const QString typeName = LibXmlAttributes(element).attribute(QStringLiteral("type")).value_or(QString());
  // This check is also what makes the casts to templateType below valid.
  if (parent == nullptr || parent->type != nodeTypeTemplate) {
    debugLog("action %s outside a template skipped", typeName);
    return;
  }
  if (!hooks_.readAction) {
    // A save would drop the action: the settings are not written again.
    writelog("Action %s cannot be read without the action classes; the settings will not be saved", typeName);
    savingAllowed_ = false;
    return;
  }
  ActionElementContext context;
  context.templateStatusId = static_cast<templateType*>(parent)->statusid;
  context.positionOffset = positionOffset_;
  context.folderCount = int(model_.folders().size());
  context.fields = &fields_;
  std::unique_ptr<ActionNodeBase> action = makeAction(element, context);
  if (!action) {
    // Not run, but kept: a save writes it back as read, for the operator to mend.
    startMessage(StartMessageEcho::always,
                 "Unknown action type \"%s\" in template %s: the action is not run and is kept in the settings as written",
                 typeName, parent->name);
    auto* node = static_cast<templateType*>(parent);
    // The number of actions read so far marks the place: an unknown element after two known ones
    // is stored with 2. Several in a row share the number and stay in order in the list.
    node->unknownActions.push_back({node->actions().size(), KeptElement::fromNode(element)});
    return;
  }
  links.actions.push_back(action.get());
  // The file holds the actions in their order: they are appended as read.
  FlowNode* node = action.get();
  insertChild(*parent, node, std::move(action), parent->children().size());
}

std::unique_ptr<ActionNodeBase> SettingsFile::makeAction(const _xmlNode* element, const ActionElementContext& context) {
  // Null also when no hook is installed, which is why readAction tests the hook first to tell this
  // from an unknown type.
  return hooks_.readAction ? hooks_.readAction(element, context) : nullptr;
}

// Runs once the whole tree is read, when every folder and flow has its final position and the
// numbers collected in `links` can become pointers.
void SettingsFile::linkAfterRead(ReadLinks& links, bool flowFile) {
  // After a flow file the list is empty, including templates noted from an earlier document.
  if (flowFile) templatesRead_.clear();
  const auto& folders = model_.folders();
  const auto folderAt = [&](int number) -> FolderNode* {
    return number >= 1 && number <= int(folders.size()) ? folders[std::size_t(number - 1)].get() : nullptr;
  };
  const std::vector<FlowGroup*> flows = model_.flows();
  for (auto it = links.folders.rbegin(); it != links.folders.rend(); ++it) {
    FolderNode& folder = *it->first;
    FolderReadIds& ids = it->second;
    for (const auto& [destinationId, link] : ids.virtualDestinations) {
      FolderNode* destination = legacyVirtualActions_ ? folderAt(destinationId) : nullptr;
      FlowGroup* flow = destination ? destination->getFlow() : nullptr;
      if (!flow) {
        // A link whose destination is missing or in no flow is removed rather than left half
        // connected. The loop runs over the collected ids, not the folder's own links, so the
        // removal does not disturb it.
        folder.removeLink(link);
        continue;
      }
      link->destination = destination;
      link->flow = flow;
    }
    folder.synchronizeFolders.clear();
    for (int id : ids.synchronizeFolders) {
      // Numbers that match no folder are dropped without a message.
      if (FolderNode* other = folderAt(id)) folder.synchronizeFolders.push_back(other);
    }
    if (!flowFile) {
      for (const auto& [flowId, index] : ids.flowPoints) {
        // `index` is a place in the folder's own list and `flowId` counts flows from 1, so flowId
        // 2 takes flows[1]. A pair out of range leaves its point as it was.
        if (index < folder.flowPoints.size() && flowId >= 1 && flowId <= int(flows.size())) {
          folder.flowPoints[index].flow = flows[std::size_t(flowId - 1)];
        }
      }
    }
  }
  // Actions come last, so they find the folders' links already resolved.
  for (ActionNodeBase* action : links.actions) action->linkAfterRead(model_);
}
