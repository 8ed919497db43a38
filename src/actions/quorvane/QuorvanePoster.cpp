/*
 * Posts single documents about one file, such as its status or its metadata, using the settings of
 * the action it was built for. The document is stored as bytes on the file by postDocument and
 * sent by postBuffer, which lets one request at a time through the model's client. The bytes stay
 * on the file after a failure that is not queued, so that a retry can send them again. The model's
 * Quorvane lists are read under quorvaneListsLock, stored item codes under their own mutex.
 */
#include "actions/quorvane/QuorvanePoster.h"

#include "actions/ActionNode.h"
#include "actions/import/QuorvaneImportDocument.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "engine/processing/Retry.h"
#include "engine/quorvane/QuorvaneClient.h"
#include "model/files/ActiveFiles.h"
#include "model/files/File.h"
#include "model/files/FileListLock.h"
#include "model/files/FileModel.h"
#include "model/flow/FilenameTemplate.h"
#include "model/flow/FlowModel.h"
#include "model/flow/ModelLookups.h"
#include "model/flow/QuorvaneRecords.h"
#include "model/settings/SettingsFile.h"
#include "model/files/StoredItemCodes.h"
#include "model/flow/TemplateNode.h"

#include <QFile>

#include <chrono>
#include <thread>

namespace actions {
namespace {

// The metadata modes of `uploadmetadata`.
constexpr int metadataPut = 1;
constexpr int metadataGet = 2;

// How often a post that waits for its turn looks whether processing stopped.
constexpr auto turnPoll = std::chrono::milliseconds(50);

// The shared pointer keeps the client alive for the caller's whole post. Having no client is an
// error here, so callers need no null test.
std::shared_ptr<QuorvaneClient> clientFor(const FlowModel& model, int kind) {
  std::shared_ptr<QuorvaneClient> client = model.quorvaneClient();
  if (!client) throwW("No Quorvane server is set, %s cannot be posted", postKindName(kind));
  return client;
}

// True when the template takes no project code from the name.
bool extractsNoProjectCode(const File& file) {
  const templateType* node = file.fileTemplate();
  return node == nullptr || node->filenameTemplate == nullptr || node->filenameTemplate->settings.nopccheck;
}

}  // namespace

// The file must have a project, since it is dereferenced without a test. A project without a group
// leaves the group fields at their defaults.
ImportItem importItemOf(FlowModel& model, const File& file, int status) {
  ImportItem item;
  {
    std::lock_guard lists(model.quorvaneListsLock);
    if (const serverFolderType* group = getServerFolder(model, *file.project)) {
      item.groupId = group->id;
      item.groupName = group->name;
    }
    item.projectName = file.project->name;
  }
  item.projectCode = file.projectCode;
  item.itemCode = file.itemCode;
  item.status = status;
  return item;
}

// The group returned belongs to the model's list, and the lock covers only the search for it.
serverFolderType* QuorvanePoster::groupForFile(File& file) const {
  FlowModel& model = action_.ownModel();
  std::lock_guard lists(model.quorvaneListsLock);
  auto groupAt = [&](int index) -> serverFolderType* {
    // An index of -1 or past the end gives null, so search results can be passed in unchecked.
    return index >= 0 && index < int(model.projectGroups.size()) ? model.projectGroups[std::size_t(index)].get() : nullptr;
  };
  switch (action_.setProjectGroup) {
    case 1:
      return groupAt(action_.projectGroupIndex);
    case 2: {
      if (!action_.destinationPrefixes) return nullptr;
      try {
        const auto entry = action_.destinationPrefixes->findMatch(file, nullptr, true, nullptr);
        // An empty entry just means no group; only a match that throws marks the file as failed.
        return entry ? groupAt(findServerFolderIndex(model, entry->prefixFolder)) : nullptr;
      } catch (const CWException& e) {
        file.setFailure(e, true);
        return nullptr;
      }
    }
    case 3:
      return groupAt(findServerFolderByName(model, file.extras().projectGroupCode));
    default:
      return nullptr;
  }
}

QString QuorvanePoster::postStatus(File& file) const {
  // Called after the action finished, where no failure can change the
  // file's way any more: a status that cannot be worked out or posted is
  // logged, never thrown.
  try {
    return postStatusOf(file);
  } catch (const CWException& e) {
    writelog("The status of %s%s was not posted: %s", file.folder, file.name, e.message());
    return {};
  }
}

QString QuorvanePoster::postStatusOf(File& file) const {
  if (action_.setStatus == 0) return {};
  // When the name gives no project code, the stored item codes must fill in the file first; if
  // they cannot, nothing is posted.
  if (extractsNoProjectCode(file) && !ownModelOf(file).itemCodeList().fillFile(file)) return {};
  // With statusDbCheck, an item that already has an entry in the status-code list is not posted
  // again, whichever statuses that entry holds.
  if (action_.statusDbCheck &&
      ownModelOf(file).statusCodeList().lookup(file.itemCode, file.projectCode, false) != nullptr) {
    return {};
  }
  int status = action_.statusId;
  if (action_.setStatus == 2) {
    const auto entry = action_.statusPrefixes.findMatch(file, nullptr, true, nullptr);
    status = entry ? entry->prefixFolder : -1;
  }
  debugLog("QuorvanePoster::postStatus %s%s statusid : %i", file.folder, file.name, status);
  FlowModel& model = action_.ownModel();
  QString statusName;
  {
    std::lock_guard lists(model.quorvaneListsLock);
    const int index = findStatusCodeIndex(model, status);
    // An unknown status id only leaves the name empty; the document is still posted with the id.
    if (index >= 0) statusName = model.statusCodes[std::size_t(index)]->name;
  }
  if (action_.kind() <= actionXmlToQuorvane) return statusName;
  const QString document = statusDocument(clientFor(model, postCreateQuorvaneDummy)->settings().importNamespace,
                                          importItemOf(model, file, status));
  // The result is not needed: a failed post is queued, and the finished log gets the status name
  // either way.
  postDocument(document, file, postCreateQuorvaneDummy, true);
  return statusName;
}

bool QuorvanePoster::uploadMetaData(File& file, int status) const {
  // Status 0 goes on only in Put mode and only until metaPosted is set. Another status, -1
  // included, goes on in every mode.
  if (status == 0 && (action_.metadataMode != metadataPut || file.extras().metaPosted)) return true;
  std::vector<std::pair<int, QString>> properties;
  {
    // The texts are copied out while the mutex is held, so the post below runs without blocking
    // other users of the list.
    storedItemCodesType& items = ownModelOf(file).itemCodeList();
    std::lock_guard lock(items.mutex());
    if (const itemCodeEntry* entry = items.lookup(file.itemCode, file.projectCode, false)) {
      for (const int id : action_.metaIds) {
        if (const auto text = entry->getMeta(id)) {
          properties.emplace_back(id, *text);
          continue;
        }
        debugLog("QuorvanePoster::uploadMetaData no stored data for id %i for %s%s", id, file.folder, file.name);
        // A field with no stored text is left out unless uploadEmptyMeta asks for it to be sent as
        // an empty text.
        if (action_.uploadEmptyMeta) properties.emplace_back(id, QString());
      }
    } else {
      debugLog("QuorvanePoster::uploadMetaData no metadata for %s%s", file.folder, file.name);
    }
  }
  // With a status to report, the document is posted even if it carries no properties.
  if (properties.empty() && status == 0) return true;
  FlowModel& model = action_.ownModel();
  const QString document = metadataDocument(clientFor(model, postMetaDummy)->settings().importNamespace,
                                            importItemOf(model, file, status), properties);
  if (postDocument(document, file, postMetaDummy, false)) {
    file.editExtras().metaPosted = true;
    return true;
  }
  // Reached when processing stopped before the post got its turn. A post that fails throws past
  // this point instead, because queueing is off.
  ActiveFilesLock lock = lockListOf(file);
  switchToRetry(file);
  return false;
}

void QuorvanePoster::requestMetaData(File& file) const {
  if (action_.metadataMode != metadataGet) return;
  {
    storedItemCodesType& items = ownModelOf(file).itemCodeList();
    std::lock_guard lock(items.mutex());
    if (itemCodeEntry* entry = items.lookup(file.itemCode, file.projectCode, false)) {
      // Old values go before the request, so after a failed fetch none of them can be taken for
      // fresh ones. The mutex is released again before the client is called.
      for (const int id : action_.metaIds) entry->removeMeta(id);
    }
  }
  const std::shared_ptr<QuorvaneClient> client = action_.ownModel().quorvaneClient();
  if (!client || !client->getMetaData(file.projectCode, file.itemCode, 0, &file)) {
    throwW("Error getting metadata from Quorvane");
  }
}

bool QuorvanePoster::postDocument(QString document, File& file, int kind, bool queueOnFailure) const {
  // The repair must come before the conversion, as the length below counts the UTF-8 bytes
  // actually sent: one "é" counts as 2.
  repairAttributeValues(document);
  file.editExtras().postData = document.toUtf8();
  file.editExtras().postDataLength = std::uint32_t(file.extras().postData.size());
  if (!queueOnFailure) return postBuffer(file, kind, false);
  try {
    return postBuffer(file, kind, false, true);
  } catch (const CWException& e) {
    // Queued by the client: it goes before every later post.
    debugLog("QuorvanePoster::postDocument with bQueueFailed==true %s", e.message());
    return false;
  }
}

bool QuorvanePoster::postBuffer(File& file, int kind, bool deleteTempFile, bool queueOnFailure) const {
  FlowModel& model = action_.ownModel();
  const std::shared_ptr<QuorvaneClient> client = clientFor(model, kind);
  // One request to Quorvane at a time; a stop of processing ends the wait.
  std::unique_lock turn(client->requestLock(), std::defer_lock);
  // A blocking lock could not notice a stop, so the turn is tried again every 50 milliseconds.
  // Giving up leaves the post data on the file.
  while (!turn.try_lock()) {
    if (!model.runState().processingAllowed.load()) {
      debugLog("Stopaction in QuorvanePoster::postBuffer(%i)", kind);
      return false;
    }
    std::this_thread::sleep_for(turnPoll);
  }
  postRecordType post(file.extras().postData, kind);
  post.itemCode = file.itemCode;
  post.projectCode = file.projectCode;
  post.status = action_.getStatusToSet(file);
  const auto dropPostData = [&file] {
    file.editExtras().postData.clear();
    file.editExtras().postDataLength = 0;
  };
  try {
    client->postXML(post, queueOnFailure);
  } catch (const CWException&) {
    // Queued by the client, or kept on the file so that its retry posts the
    // same bytes.
    if (queueOnFailure) dropPostData();
    throw;
  }
  dropPostData();
  // The turn ends before the disk work, so other posts need not wait for it. When the post throws,
  // the lock's destructor releases it.
  turn.unlock();
  // The post has already succeeded here, so a file that cannot be deleted is logged and the result
  // stays true.
  if (deleteTempFile && !file.tempName.isEmpty() && QFile::exists(file.tempName) && !QFile::remove(file.tempName)) {
    writelog("Could not delete temporary file %s", file.tempName);
  }
  return true;
}

}  // namespace actions
