/*
 * Lists the files in work that an edit of the flow tree would strand, and later sends the listed
 * ones to fail. Listing and failing take the active-files lock separately, with the operator's
 * decision able to fall between them. The list therefore carries file ids rather than pointers,
 * and failAffectedFiles looks the files up and tests their state again.
 */
#include "model/flow/AffectedFiles.h"

#include "app/Logs.h"
#include "model/files/ActiveFiles.h"
#include "model/files/File.h"
#include "model/flow/FlowModel.h"
#include "model/flow/TemplateNode.h"

#include <algorithm>
#include <functional>

namespace {

// Climbs the parent links from the element; the root itself counts as within, and a null element
// gives false.
bool liesWithin(const FlowNode* element, const FlowNode& root) {
  for (; element; element = element->parent) {
    if (element == &root) return true;
  }
  return false;
}

AffectedFiles collect(FlowModel& model, const std::function<bool(const File&)>& affected, const QString& reason) {
  AffectedFiles listed;
  const ActiveFilesLock lock = model.activeFiles().lock();
  for (const auto& file : model.activeFiles().records()) {
    if (!affected(*file)) continue;
    listed.files.push_back({file->id(), file->folder + file->name, reason});
    // Set as soon as one listed file is held and never cleared by later ones.
    listed.heldByWorker = listed.heldByWorker || fileHeldByWorker(file->state());
  }
  return listed;
}

}  // namespace

AffectedFiles listAffectedFiles(FlowModel& model, const FlowNode& node, const FlowGroup* flow) {
  // A folder leaving a flow that is not its parent keeps its templates.
  if (node.type == nodeTypeFolder && flow && flow != node.parent) return {};
  const QString reason = node.type == nodeTypeTemplate ? QStringLiteral("Error 30: The file's template has been removed from folder")
                                                       : QStringLiteral("Error 31: The file's folder has been removed");
  // A file is affected by its template or by its fail element, so one whose template stays can
  // still be listed.
  return collect(
      model,
      [&](const File& file) { return liesWithin(file.fileTemplate(), node) || liesWithin(file.extras().failNode, node); },
      reason);
}

AffectedFiles listActionFiles(FlowModel& model, const templateType& fileTemplate, int index) {
  return collect(
      model, [&](const File& file) { return file.fileTemplate() == &fileTemplate && file.actionIndex() == index; },
      QStringLiteral("Error 29: The file's active action has been deleted"));
}

int failAffectedFiles(FlowModel& model, const AffectedFiles& listed, const FlowNode* removed) {
  int sent = 0;
  const ActiveFilesLock lock = model.activeFiles().lock();
  std::vector<FileId> ids;
  for (const AffectedFile& entry : listed.files) ids.push_back(entry.id);
  const std::vector<File*> found = model.activeFiles().filesWithIds(ids);
  for (File* file : found) {
    // A worker may have taken the file since it was listed; such a file is left alone and not
    // counted in the result.
    if (fileHeldByWorker(file->state())) continue;
    // The lookup used the ids of this same list, so each file has its entry here.
    const auto entry = std::find_if(listed.files.begin(), listed.files.end(), [&](const AffectedFile& e) { return e.id == file->id(); });
    debugLog("file %s%s fails: %s", file->folder, file->name, entry->reason);
    // Chooses the fail element while the template is still the file's.
    file->setText(entry->reason, true);
    // Must follow setText, which may have just chosen a fail element inside the part being
    // removed; the file would otherwise keep a pointer to it.
    if (removed && liesWithin(file->extras().failNode, *removed)) file->editExtras().failNode = nullptr;
    if (!file->failure().actionsDone.isEmpty()) file->editFailure().actionsDone.clear();
    file->setActivationTick(File::noActivation);
    file->queueForWorker();
    ++sent;
  }
  return sent;
}
