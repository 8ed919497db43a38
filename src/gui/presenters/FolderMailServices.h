// What the folder options' Alert and Fetch Mail pages reach through the
// window, without widgets: the options' alert defaults and which of mail
// and SMS they set up, the engine's alert services, SMS sending and sound
// player, the mail workers' environment, and the folder picker's answer as
// the chosen folder's number in the folder list. The window runs the
// dialogs (the wait window, the Get Email sheet, the folder list).
// GUI thread only.
#pragma once

#include <functional>

class FolderNode;

namespace dialogs {
struct AlertPageServices;
class CToolTipDlg;
class CToolTipSheetPage;
struct FetchMailServices;
struct FolderDialogHooks;
class Prompts;
}  // namespace dialogs

namespace gui {

class FrameBackend;

class FolderMailServices {
 public:
  struct View {
    // A dialog the Alert page opens (the SMS Test's wait window).
    std::function<int(dialogs::CToolTipDlg&)> runDialog;
    // The Get Email sheet, modal.
    std::function<void(dialogs::CToolTipSheetPage&)> runSheet;
    // The folder list with `current` chosen; null when cancelled.
    std::function<FolderNode*(FolderNode* current)> chooseFolder;
  };

  FolderMailServices(FrameBackend& backend, dialogs::Prompts& prompts, View view);

  void fillAlert(dialogs::AlertPageServices& services);
  void fillFetchMail(dialogs::FetchMailServices& services);
  // Both pages' hooks: they fill their services when they open.
  void fill(dialogs::FolderDialogHooks& hooks);

 private:
  FrameBackend& backend_;
  dialogs::Prompts& prompts_;
  View view_;
};

}  // namespace gui
