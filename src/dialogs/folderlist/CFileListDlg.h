// "Files with error" (220): the files in work that an element's removal
// would leave without their template. The operator sends them to their fail
// folder ("To Fail"), deletes their temporary files, keeps them (when the
// element's files can go on without it) or cancels the removal (when a
// question opened the list). The dialog only reports the answer; its caller
// acts on the files through the engine's functions, under their lock.
#pragma once

#include "dialogs/presenters/CToolTipDlg.h"
#include "model/flow/AffectedFiles.h"

namespace dialogs {

class CFileListDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdFileList = 220;
  static constexpr int fileTable = 1027;
  static constexpr int deleteTemporaryButton = 1074;
  static constexpr int keepButton = 1352;
  // The answers.
  static constexpr int toFail = IDOK;
  static constexpr int deletedTemporary = deleteTemporaryButton;
  static constexpr int keepFiles = keepButton;
  static constexpr int cancelDelete = IDCANCEL;

  // `question` (empty: none) becomes the caption and shows "Cancel Delete".
  CFileListDlg(AffectedFiles files, QString question, bool keepPossible);

  const AffectedFiles& files() const { return files_; }
  int answer() const { return answer_; }

  bool hasCancelButton() const override { return !question_.isEmpty(); }
  QString okButtonText() const override { return QStringLiteral("To Fail"); }
  void onInit() override;
  void onOK() override { answer_ = toFail; }
  void onCommand(int id) override;

 private:
  AffectedFiles files_;
  QString question_;
  bool keepPossible_;
  int answer_ = cancelDelete;
};

}  // namespace dialogs
