/*
 * Picks a source and a target folder and writes activation files into the target, either directly
 * for one chosen file or through the list dialog for a scan. The target is kept as a folder
 * pointer with its path in a label, whereas the source exists only as its label's text. Both ways
 * of activating first require a target that is not remote.
 */
#include "dialogs/tools/CActivateFilesDlg.h"

#include "actions/import/ActivationFileWriter.h"
#include "dialogs/presenters/Prompts.h"
#include "dialogs/tools/CActivateFilesListDlg.h"
#include "model/flow/ActionNodeBase.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/flow/TemplateNode.h"
#include "platform/Format.h"

#include <QFileInfo>

namespace dialogs {

namespace {

constexpr int importTypeActivationXml = 4;
const QString activateNoSourceYet = QStringLiteral("(Click browse to select a folder)");
const QString activateNoTargetText = QStringLiteral("Please select a target folder that has an Import Action with XML activation");

}  // namespace

// One matching action in one template is enough. Children of other types are skipped before the
// cast, which is valid only for template nodes.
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
                  {{0, ControlKind::group, QStringLiteral("Source folder")},
                   {sourceText, ControlKind::label, {}},
                   {browseSource, ControlKind::button, QStringLiteral("Browse")},
                   {recursiveCheck, ControlKind::check, QStringLiteral("Scan recursively")},
                   {0, ControlKind::group, QStringLiteral("Wildcard search")},
                   {patternEdit, ControlKind::edit, {}},
                   {findFiles, ControlKind::button, QStringLiteral("Find Files")},
                   {0, ControlKind::group, QStringLiteral("Destination folder")},
                   {targetText, ControlKind::label, {}},
                   {browseTarget, ControlKind::button, QStringLiteral("Browse")},
                   {activateSingleFile, ControlKind::button, QStringLiteral("Activate Single File")}}),
      model_(model), prompts_(prompts), hooks_(std::move(hooks)) {}

// Preselects a target only when there is no choice to make: with two qualifying folders the
// pointer holds the later one, but the count of 2 leaves the target empty, just as 0 does.
void CActivateFilesDlg::onInit() {
  setText(sourceText, activateNoSourceYet);
  setText(patternEdit, QStringLiteral("*.*"));
  setChecked(recursiveCheck, true);
  FolderNode* only = nullptr;
  int qualifying = 0;
  for (const auto& folder : model_.folders()) {
    if (!isActivationTarget(*folder)) continue;
    only = folder.get();
    ++qualifying;
  }
  setTarget(qualifying == 1 ? only : nullptr);
}

// Sets pointer and label together, so the path shown is that of the folder written to; null clears
// both.
void CActivateFilesDlg::setTarget(FolderNode* folder) {
  target_ = folder;
  setText(targetText, folder ? folder->path() : QString());
}

void CActivateFilesDlg::onCommand(int id) {
  if (id == browseTarget && hooks_.chooseFolder) {
    // A cancelled choice returns null and keeps the earlier target.
    if (FolderNode* chosen = hooks_.chooseFolder()) setTarget(chosen);
    requestPush();
  }
  if (id == browseSource) {
    // The placeholder in the label is not a path, so the chooser then gets an empty start folder.
    const QString current = text(sourceText) == activateNoSourceYet ? QString() : text(sourceText);
    if (const std::optional<QString> folder = prompts_.chooseFolder(QStringLiteral("Source folder"), current)) {
      setText(sourceText, *folder);
      requestPush();
    }
  }
  if (id == findFiles) findFilesToActivate();
  if (id == activateSingleFile) activateOneFile();
}

// A remote folder has no folder here to write into.
bool CActivateFilesDlg::hasFileTarget() const { return target_ && !target_->isFtp(); }

void CActivateFilesDlg::findFilesToActivate() {
  const QString source = text(sourceText);
  const bool sourceFound = source != activateNoSourceYet && !source.isEmpty() && QFileInfo(source).isDir();
  // The source is reported first: when both folders are unusable, the message asks for the source,
  // and the target's turn comes on the next try.
  if (!sourceFound || !hasFileTarget()) {
    prompts_.message(sourceFound ? activateNoTargetText : QStringLiteral("Please select a valid source folder to search"));
    return;
  }
  const QString pattern = text(patternEdit).trimmed();
  // A pattern of blanks is trimmed to nothing and becomes "*". The list lives on this stack frame,
  // so runList must be done with it when it returns.
  CActivateFilesListDlg list(target_->path(),
                             {source, pattern.isEmpty() ? QStringLiteral("*") : pattern, checked(recursiveCheck)},
                             hooks_.report);
  list.setTreeImages(hooks_.treeImages);
  if (hooks_.runList) hooks_.runList(list);
}

void CActivateFilesDlg::activateOneFile() {
  // Tested before the file chooser opens, so no file is chosen without a place to write its
  // activation file.
  if (!hasFileTarget()) {
    prompts_.message(activateNoTargetText);
    return;
  }
  const std::optional<QString> source = prompts_.chooseFile(QStringLiteral("Activate file"), QStringLiteral("All (*)"), false);
  if (!source) return;
  QString error;
  // On failure the writer's error text is shown and nothing is reported to the status bar.
  if (!actions::writeActivationFile(target_->path(), *source, &error)) {
    prompts_.message(error);
    return;
  }
  if (hooks_.report) hooks_.report(platform::formatText("Wrote activation file for %s", *source));
}

}  // namespace dialogs
