/*
 * Holds a file back while a similar one is on its way to Quorvane and lets it go once that upload
 * is confirmed. checkSimilarUpload chooses the wait type at intake, from the remembered uploads
 * first and then from the files in work; waitForSimilarUpload turns that type into a state, a
 * timer or a wake-up; rememberConfirmedUpload releases the waiting files. The wait type links the
 * three: waitTimed can run out, waitSimilarUpload has no time-out, waitNone goes on.
 * checkSimilarUpload and rememberConfirmedUpload take the active-files lock themselves, while
 * waitForSimilarUpload expects its caller to hold it.
 */
#include "engine/upload/SimilarUpload.h"

#include "app/Logs.h"
#include "engine/processing/FilesInWork.h"
#include "engine/upload/UploadEnvironment.h"
#include "model/flow/ActionNodeBase.h"
#include "model/files/ActiveFiles.h"
#include "model/files/File.h"
#include "model/files/FileQueues.h"
#include "model/flow/TemplateNode.h"
#include "platform/Clock.h"

#include <algorithm>

namespace {

using RememberedUpload = RememberedUploads::Entry;

// The entry is filled by position, so this order must match the fields of Entry. The tick is the
// start of its age in rememberedMatch.
RememberedUpload rememberedFrom(const File& file) {
  return {file.hotFolder, file.projectCode, file.itemCode, platform::tickCount()};
}

bool uploadsToQuorvane(const ActionNodeBase* action) {
  return action != nullptr && action->kind() == actionUploadQuorvane;
}

const FolderNode* destinationOf(const ActionNodeBase& action) { return action.folderLinks().destination; }

// `file` waits at an upload for a similar file from the upload's folder.
bool waitsFor(const File& file, const RememberedUpload& upload) {
  // The two folders are of different kinds: the waiting file's destination is compared with the
  // folder the uploaded file came from. Codes match whatever their case, so "AB12" equals "ab12".
  const ActionNodeBase* action = file.getCurrentAction();
  return uploadsToQuorvane(action) && action->waitFile && destinationOf(*action) == upload.folder &&
         file.projectCode.compare(upload.projectCode, Qt::CaseInsensitive) == 0 &&
         file.itemCode.compare(upload.pageText, Qt::CaseInsensitive) == 0;
}

// The first upload to Quorvane of the file's template.
const ActionNodeBase* firstUpload(const File& file) {
  const templateType* node = file.fileTemplate();
  if (node == nullptr) return nullptr;
  for (const ActionNodeBase* action : node->actions()) {
    if (uploadsToQuorvane(action)) return action;
  }
  return nullptr;
}

// Entries that are too old are erased on the way to the match, so the list shrinks as it is used;
// those behind the first match stay for a later call. The caller must hold the active-files lock.
bool rememberedMatch(RememberedUploads& remembered, const File& file, const ActionNodeBase& upload) {
  auto& uploads = remembered.entries;
  const std::uint64_t now = platform::tickCount();
  // A negative setting counts as 0; cast directly it would become a huge limit. An age equal to
  // the limit still matches: with 5000, an entry of 5000 ms stays and one of 5001 ms goes.
  const auto limit = std::uint64_t(std::max<std::int64_t>(remembered.keepMs, 0));
  for (auto it = uploads.begin(); it != uploads.end();) {
    if (now - it->tick > limit) {
      it = uploads.erase(it);
      continue;
    }
    if (destinationOf(upload) == it->folder && file.projectCode.compare(it->projectCode, Qt::CaseInsensitive) == 0 &&
        file.itemCode.compare(it->pageText, Qt::CaseInsensitive) == 0) {
      return true;
    }
    ++it;
  }
  return false;
}

}  // namespace

