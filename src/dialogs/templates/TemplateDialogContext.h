// What the filename-template dialogs share: the model whose template list
// they edit, the way to open the next dialog, the simple mode, how the
// settings are saved, the last name tested (kept between tests) and the
// diagram's pictures the template icons are chosen from (none: their numbers).
#pragma once

#include <QString>

#include <functional>

class FlowModel;

namespace controls {
class CPngImageList;
}

namespace dialogs {

class SubDialogs;

struct TemplateDialogContext {
  FlowModel& model;
  SubDialogs& dialogs;
  bool simpleMode = false;
  std::function<void()> saveSettings;
  QString testFileName;
  const controls::CPngImageList* icons = nullptr;
};

}  // namespace dialogs
