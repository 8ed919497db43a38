/*
 * Lists the affected files with their reasons and keeps one answer for the caller. The answer
 * starts as cancelDelete, so it holds unless a button sets another.
 */
#include "dialogs/folderlist/CFileListDlg.h"

namespace dialogs {

CFileListDlg::CFileListDlg(AffectedFiles files, QString question, bool keepPossible)
    : CToolTipDlg(dialogIdFileList, true, QStringLiteral("Files with error"),
                  {{fileTable, ControlKind::table, QStringLiteral("File\tFail Reason")},
                   {deleteTemporaryButton, ControlKind::button, QStringLiteral("Delete temporary Files")},
                   {keepButton, ControlKind::button, QStringLiteral("Keep Files")}}),
      files_(std::move(files)), question_(std::move(question)), keepPossible_(keepPossible) {
  if (!question_.isEmpty()) setCaption(question_);
}

void CFileListDlg::onInit() {
  ControlState& table = control(fileTable);
  for (const AffectedFile& file : files_.files) table.items << file.shownName + QLatin1Char('\t') + file.reason;
  setShown(keepButton, keepPossible_);
}

void CFileListDlg::onCommand(int id) {
  if (id != deleteTemporaryButton && id != keepButton) return;
  answer_ = id;
  // Both buttons end the form with IDOK, as To Fail does; the caller has to tell them apart by
  // answer().
  endForm(IDOK);
}

}  // namespace dialogs
