// The export dialog (433, "Save flow"): the flow file's path and the base
// folders below which paths are written relative. Save writes the file.
#pragma once

#include "dialogs/presenters/CToolTipDlg.h"

#include <functional>

class FlowGroup;
class SettingsFile;

namespace dialogs {

class Prompts;

class CSaveFlowDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdSaveFlow = 433;
  static constexpr int basePathsEdit = 1326;
  static constexpr int saveAsEdit = 1324;
  static constexpr int browseButton = 1023;

  // `beforeSave` runs just before the file is written (the diagram's
  // places go into the model); a cancelled dialog changes nothing.
  CSaveFlowDlg(SettingsFile& settings, FlowGroup& flow, QString flowsFolder, Prompts& prompts,
               std::function<void()> beforeSave = {});
  QString okButtonText() const override { return QStringLiteral("Save"); }
  void onInit() override;
  void onCommand(int id) override;
  // An existing file is replaced only when the operator says so; No keeps
  // the dialog open.
  void onOK() override;

 private:
  SettingsFile& settings_;
  FlowGroup& flow_;
  QString flowsFolder_;
  Prompts& prompts_;
  std::function<void()> beforeSave_;
};

}  // namespace dialogs
