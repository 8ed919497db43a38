/*
 * Uploads a file's metadata and status to Quorvane, then leaves the file waiting until the upload
 * worker finishes it. Settings are read and written by one pair of methods that must stay in step.
 * doAction returns false on both of its paths, because the file is either on its retry path or
 * waiting.
 */
#include "actions/quorvane/AMoveCopyQuorvane.h"

#include "actions/ActionFactory.h"
#include "actions/quorvane/QuorvanePoster.h"
#include "app/Logs.h"
#include "engine/upload/SimilarUpload.h"
#include "model/files/ActiveFiles.h"
#include "model/files/File.h"
#include "model/files/FileListLock.h"
#include "model/flow/FlowModel.h"
#include "model/xml/CSave.h"

#include <algorithm>

namespace actions {

AMoveCopyQuorvane::AMoveCopyQuorvane(bool copyFlag) : ActionNode(kindInfo(actionUploadQuorvane), copyFlag) {
  setStatus = 1;
  overwriteRule = OverwriteMode::overwrite;
}

void AMoveCopyQuorvane::readKindAttributes(ElementAttributes& a, const ActionElementContext&) {
  overwriteRule = OverwriteMode::overwrite;
  // The XML holds seconds and the member milliseconds: 30 is read as 30000 and written back as 30.
  timeout = a.number(QStringLiteral("timeout")) * 1000;
  toFail = a.isOne(QStringLiteral("tofail"));
  const auto note = a.take(QStringLiteral("note"));
  if (const auto v = a.take(QStringLiteral("uploadtype"))) {
    uploadType = leadingNumber(*v);
  } else if (note) {
    // Without uploadtype, a note of 1 gives type 1 and another note type 0; with neither, the
    // member keeps its value.
    uploadType = leadingNumber(*note) == 1 ? 1 : 0;
  }
  waitFile = a.isOne(QStringLiteral("waitfile"));
}

unsigned AMoveCopyQuorvane::writeAttributes(CSave& out) const {
  addIntAttribute(out, "move", isCopy ? 0 : 1);
  if (waitFile) {
    addIntAttribute(out, "timeout", timeout / 1000);
    addIntAttribute(out, "tofail", toFail ? 1 : 0);
  }
  addIntAttribute(out, "uploadtype", uploadType);
  addIntAttribute(out, "waitfile", waitFile ? 1 : 0);
  // The wait folder is kept as the destination folder.
  return waitFile ? unsigned{capDestinationFolder} : 0u;
}

bool AMoveCopyQuorvane::doAction(File& file, ActionEnvironment& /*environment*/) {
  debugLog("processAction %s file: %s%s action nr : %i %x", QStringLiteral("movecopy to Quorvane"), file.folder, file.name,
           file.actionIndex(), traceAddress(&file));
  int status = statusId;
  if (setStatus == 2) {
    const auto entry = statusPrefixes.findMatch(file, nullptr, true, nullptr);
    // No matching prefix gives -1, which is not 0, so uploadMetaData still posts.
    status = entry ? entry->prefixFolder : -1;
  }
  // Type 2 skips this post unless metadataMode is 1. After false the file is already on its retry
  // path and must not be set waiting as well.
  if (!(uploadType == 2 && metadataMode != 1) && !QuorvanePoster(*this).uploadMetaData(file, status)) return false;
  ActiveFilesLock lock = lockListOf(file);
  // The upload worker finishes the file.
  waitForSimilarUpload(file, std::uint64_t(std::max(timeout, 0)));
  return false;
}

}  // namespace actions
