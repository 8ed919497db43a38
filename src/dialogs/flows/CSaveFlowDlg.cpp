/*
 * Proposes a file path and the flow's base paths, lets Browse replace the path, and exports the
 * flow on OK. onOK reads both edits only then, and its checks throw before beforeSave_ and the
 * export run, so a refused save has written nothing.
 */
#include "dialogs/flows/CSaveFlowDlg.h"

#include "app/CWException.h"
#include "dialogs/presenters/Prompts.h"
#include "model/flow/FlowGroup.h"
#include "model/settings/FlowExport.h"

#include <QDir>
#include <QFileInfo>

namespace dialogs {

CSaveFlowDlg::CSaveFlowDlg(SettingsFile& settings, FlowGroup& flow, QString flowsFolder, Prompts& prompts,
                           std::function<void()> beforeSave)
    : CToolTipDlg(dialogIdSaveFlow, true, QStringLiteral("Save flow"),
                  {{basePathsEdit, ControlKind::edit, QStringLiteral("Basepaths")},
                   {saveAsEdit, ControlKind::edit, QStringLiteral("Save as")},
                   {browseButton, ControlKind::button, QStringLiteral("Browse")}}),
      settings_(settings), flow_(flow), flowsFolder_(std::move(flowsFolder)), prompts_(prompts),
      beforeSave_(std::move(beforeSave)) {
  setFocusControl(saveAsEdit);
}

void CSaveFlowDlg::onInit() {
  setText(saveAsEdit, QDir(flowsFolder_).filePath(flowFileName(flow_.name)));
  setText(basePathsEdit, flow_.basepath);
}

void CSaveFlowDlg::onCommand(int id) {
  if (id != browseButton) return;
  // A cancelled file choice leaves the typed path as it is.
  if (const auto chosen = prompts_.chooseFile(QStringLiteral("Save flow"), QStringLiteral("XML (*.xml)"), true)) {
    setText(saveAsEdit, *chosen);
  }
}

void CSaveFlowDlg::onOK() {
  // Trimmed before the check, so a path of blanks counts as empty.
  const QString path = text(saveAsEdit).trimmed();
  if (path.isEmpty()) throwCode(saveAsEdit, "Please enter a filename");
  const QString overwrite = QStringLiteral("Overwrite existing file %1").arg(path);
  // Asked once and used twice: for the question here and as the export's last argument, so both
  // rest on the same answer.
  const bool exists = QFileInfo::exists(path);
  if (exists && !prompts_.askYesNo(overwrite)) throwCode(saveAsEdit, "%s", overwrite);
  if (beforeSave_) beforeSave_();
  exportFlow(settings_, flow_, flowBaseFolders(text(basePathsEdit)), path, exists);
}

}  // namespace dialogs
