#include "dialogs/tools/CActivateFilesDlg.h"

#include "actions/import/ActivationFileWriter.h"
#include "dialogs/Prompts.h"
#include "model/flow/ActionNodeBase.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/flow/TemplateNode.h"
#include "platform/Format.h"

namespace dialogs {

namespace {

constexpr int importTypeActivationXml = 4;

}  // namespace

bool isActivationTarget(const FolderNode& folder) {
  for (const FlowNode* child : folder.children()) {
    if (child->type != nodeTypeTemplate) continue;
    for (const ActionNodeBase* action : static_cast<const templateType*>(child)->actions()) {
      if (action->kind() == actionImport && action->convertType == importTypeActivationXml) return true;
    }
  }
  return false;
}

CActivateFilesDlg::CActivateFilesDlg(FlowModel& model, Prompts& prompts, Hooks hooks)
    : CToolTipDlg(dialogIdActivateFiles, true, QStringLiteral("Activate files (for Import Action - Activation XML)"),
                  {{0, ControlKind::group, QStringLiteral("Destination folder")},
                   {targetText, ControlKind::label, {}},
                   {browseTarget, ControlKind::button, QStringLiteral("Browse")},
                   {activateSingleFile, ControlKind::button, QStringLiteral("Activate Single File")}}),
      model_(model), prompts_(prompts), hooks_(std::move(hooks)) {}

void CActivateFilesDlg::onInit() {
  FolderNode* only = nullptr;
  int qualifying = 0;
  for (const auto& folder : model_.folders()) {
    if (!isActivationTarget(*folder)) continue;
    only = folder.get();
    ++qualifying;
  }
  setTarget(qualifying == 1 ? only : nullptr);
}

void CActivateFilesDlg::setTarget(FolderNode* folder) {
  target_ = folder;
  setText(targetText, folder ? folder->path() : QString());
}

void CActivateFilesDlg::onCommand(int id) {
  if (id == browseTarget && hooks_.chooseFolder) {
    if (FolderNode* chosen = hooks_.chooseFolder()) setTarget(chosen);
    requestPush();
  }
  if (id == activateSingleFile) activateOneFile();
}

void CActivateFilesDlg::activateOneFile() {
  // A remote folder has no folder here to write into.
  if (!target_ || target_->isFtp()) {
    prompts_.message(QStringLiteral("Please select a target folder that has an Import Action with XML activation"));
    return;
  }
  const std::optional<QString> source = prompts_.chooseFile(QStringLiteral("Activate file"), QStringLiteral("All (*)"), false);
  if (!source) return;
  QString error;
  if (!actions::writeActivationFile(target_->path(), *source, &error)) {
    prompts_.message(error);
    return;
  }
  if (hooks_.report) hooks_.report(platform::formatText("Wrote activation file for %s", *source));
}

}  // namespace dialogs
