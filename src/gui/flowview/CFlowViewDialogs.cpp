// The flow view's node commands that open a dialog: the action sheet (Edit
// of an action), the description sheet (Set description, Set Icon), Clear
// Icon and Select Fail Folder. They run through the window's dialog host.
#include "gui/flowview/CFlowView.h"

#include "actions/ActionNode.h"
#include "dialogs/Prompts.h"
#include "dialogs/actionsheet/MoveCopyPages.h"
#include "dialogs/description/CDescriptionPage.h"
#include "model/files/ActiveFiles.h"
#include "model/files/File.h"
#include "model/flow/FlowModel.h"
#include "model/flow/TemplateNode.h"

namespace gui {

namespace {

// The User Icons page of the description sheet.
constexpr int iconsPage = 1;

}  // namespace

bool CFlowView::runNodeDialog(FlowNode& node, int command, bool& changed) {
  const bool action = node.type == nodeTypeAction;
  const bool virtualLink = node.type == nodeTypeVirtualAction;
  const bool fileTemplate = node.type == nodeTypeTemplate;
  const bool handled = command == cmdSetDescription || (virtualLink && (command == cmdSetIcon || command == cmdClearIcon)) ||
                       (fileTemplate && command == cmdSelectFailFolder) || (action && command == cmdEdit);
  if (!handled) return false;
  changed = false;
  if (command == cmdClearIcon) {
    node.iconpath.clear();
    changed = true;
    return true;
  }
  std::optional<dialogs::ActionSheetHost> host = reporting_.dialogHost ? reporting_.dialogHost() : std::nullopt;
  if (!host) return true;
  if (command == cmdSetDescription || command == cmdSetIcon) {
    changed = dialogs::describeElement(node, *host, command == cmdSetIcon ? iconsPage : 0);
  } else if (fileTemplate) {
    changed = selectFailFolder(static_cast<templateType&>(node), *host);
  } else if (auto* edited = dynamic_cast<actions::ActionNode*>(&node)) {
    auto* owner = dynamic_cast<templateType*>(edited->parent);
    if (owner && edits_.actionsInUse(*owner)) return true;
    changed = dialogs::editActionSheet(*edited, *host)->DoModal() == dialogs::IDOK;
  }
  return true;
}

bool CFlowView::selectFailFolder(templateType& fileTemplate, dialogs::ActionSheetHost& host) {
  const QString start = fileTemplate.failfolder.isEmpty() ? lastFailFolder_ : fileTemplate.failfolder;
  const std::optional<QString> chosen = host.prompts.chooseFolder(QStringLiteral("Select Fail Folder"), start);
  if (!chosen || chosen->isEmpty()) return false;
  fileTemplate.failfolder = chosen->endsWith(u'/') ? *chosen : *chosen + u'/';
  lastFailFolder_ = fileTemplate.failfolder;
  // Files in work fail into the new folder from now on.
  ActiveFiles& files = host.model.activeFiles();
  const ActiveFilesLock lock = files.lock();
  for (const auto& file : files.records()) {
    if (file->fileTemplate() == &fileTemplate) file->failFile = fileTemplate.failFileFor(file->name);
  }
  return true;
}

}  // namespace gui
