/*
 * Finds the file to link to, stores the link with the arriving file's item and then delivers the
 * arriving file. The steps in storeLink run in a fixed order: search, store, optional post to the
 * server, delivery. Each failure before the delivery throws, so the file moves on only once its
 * link is stored and, where wanted, posted. A failed post does not take back the stored link.
 */
#include "actions/import/ImportStoreLink.h"

#include "actions/import/AImport.h"
#include "actions/import/ImportFileSearch.h"
#include "actions/import/QuorvaneImportDocument.h"
#include "actions/quorvane/QuorvanePoster.h"

#include "app/CWException.h"
#include "engine/MoveCopy.h"
#include "engine/quorvane/QueuedPackages.h"
#include "engine/quorvane/QuorvaneClient.h"
#include "model/files/File.h"
#include "model/files/FileModel.h"
#include "model/flow/FlowModel.h"
#include "model/flow/ModelLookups.h"
#include "model/flow/QuorvaneRecords.h"
#include "model/files/StoredItemCodes.h"
#include "model/xml/XmlText.h"

namespace actions {
namespace {

QString storeLinkDocument(FlowModel& model, const File& file, int storeId, const QString& link) {
  const std::shared_ptr<QuorvaneClient> client = model.quorvaneClient();
  if (!client) throwW("No Quorvane server is set, %s cannot be posted", postKindName(postStoreLink));
  // These values stand when the project has no server folder: the document then carries group id
  // -1 and an empty group name.
  int groupId = -1;
  QString groupName;
  QString projectName;
  {
    // The lock covers the group pointer and the project name while they are read. Copies are taken
    // so that the document is built after the lock is released.
    std::lock_guard lists(model.quorvaneListsLock);
    if (const serverFolderType* group = getServerFolder(model, *file.project)) {
      groupId = group->id;
      groupName = group->name;
    }
    projectName = file.project->name;
  }
  // Every value goes in with one arg() call, so no value is read as a place holder.
  return importDocumentStart(client->settings().importNamespace) +
         QStringLiteral("<project_groups>\t\t\t<project_group id=\"%1\" name=\"%2\"><projects><project name=\"%3\" "
                        "vandrel_identity_id=\"%4\"><items>\t\t\t\t<item item_alias=\"%5\" status=\"0\">"
                        "<item_properties>\t\t\t\t\t<item_property item_property_id=\"%6\" data=\"%7\"/>\t\t\t"
                        "</item_properties></item></items></project></projects></project_group></project_groups>"
                        "</Quorvane_Import>")
             .arg(QString::number(groupId), xmlEscapeCopy(groupName), xmlEscapeCopy(projectName),
                  xmlEscapeCopy(file.projectCode), xmlEscapeCopy(file.itemCode), QString::number(storeId),
                  xmlEscapeCopy(link));
}

}  // namespace

// Search text /Jobs and replace text /Web turn /srv/jobs/Ad.PDF into /srv/Web/ad.pdf. The replace
// text keeps its case because it goes in after the lowering.
QString storedLinkText(const QString& found, const QString& searchText, const QString& replaceText) {
  QString link = found.toLower();
  const QString search = searchText.toLower();
  const qsizetype at = link.indexOf(search);
  if (at >= 0) link.replace(at, search.size(), replaceText);
  return link;
}

bool storeLink(AImport& action, File& file, const std::vector<FolderNode*>& searchFolders) {
  // Without a project code the link would belong to no item.
  if (file.projectCode.isEmpty()) {
    throwFail("Store Link needs a project code but the filename template extracts none from %s", file.name);
  }
  const FileSearch search{action.regex, action.findFile, action.searchText, action.replaceText};
  // The search text is applied twice. findFileByRegex swaps its exact-case occurrences in $folder
  // and $fullpath, then storedLinkText lowers the whole link and swaps the first one left. With
  // Jobs and Web, /srv/Jobs/Ad.pdf becomes /srv/Web/Ad.pdf and then /srv/web/ad.pdf.
  const QString link =
      storedLinkText(findFileByRegex(search, file, searchFolders, action.link), action.searchText, action.replaceText);
  {
    storedItemCodesType& items = ownModelOf(file).itemCodeList();
    // Held across both the lookup and the change to the entry, and released before the post and
    // the delivery.
    std::lock_guard lock(items.mutex());
    itemCodeEntry* entry = items.lookup(file.itemCode, file.projectCode, true);
    if (!entry) throwFail("No item code entry for itemcode %s projectcode %s", file.itemCode, file.projectCode);
    entry->setMeta(action.storeId, link);
  }
  if (action.createXml &&
      !QuorvanePoster(action).postDocument(storeLinkDocument(action.ownModel(), file, action.storeId, link), file,
                                  postStoreLink, false)) {
    throwW("Could not post XML");
  }
  return doMC(action, file, file.name);
}

}  // namespace actions