void waitForSimilarUpload(File& file, std::uint64_t timeoutMs) {
  file.uploadKind = uploadToQuorvane;
  // A wait that timed out is treated like no wait: the file is uploaded although no confirmation
  // came.
  if (file.waitType == waitNone || file.waitType == waitSimilarUploadTimedOut) {
    file.setState(fileUploadQueue);
    wakeFileQueue(file, uploadQueue(uploadToQuorvane));
    return;
  }
  file.setState(fileWaiting);
  // A wait for a similar file known to be in work gets neither message nor timer;
  // rememberConfirmedUpload ends it.
  if (file.waitType != waitTimed) return;
  file.editFailure().message = QStringLiteral("waiting for similar upload");
  if (timeoutMs == 0) {
    file.setActivationTick(File::noActivation);
  } else {
    file.setTimer(timeoutMs, true, waitTimed);
    noteTimedFile(file, file.activationTick());
  }
}

void checkSimilarUpload(ActiveFiles& list, File& file) {
  const ActionNodeBase* upload = firstUpload(file);
  if (upload == nullptr) return;
  ActiveFilesLock lock = list.lock();
  const ActiveFiles::Records& files = list.records();
  if (upload->waitFile) {
    file.waitType = waitTimed;
    if (rememberedMatch(list.rememberedUploads(), file, *upload)) {
      file.waitType = waitNone;
      debugLog("an old upload matched the new one %s%s , so new file wont wait %x", file.folder, file.name,
               traceAddress(&file));
    }
  }
  if (file.waitType == waitTimed) {
    for (const auto& record : files) {
      const File& other = *record;
      const ActionNodeBase* action = other.getCurrentAction();
      // Files in a timed wait are passed over. If they counted, two files could wait for each
      // other with no time-out left to end it.
      if (&other == &file || !other.fileTemplate() || !uploadsToQuorvane(action) || other.waitType == waitTimed) continue;
      if (other.hotFolder != destinationOf(*upload) || !file.matchesUpload(other)) continue;
      file.waitType = waitSimilarUpload;
      debugLog("an existing (unfinished %s%s) upload matched the new one %s%s , so new file wont time out %x", other.folder,
               other.name, file.folder, file.name, traceAddress(&file));
    }
  }
  // The wait itself begins when the file reaches its upload action.
  if (file.waitType != waitNone) return;
  // The new file does not wait itself, so its upload lies ahead. Files in a timed wait for uploads
  // from its folder now have something definite to wait for and lose their time-out.
  for (const auto& record : files) {
    File& other = *record;
    const ActionNodeBase* action = other.getCurrentAction();
    if (other.waitType != waitTimed || !uploadsToQuorvane(action) || destinationOf(*action) != file.hotFolder ||
        !file.matchesUpload(other)) {
      continue;
    }
    other.waitType = waitSimilarUpload;
    other.publishStatus();
    debugLog("moved a waiting file %s%s (move/copy to Quorvane) from timer queue to file queue %x", other.folder,
             other.name, traceAddress(&other));
  }
  wakeFileQueue(file, uploadQueue(uploadToQuorvane));
}

void rememberConfirmedUpload(ActiveFiles& list, File& file) {
  ActiveFilesLock lock = list.lock();
  // The loop below compares against this reference into the list, so nothing in it may add or
  // erase entries.
  const RememberedUpload& upload = list.rememberedUploads().entries.emplace_back(rememberedFrom(file));
  for (const auto& record : list.records()) {
    File& other = *record;
    if (&other == &file || other.state() != fileWaiting ||
        (other.waitType != waitTimed && other.waitType != waitSimilarUpload) || !waitsFor(other, upload)) {
      continue;
    }
    debugLog("the upload of %s%s is confirmed, %s%s no longer waits for it", file.folder, file.name, other.folder,
             other.name);
    // Wait type and activation tick are cleared together, so that no old time-out stays on a file
    // that goes on. The file returns to the action queue, not directly to the upload queue.
    other.waitType = waitNone;
    other.setActivationTick(File::noActivation);
    other.setState(fileReady);
    wakeFileQueue(other, FileQueue::performAction);
  }
}

void setRememberUploadsMs(ActiveFiles& list, std::int64_t milliseconds) {
  // A new time also applies to uploads remembered earlier, since their age is measured when
  // rememberedMatch looks at them.
  const ActiveFilesLock lock = list.lock();
  list.rememberedUploads().keepMs = milliseconds;
}
