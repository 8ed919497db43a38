/*
 * Keeps the action index and the done flags of files in work in step with an edit of their
 * template's action list. Each function walks the active files, picks those of the given template
 * and shifts what lies at or behind the changed index. The functions take no lock and do not touch
 * the action list themselves, so the caller must hold the lock across both the edit and the shift.
 */
#include "model/flow/ActionShift.h"

#include "app/Logs.h"
#include "model/files/ActiveFiles.h"
#include "model/files/File.h"
#include "model/flow/TemplateNode.h"

#include <algorithm>

int actionIndexIn(const templateType& fileTemplate, const ActionNodeBase& action) {
  const std::vector<ActionNodeBase*> list = fileTemplate.actions();
  const auto found = std::find(list.begin(), list.end(), &action);
  return found == list.end() ? -1 : int(found - list.begin());
}

bool workerHoldsFileOf(const ActiveFiles& files, const templateType& fileTemplate) {
  return std::any_of(files.records().begin(), files.records().end(), [&](const auto& file) {
    return file->fileTemplate() == &fileTemplate && fileHeldByWorker(file->state());
  });
}

void actionLeaving(ActiveFiles& files, const templateType& fileTemplate, int index, const QString& failText) {
  // Copied: failing a file regroups it in the list.
  std::vector<File*> ofTemplate;
  for (const auto& file : files.records()) {
    if (file->fileTemplate() == &fileTemplate) ofTemplate.push_back(file.get());
  }
  for (File* file : ofTemplate) {
    // With index 2, a file at 3 moves to 2. A file at 2 keeps its number, which names the
    // following action once the list has closed up.
    if (file->actionIndex() > index) {
      file->setActionIndex(file->actionIndex() - 1);
      // The flags may be fewer than the actions, so one is removed only where it exists.
      if (file->failure().actionsDone.size() > index) file->editFailure().actionsDone.remove(index, 1);
    } else if (file->actionIndex() == index && !failText.isEmpty()) {
      debugLog("file %s%s fails: %s", file->folder, file->name, failText);
      // Chooses the fail element while the action is still the file's.
      file->setText(failText, true);
      if (!file->failure().actionsDone.isEmpty()) file->editFailure().actionsDone.clear();
      // Clears any pending activation time before the file is queued.
      file->setActivationTick(File::noActivation);
      file->queueForWorker();
    }
  }
}

void actionEntered(ActiveFiles& files, const templateType& fileTemplate, int index) {
  for (const auto& file : files.records()) {
    if (file->fileTemplate() != &fileTemplate) continue;
    if (!file->failure().actionsDone.isEmpty()) {
      QByteArray& actionsDone = file->editFailure().actionsDone;
      // The position is capped at the end of the flags: index 5 with three flags appends a fourth.
      actionsDone.insert(std::min<qsizetype>(index, actionsDone.size()), '\0');
    }
    // Unlike the leaving case, a file exactly at the index moves too, because its action was
    // pushed from there to the next place.
    if (file->actionIndex() >= index) file->setActionIndex(file->actionIndex() + 1);
  }
}


void waitingActionEntered(ActiveFiles& files, const templateType& fileTemplate, int index) {
  for (const auto& file : files.records()) {
    if (file->fileTemplate() != &fileTemplate) continue;
    if (!file->failure().actionsDone.isEmpty()) file->editFailure().actionsDone.clear();
    // Done for every file of the template, also those before the index; only the index shift below
    // depends on position.
    file->setState(filePackageReady);
    if (file->actionIndex() >= index) file->setActionIndex(file->actionIndex() + 1);
  }
}
