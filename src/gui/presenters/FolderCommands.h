// The folder options sheet of a folder box and the folder dialogs' questions
// to the window, without widgets: when the sheet may open, the last folder
// browsed kept in the profile, the files in work a change of the folder
// would strand, and the duplicates check of the waiting files. The window
// runs the sheet and the file list. GUI thread only.
#pragma once

#include "dialogs/folders/FolderDialogHooks.h"

#include <QString>

#include <functional>

class FolderNode;
struct AffectedFiles;

namespace dialogs {
class Prompts;
}

namespace platform {
class IniProfile;
}

namespace gui {

class FrameBackend;

class FolderCommands {
 public:
  struct View {
    // The folder options sheet of `folder` (none: a new box), whose Browse
    // starts at and updates `lastFolder`; the folder on OK, else null.
    std::function<FolderNode*(FolderNode* folder, QString& lastFolder)> runFolderOptions;
    // The file list dialog's answer for the files a change would strand.
    std::function<int(const QString& question, const AffectedFiles& files)> fileList;
    std::function<void(const QString&)> status;
  };

  FolderCommands(FrameBackend& backend, dialogs::Prompts& prompts, platform::IniProfile& profile, View view);

  // The sheet of a folder box (none: a new box), unless the folder's flow
  // runs while processing runs (the status bar says why); the folder on OK.
  FolderNode* folderOptions(FolderNode* folder);
  // Asks `question` before the folder changes (the file list when files in
  // work would lose their folder); false: it stays as it is.
  bool mayChange(const QString& question, FolderNode& folder);
  // The waiting files of the folder listed twice: the report, and Delete
  // when the list offers it, run by `runDeleting`.
  void checkDuplicates(FolderNode& folder, const dialogs::RunDeleting& runDeleting);

 private:
  FrameBackend& backend_;
  dialogs::Prompts& prompts_;
  platform::IniProfile& profile_;
  View view_;
};

}  // namespace gui
