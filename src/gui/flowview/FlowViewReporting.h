// What the flow view reports through and the window's dialogs it runs: the
// main frame fills it, the diagram's own tests leave parts unset. Plain
// functions, so the view's presenters use it without widgets.
#pragma once

#include "dialogs/actionpages/ActionSheetHost.h"
#include "gui/flowview/NodeMenus.h"

#include <QString>

#include <functional>
#include <optional>

struct AffectedFiles;
class FolderNode;
class templateType;
class virtualAction;

namespace gui {

struct FlowViewReporting {
  // The main frame's status text and message box.
  std::function<void(const QString&)> statusText;
  std::function<void(const QString&)> messageBox;
  // A yes/no question; true for yes.
  std::function<bool(const QString&)> confirm;
  // The command chosen from a node menu, 0 for none (unset: the menu pops
  // up at the pointer).
  std::function<int(const NodeMenu&)> chooseCommand;
  // The selection of folder boxes changed (or the diagram was emptied).
  std::function<void()> foldersSelected;
  // The file list dialog on the files in work a removal would leave
  // without their element; its answer (unset: the removal is cancelled).
  std::function<int(const QString& question, const AffectedFiles& files, bool keepPossible)> fileList;
  // The virtual-action dialog on a new link from `source` to `destination`
  // (edited null) or on `edited`; true on OK (unset: nothing changes).
  std::function<bool(FolderNode& source, virtualAction* edited, FolderNode* destination)> editVirtualAction;
  // The folder list on `current`; the chosen folder, null when cancelled.
  std::function<FolderNode*(FolderNode* current)> chooseFolder;
  // "Select filename template" on a folder: for a new template node (none)
  // or the one whose filename template changes. True when it ended with OK.
  std::function<bool(FolderNode&, templateType*)> selectTemplate;
  // "Template order" of a folder; true when it ended with OK.
  std::function<bool(FolderNode&)> orderTemplates;
  // The folder options sheet for a folder (none: a new box); the folder
  // the box stands for after OK, null when cancelled or refused.
  std::function<FolderNode*(FolderNode*)> folderOptions;
  // What the dialogs of the node commands need of the window (none: the
  // commands that open them do nothing, and a new action gets its kind's
  // defaults without its sheet).
  std::function<std::optional<dialogs::ActionSheetHost>()> dialogHost;

  void status(const QString& text) const {
    if (statusText) statusText(text);
  }
  // The message box; nothing when the window has none.
  void box(const QString& text) const {
    if (messageBox) messageBox(text);
  }
  // The message box, or the status text when the window has none.
  void tell(const QString& text) const {
    if (messageBox) messageBox(text);
    else status(text);
  }
  // The settings are saved (on the window's saver).
  std::function<void()> saveSettings;
};

}  // namespace gui
