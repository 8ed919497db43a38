/*
 * Rebuilds a mirror folder's sub folder tree from nested elements. readSubFolderXml refuses a
 * folder that does not mirror; otherwise readTree fills the root from the outer element and goes
 * down recursively, adding a child under its parent's lock before reading the child's own
 * attributes. The attributes carry scan state, mirror data and record numbers.
 */
#include "model/settings/SubFolderXml.h"

#include "app/Logs.h"
#include "model/flow/FolderNode.h"
#include "model/scan/SubFolder.h"
#include "model/xml/XmlAttributes.h"
#include "platform/Paths.h"

#include <libxml/tree.h>

#include <memory>
#include <mutex>

namespace {

bool isSubFolderElement(const xmlNode* node) {
  return node->type == XML_ELEMENT_NODE && xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar*>("SUBFOLDER")) == 0;
}

// The directory's own name: local folders stored the whole path text.
QString ownName(const FolderNode& folder, const QString& pathText) {
  // FTP names are used as they stand. A local `/in/done/` gives `done`; a text without a slash is
  // kept whole, since lastIndexOf returns -1 and the cut starts at 0.
  if (folder.isFtp()) return pathText;
  const QString path = platform::withoutTrailingSeparator(platform::fromWindowsPath(pathText));
  return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

void readAttributes(const LibXmlAttributes& attributes, subFolderType& sub) {
  const auto number = [&](const char* name, int absent) {
    const auto value = attributes.attribute(QLatin1String(name));
    return value ? int(leadingDecimal(*value)) : absent;
  };
  sub.scan.time = leadingDecimal(attributes.attribute(QStringLiteral("time")).value_or(QString()));
  sub.scan.firstScan = attributes.attribute(QStringLiteral("onlyscanmirror")) == QStringLiteral("1");
  sub.mirror.create = attributes.attribute(QStringLiteral("create")) == QStringLiteral("1");
  if (const auto guid = attributes.attribute(QStringLiteral("guid"))) sub.mirror.guid.parse(*guid);
  sub.record.number = number("id", 0);
  // An absent rename number reads as -1, an absent `id` as 0.
  sub.record.renameFromNumber = number("renamefromid", -1);
  sub.record.renameToNumber = number("renametoid", -1);
  const QString archive = attributes.attribute(QStringLiteral("archivefilename")).value_or(QString());
  sub.record.archiveName = isStorableName(archive) ? archive : QString();
  // Without its archive file the sub folder's list is written anew.
  sub.scan.changed = sub.record.archiveName.isEmpty();
}

void readTree(FolderNode& folder, subFolderType& sub, const xmlNode* element) {
  readAttributes(LibXmlAttributes(element), sub);
  for (const xmlNode* child = element->children; child; child = child->next) {
    if (!isSubFolderElement(child)) continue;
    const QString name = ownName(folder, elementAttribute(child, "name").value_or(QString()));
    // Names are unique within a parent: of two equal ones the first stays, and the later is
    // skipped with its whole subtree.
    if (!isStorableName(name) || sub.findChild(name)) {
      debugLog("SUBFOLDER %s in %s ignored: not a plain name or read before", name, sub.getPathText());
      continue;
    }
    subFolderType* made = nullptr;
    {
      // The lock covers the change of the list; it is released before the recursion, and `made`
      // stays valid because the list holds pointers.
      std::lock_guard guard(sub.lock());
      sub.children.push_back(std::make_unique<subFolderType>(&folder, &sub, name, false));
      made = sub.children.back().get();
    }
    readTree(folder, *made, child);
  }
}

}  // namespace

bool readSubFolderXml(FolderNode& folder, const _xmlNode* element) {
  if (folder.settings.mirror == mirrorOff) {
    debugLog("SUBFOLDER of %s ignored: the folder does not mirror", folder.path());
    return false;
  }
  readTree(folder, folder.rootSubFolder, element);
  return true;
}
