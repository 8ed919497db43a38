/*
 * Resolves a file's flow model and settles what a missing one means: null, an exception, or
 * default processing settings.
 */
#include "model/FileModel.h"

#include "app/CWException.h"
#include "model/File.h"
#include "model/FlowModel.h"
#include "model/FolderNode.h"
#include "model/TemplateNode.h"

FlowModel* flowModelOf(const File& file) {
  if (const templateType* fileTemplate = file.fileTemplate()) {
    // A template that belongs to no model does not end the search; the hot folder is still tried.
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
