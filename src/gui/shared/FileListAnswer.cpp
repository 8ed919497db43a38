/*
 * Maps the file list dialog's answer to an action on the listed files and tells the caller whether
 * the removal may proceed.
 */
#include "gui/shared/FileListAnswer.h"

#include "dialogs/folderlist/CFileListDlg.h"
#include "gui/shared/FrameBackend.h"
#include "model/flow/AffectedFiles.h"

namespace gui {

bool removalMayGoOn(int answer, const AffectedFiles& listed, const FlowNode& removed, FlowModel& model,
                    FrameBackend& backend) {
  using dialogs::CFileListDlg;
  switch (answer) {
    case CFileListDlg::toFail:
      failAffectedFiles(model, listed, &removed);
      return true;
    case CFileListDlg::deletedTemporary: {
      std::vector<FileId> ids;
      for (const AffectedFile& file : listed.files) ids.push_back(file.id);
      backend.deleteFilesInWork(ids);
      return true;
    }
    case CFileListDlg::keepFiles:
      return true;
    // Any answer not named above also stops the removal and leaves the files untouched.
    default:
      return false;
  }
}

}  // namespace gui
