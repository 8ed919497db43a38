// The `folder` element of the settings and flow files.
#include "model/settings/FolderNodeXml.h"

#include "app/Logs.h"
#include "model/flow/FlowGroup.h"
#include "model/flow/TemplateNode.h"
#include "model/flow/VirtualAction.h"
#include "model/xml/XmlText.h"
#include "platform/Format.h"
#include "platform/TextCodec.h"

namespace {

// ` name="value"`, the value escaped.
void rawAttribute(QString& text, const char* name, const QString& value) {
  text += platform::formatText(" %s=\"%s\"", name, xmlAttributeValue(value));
}

// A number as the C library reads it (the leading digits); 0 when absent.
int toInt(const std::optional<QString>& value) { return value ? int(leadingDecimal(*value)) : 0; }
// Only the exact text "1" counts as set; "01", "true" and an absent attribute all read as false.
bool isOne(const std::optional<QString>& value) { return value && *value == QLatin1String("1"); }

}  // namespace

void writeFolderXml(QString& text, const FolderNode& folder, const ElementWriteContext& context, const FlowGroup* flow) {
  if (flow) {
    // A folder without children that has virtual actions is written as a bare reference, whichever
    // flow it belongs to. This test must precede the parent check, which would drop such a folder
    // when its parent is another flow.
    if (!folder.hasChildren() && !folder.virtualActions().empty()) {
      text += platform::formatText("<folder orgid=\"%i\"/>", folder.id);
      return;
    }
    if (flow != folder.parent) return;
    text += platform::formatText("<folder orgid=\"%i\"><templates>\n", folder.id);
    // Only template children are written, and only when the context supplies a writer; otherwise
    // the templates element stays empty.
    if (context.writeTemplate) {
      for (const FlowNode* child : folder.children()) {
        if (child->type == nodeTypeTemplate) context.writeTemplate(text, static_cast<const templateType&>(*child));
      }
    }
    text += QStringLiteral("</templates>\n</folder>\n");
    return;
  }

  const FolderSettings& s = folder.settings;
  // The tag opened here stays open until the "/>" at the end, so everything appended in between
  // has to be attributes. The values must follow the order of the names in the format.
  text += platform::formatText(
      "<folder id=\"%i\" name=\"%s\" replaceexisting=\"%i\" movefail=\"%i\" recursive=\"%i\" mirror=\"%i\" "
      "writethrough=\"%i\" resetstoredstatuscodes=\"%i\" resetstoredstatuscodespc=\"%i\" monitor=\"%i\" "
      "monitortime=\"%u\" monitortarget=\"%i\" monitortargettime=\"%u\" nomove=\"%i\" ftpsizecheck=\"%i\" "
      "recursivescanonce=\"%i\" maxuploadthreads=\"%i\" macinfoconvert=\"%i\"",
      folder.id, xmlAttributeValue(exportedPath(folder.name, context.exportBases)), int(s.replaceexisting), int(s.movefail), int(s.recursive), int(s.mirror),
      int(s.writethrough), int(s.resetstoredstatuscodes), int(s.resetstoredstatuscodespc), int(s.monitor),
      unsigned(s.monitortime), int(s.monitortarget), unsigned(s.monitortargettime), int(s.nomove),
      int(s.ftpsizecheck), int(s.recursivescanonce), s.maxuploadthreads, s.macinfoconvert);
  if (s.ftpdownloadthreads != 0) text += platform::formatText(" ftpdownloadthreads=\"%lu\"", unsigned(s.ftpdownloadthreads));
  folder.writePosition(text);
  // A description equal to the name is left out because readFolderXml() falls back to the name.
  // After an import it then matches the path with "?basepath?" already replaced.
  if (!s.description.isEmpty() && s.description != folder.name) rawAttribute(text, "description", s.description);
  text += platform::formatText(
      " maxage=\"%i\" maxsize=\"%i\" vandrelmaxage=\"%i\" maxagedelete=\"%i\"  maxtempsize=\"%llu\" "
      "cleanuprecursive=\"%i\"",
      s.maxage, s.maxsize, s.vandrelmaxage, int(s.maxagedelete), static_cast<unsigned long long>(s.maxtempsize),
      int(s.cleanuprecursive));
  writeBoolAttribute(text, u"monitorrecursive", s.monitorrecursive);
  writeBoolAttribute(text, u"mirrortimestamp", s.mirrortimestamp);
  // A list with fewer than two points is not saved, so a lone point is gone after a reload. The
  // index is part of each attribute name, so writing from the last point down does not change
  // their order on reading. A point without a flow gets the flow id 0.
  if (folder.flowPoints.size() >= 2) {
    text += platform::formatText(" flowpoints=\"%i\"", int(folder.flowPoints.size()));
    for (int i = int(folder.flowPoints.size()) - 1; i >= 0; --i) {
      const FlowPoint& point = folder.flowPoints[std::size_t(i)];
      text += platform::formatText(" flowpointflowid%i=\"%i\" flowpointx%i=\"%i\" flowpointy%i=\"%i\"", i,
                                   point.flow ? point.flow->id : 0, i, point.x, i, point.y);
    }
  }
  // Without an icon path the flag is not saved and reads back as false.
  if (!folder.iconpath.isEmpty()) text += platform::formatText(" fullimage=\"%i\" ", int(s.fullimage));
  // The numbering must run from 0 without gaps, since the reader stops at the first missing index.
  for (int i = int(folder.synchronizeFolders.size()) - 1; i >= 0; --i) {
    writeIntAttribute(text, QStringLiteral("synchronizefolderid%1").arg(i), folder.synchronizeFolders[std::size_t(i)]->id);
  }
  if (s.remote) {
    // A path on an FTP server is never below a local base folder; that of a
    // network-drive folder may be.
    rawAttribute(text, "ftpfolder", s.ftpServer ? s.ftpfolder : exportedPath(s.ftpfolder, context.exportBases));
    // A remote folder that is not an FTP server gets only ftpfolder. The reader tells the two
    // apart by ftpport, so that attribute must be written for each server and for no other folder.
    if (s.ftpServer) {
      rawAttribute(text, "ftphostname", s.ftphostname);
      rawAttribute(text, "ftpusername", s.ftpusername);
      // Without an encoder the password is left out altogether rather than written in another
      // form.
      if (context.encodePassword) rawAttribute(text, "ftppasswordc2", context.encodePassword(s.ftppassword));
      text += platform::formatText(" ftpport=\"%i\" ftpbusy=\"%lu\" tcpwindow=\"%lu\"", int(s.ftpport),
                                   unsigned(s.ftpbusy), unsigned(s.tcpwindow));
      if (s.passiveftp) text += QStringLiteral(" passiveftp=\"1\"");
    }
  }
  text += platform::formatText(" checkchange=\"%lu\"", unsigned(s.checkchange));
  for (const folderAlertStruct& alert : folder.alerts) alert.writeXML(text);
  writeBoolAttribute(text, u"deactivated", s.deactivated);
  writeBoolAttribute(text, u"readhiddensystem", s.readhiddensystem);
  writeBoolAttribute(text, u"extractfonts", s.extractfonts);
  writeBoolAttribute(text, u"enableactivation", s.enableactivation);
  // The callback writes into the still open tag, so it may add attributes but no child elements.
  if (context.writeMailFetch) context.writeMailFetch(text, folder);
  text += QStringLiteral("/>\n");
}

