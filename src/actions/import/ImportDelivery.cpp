/*
 * Turns an action's overwrite settings and a file on disc into one copy engine request, and
 * separately tests whether a path falls under a set of local folders; the delivery does not run
 * that test itself.
 */
#include "actions/import/ImportDelivery.h"

#include "engine/copy/Delivery.h"
#include "model/flow/ActionNodeBase.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/scan/FoundFile.h"

#include <QDir>
#include <QFileInfo>

namespace actions {

void deliverImported(const ActionNodeBase& action, const QString& source, const QString& folder, const QString& name,
                     bool move) {
  copyengine::DeliveryRequest request;
  request.source = source;
  request.targetFolder = folder;
  request.name = name;
  request.move = move;
  request.fromTempFolder = false;
  request.rule = {action.overwriteMode(), action.overwriteVersion()};
  request.modified = FoundFile::fileTime(QFileInfo(source));
  request.noads = action.ownModel().processingSettings().noads;
  copyengine::deliverFile(request);
}

bool liesInside(const QString& path, const std::vector<const FolderNode*>& folders) {
  const QString resolved = QFileInfo(path).canonicalFilePath();
  // A path that cannot be resolved, such as one that does not exist, has an empty canonical form
  // and counts as outside.
  if (resolved.isEmpty()) return false;
  for (const FolderNode* folder : folders) {
    if (!folder || folder->isFtp() || folder->settings.remote) continue;
    QString root = QFileInfo(folder->path()).canonicalFilePath();
    if (root.isEmpty()) continue;
    // Without the closing slash, root /data/in would also accept /data/inbox/a.pdf.
    if (!root.endsWith(QLatin1Char('/'))) root += QLatin1Char('/');
    if (resolved.startsWith(root)) return true;
  }
  return false;
}

}  // namespace actions
