// The model a file in work belongs to: that of its hot folder, or of its
// template when it came from no folder; null for a record of neither (one a
// test makes on its own).
#pragma once

#include "model/File.h"
#include "model/FlowModel.h"
#include "model/FolderNode.h"
#include "model/TemplateNode.h"

inline FlowModel* modelOfFile(const File& file) {
  if (file.hotFolder && file.hotFolder->listModel) return file.hotFolder->listModel;
  return file.fileTemplate() ? file.fileTemplate()->flowModel() : nullptr;
}

// The processing settings of the file's engine (the defaults without one).
inline ProcessingSettings processingSettingsOf(const File& file) {
  const FlowModel* model = modelOfFile(file);
  return model ? model->processingSettings() : ProcessingSettings();
}
