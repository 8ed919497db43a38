/*
 * Settles where a file goes before the copy starts: folder and name become a path, then either the
 * fail-folder branch picks a free name or prepareTarget applies the overwrite rule and may change
 * the path. Only the settled path and replace flag go to copyFile, and a Mac companion is made
 * last, on the finished copy.
 */
#include "engine/copy/Delivery.h"

#include "app/Logs.h"
#include "app/MacResources.h"
#include "engine/copy/TargetNames.h"

#include <QFileInfo>

namespace copyengine {

DeliveryResult deliverFile(const DeliveryRequest& request, const CopyControl& control) {
  QString target = targetPathIn(request.targetFolder, request.name);
  bool replace = false;
  if (request.uniqueNumber) {
    debugLog("moving file to fail folder (%s) %s", target, request.source);
    // QFileInfo::exists follows links and is false for a dangling one, so the link itself is
    // tested too. In this branch `replace` stays false, even for a free name.
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
      target = makeUniqueName(request.targetFolder, request.name, *request.uniqueNumber);
    }
  } else {
    const PreparedTarget prepared =
        prepareTarget(request.rule, target, request.modified, platform::currentLocalDateTime(), request.backupCleanUp);
    target = prepared.path;
    replace = prepared.replaceExisting;
  }

  CopyRequest copy;
  copy.source = request.source;
  copy.target = target;
  copy.replaceExisting = replace;
  copy.move = request.move;
  copy.fromTempFolder = request.fromTempFolder;
  copy.modified = request.modified;
  copy.knownHash = request.knownHash;
  copy.writeThrough = request.writeThrough;
  copy.writeHashStream = !request.noads;
  copy.noCompanion = request.noCompanion;
  DeliveryResult result;
  result.copy = copyFile(copy, control);
  // After the copy, which brought the streams along (the original wrote the
  // companion first, from the source).
  if (request.macCompanion) createMacOSXResource(result.copy.target, result.copy.target);
  result.name = QFileInfo(target).fileName();
  return result;
}

}  // namespace copyengine
