// What the filename-template dialogs share: the model whose template list
// they edit, the way to open the next dialog, the simple mode, how the
// settings are saved and the last name tested (kept between tests).
#pragma once

#include <QString>

#include <functional>

class FlowModel;

namespace dialogs {

class SubDialogs;

struct TemplateDialogContext {
  FlowModel& model;
  SubDialogs& dialogs;
  bool simpleMode = false;
  std::function<void()> saveSettings;
  QString testFileName;
};

}  // namespace dialogs