// Fills the folder's own values but looks up no other record: references to folders and flows go
// back as ids, while the links hold a placeholder or null until the caller resolves them.
FolderReadIds readFolderXml(FolderNode& folder, const XmlAttributes& element, const FolderReadContext& context) {
  const QString& importFolder = context.importFolder;
  FolderReadIds ids;
  FolderSettings& s = folder.settings;
  auto get = [&](const QString& attributeName) { return element.attribute(attributeName); };
  auto number = [&](const char* attributeName) { return toInt(get(QLatin1String(attributeName))); };
  auto flag = [&](const char* attributeName) { return isOne(get(QLatin1String(attributeName))); };

  folder.name = get(QStringLiteral("name")).value_or(QString());
  // The marker is 10 characters long: with the import folder "/srv/hot/", "?basepath?in/" becomes
  // "/srv/hot/in/". This has to happen before the description is read, which may fall back to the
  // name.
  if (folder.name.startsWith(QStringLiteral("?basepath?"))) folder.name = importFolder + folder.name.mid(10);
  s.description = get(QStringLiteral("description")).value_or(folder.name);

  if (const auto count = get(QStringLiteral("virtualdestidlen"))) {
    // The count comes from the file, so it is limited before it drives the loop; a negative one
    // gives no links.
    const int links = std::clamp(toInt(count), 0, int(FolderNode::maxVirtualActions));
    if (links != toInt(count)) debugLog("folder %s: %s legacy virtual actions, %i read", folder.name, *count, links);
    for (int i = links - 1; i >= 0; --i) {
      auto link = std::make_unique<virtualAction>(folder, context.noFolder, nullptr);
      link->name = get(QStringLiteral("virtualtext%1").arg(i)).value_or(QString());
      link->needfile = isOne(get(QStringLiteral("virtualneedfile%1").arg(i)));
      const int destinationId = toInt(get(QStringLiteral("virtualdest%1").arg(i)));
      link->legacyDestinationId = destinationId;
      // The folder takes over the link, and the id is paired with a pointer to the object it now
      // holds, so the destination can be set later.
      ids.virtualDestinations.emplace_back(destinationId, &folder.addVirtualAction(std::move(link)));
    }
  }
  // There is no count attribute: with the indexes 0, 1 and 3 present, only 0 and 1 are read.
  for (int i = 0;; ++i) {
    const auto syncId = get(QStringLiteral("synchronizefolderid%1").arg(i));
    if (!syncId) break;
    ids.synchronizeFolders.push_back(toInt(syncId));
  }
  // Flow points are skipped during an import, which is recognised by a non-empty import folder.
  if (const auto count = get(QStringLiteral("flowpoints")); count && importFolder.isEmpty()) {
    const int points = std::clamp(toInt(count), 0, FolderNode::maxFlowPoints);
    if (points != toInt(count)) debugLog("folder %s: %s flow points, %i read", folder.name, *count, points);
    for (int i = 0; i < points; ++i) {
      folder.flowPoints.push_back({nullptr, toInt(get(QStringLiteral("flowpointx%1").arg(i))),
                            toInt(get(QStringLiteral("flowpointy%1").arg(i)))});
      // An index is kept rather than a pointer, because adding further points may move the earlier
      // ones.
      ids.flowPoints.emplace_back(toInt(get(QStringLiteral("flowpointflowid%1").arg(i))), folder.flowPoints.size() - 1);
    }
  }
  s.fullimage = flag("fullimage");
  s.monitor = flag("monitor");
  s.monitortarget = flag("monitortarget");
  s.nomove = flag("nomove");
  s.ftpsizecheck = flag("ftpsizecheck");
  s.monitorrecursive = flag("monitorrecursive");
  s.mirrortimestamp = flag("mirrortimestamp");
  s.monitortime = number("monitortime");
  // An absent, zero or non-numeric interval becomes 10, so the value is never 0 after reading.
  if (s.monitortime == 0) s.monitortime = 10;
  s.monitortargettime = number("monitortargettime");
  s.maxuploadthreads = number("maxuploadthreads");
  // A set "singlecopy" overrides the thread count, so this must come after maxuploadthreads is
  // read.
  if (flag("singlecopy")) s.maxuploadthreads = 1;
  s.macinfoconvert = number("macinfoconvert");
  s.maxage = number("maxage");
  s.maxsize = number("maxsize");
  s.vandrelmaxage = number("vandrelmaxage");
  s.cleanuprecursive = flag("cleanuprecursive");
  s.maxagedelete = flag("maxagedelete");
  // Negative values are raised to 0 before the cast; -1 would otherwise turn into
  // 18446744073709551615.
  s.maxtempsize = std::uint64_t(std::max<qint64>(0, leadingDecimal(get(QStringLiteral("maxtempsize")).value_or(QString()))));
  // When the attribute is absent the setting keeps the value it had, whereas number() would make
  // it 0.
  if (const auto threads = get(QStringLiteral("ftpdownloadthreads"))) s.ftpdownloadthreads = toInt(threads);
  // Three outcomes: "1" gives 1, any other value gives 2, and an absent attribute leaves the flag
  // as it was.
  if (const auto legacy = get(QStringLiteral("nopccheck"))) s.folderProjectCodeFlag = *legacy == QLatin1String("1") ? 1 : 2;
  s.checkchange = number("checkchange");

  folder.readPosition(element, {}, context.offsetX, context.offsetY);

  // The presence of ftpfolder, even an empty one, is what makes the folder remote.
  if (const auto ftpfolder = get(QStringLiteral("ftpfolder"))) {
    s.remote = true;
    s.ftpfolder = *ftpfolder;
    if (const auto port = get(QStringLiteral("ftpport"))) {
      s.ftpport = std::uint16_t(toInt(port));
      if (const auto busy = get(QStringLiteral("ftpbusy"))) {
        s.ftpbusy = toInt(busy);
        // Values up to 5000 are kept, larger ones are replaced rather than capped: 6000 becomes
        // 2000.
        if (s.ftpbusy > 5000) s.ftpbusy = 2000;
      }
      s.ftphostname = get(QStringLiteral("ftphostname")).value_or(QString());
      s.ftpusername = get(QStringLiteral("ftpusername")).value_or(QString());
      // Three stored forms are tried in turn: the encoded one, Base64 of Latin-1 text, and Base64
      // of UTF-16LE text. An encoded password that cannot be decoded ends up empty; the older
      // forms are then not consulted.
      if (const auto c2 = get(QStringLiteral("ftppasswordc2")); c2 && context.decodePassword) {
        s.ftppassword = context.decodePassword(*c2).value_or(QString());
      } else if (const auto plain = get(QStringLiteral("ftppassword"))) {
        s.ftppassword = QString::fromLatin1(QByteArray::fromBase64(plain->toLatin1()));
      } else if (const auto wide = get(QStringLiteral("ftppasswordw"))) {
        s.ftppassword = platform::fromUtf16LE(QByteArray::fromBase64(wide->toLatin1()));
      }
      s.passiveftp = flag("passiveftp");
      s.ftpServer = true;
      s.tcpwindow = number("tcpwindow");
    }
  }
  folder.updateSeparator();
  s.recursive = flag("recursive");
  s.recursivescanonce = flag("recursivescanonce");
  s.writethrough = flag("writethrough");
  s.resetstoredstatuscodes = flag("resetstoredstatuscodes");
  s.resetstoredstatuscodespc = flag("resetstoredstatuscodespc");
  s.mirror = MirrorMode(number("mirror"));
  s.replaceexisting = ReplaceMode(number("replaceexisting"));
  s.deactivated = flag("deactivated");
  s.readhiddensystem = flag("readhiddensystem");
  s.extractfonts = flag("extractfonts");
  s.enableactivation = flag("enableactivation");
  for (folderAlertStruct& alert : folder.alerts) alert.readXML(element);
  // The id from the file is handed back and not put into folder.id, so the caller decides which id
  // the folder gets.
  ids.id = number("id");
  return ids;
}
