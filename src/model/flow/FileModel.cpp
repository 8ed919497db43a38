/*
 * Finds the flow model behind a file and hands out that model's settings, queue wakes and item
 * codes. Every getter goes through flowModelOf, and each decides for itself what a file without a
 * model gets: an exception, default settings or null.
 */
#include "model/files/FileModel.h"

#include "app/CWException.h"
#include "model/files/File.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/flow/TemplateNode.h"

// The template is asked first; one without a model falls through to the hot folder.
FlowModel* flowModelOf(const File& file) {
  if (const templateType* fileTemplate = file.fileTemplate()) {
    if (FlowModel* model = fileTemplate->flowModel()) return model;
  }
  return file.hotFolder ? file.hotFolder->flowModel() : nullptr;
}

FlowModel& ownModelOf(const File& file) {
  FlowModel* model = flowModelOf(file);
  if (!model) throwW("%s%s belongs to no flow", file.folder, file.name);
  return *model;
}

ProcessingSettings processingSettingsOf(const File& file) {
  const FlowModel* model = flowModelOf(file);
  return model ? model->processingSettings() : ProcessingSettings();
}

const FileQueueWakes* fileQueueWakesOf(const File& file) {
  const FlowModel* model = flowModelOf(file);
  return model ? &model->fileQueueWakes() : nullptr;
}

storedItemCodesType* itemCodesOf(const File& file) {
  FlowModel* model = flowModelOf(file);
  return model ? &model->itemCodeList() : nullptr;
}
