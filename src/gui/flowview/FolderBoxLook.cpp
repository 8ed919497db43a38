// The picture of a folder's (or Quorvane) box in the diagram: the base
// picture and the badges of the folder's settings, its role in the program
// and the actions of its templates, in the order they are drawn (a later
// badge on the same place covers an earlier one).
#include "gui/flowview/FlowDiagramRules.h"

#include "actions/AMoveCopyFolder.h"
#include "actions/quorvane/AMoveCopyQuorvane.h"
#include "actions/quorvane/AXMLQuorvane.h"
#include "gui/flowview/DiagramImages.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderAlert.h"
#include "model/flow/FolderNode.h"
#include "model/flow/FolderRoles.h"
#include "model/flow/MailTargetFolders.h"
#include "model/flow/TemplateNode.h"
#include "model/settings/MailSettings.h"
#include "model/settings/RootSettings.h"
#include "platform/Paths.h"

#include <algorithm>
#include <functional>
#include <mutex>

namespace gui {

namespace boxlook {

// Where the badges go: 24 x 24 at these corners.
constexpr QRect badgeAt(int x, int y) { return {x, y, 24, 24}; }

// Only template children count, and of their actions only those that are an actions::ActionNode.
// The first match ends the search; a folder without templates gives false.
bool anyAction(const FolderNode& folder, const std::function<bool(const actions::ActionNode&)>& test) {
  for (const FlowNode* child : folder.children()) {
    const auto* fileTemplate = dynamic_cast<const templateType*>(child);
    if (!fileTemplate) continue;
    for (const ActionNodeBase* action : fileTemplate->actions()) {
      const auto* node = dynamic_cast<const actions::ActionNode*>(action);
      if (node && test(*node)) return true;
    }
  }
  return false;
}

// Some template of the model names the folder as its fail folder (the
// folder the fail arrows go to: the one of exactly that path, else one that
// differs only in case).
bool isFailFolder(const FolderNode& folder, FlowModel* model) {
  // An FTP folder is ruled out before any path is compared, and without a model there are no
  // templates to search.
  if (!model || folder.isFtp()) return false;
  const QString path = platform::withTrailingSeparator(folder.path());
  // Workers may add folders to the list while processing runs (a box is redrawn then too).
  const std::lock_guard lock(model->foldersLock);
  for (const auto& owner : model->folders()) {
    for (const FlowNode* child : owner->children()) {
      const auto* fileTemplate = dynamic_cast<const templateType*>(child);
      if (!fileTemplate || fileTemplate->failfolder.isEmpty()) continue;
      const QString failFolder = platform::withTrailingSeparator(fileTemplate->failfolder);
      if (failFolder == path) return true;
      // With the fail folder "/in/Fail" and this folder "/in/fail" the exact test above fails and
      // this one passes. failFolderNode then decides, so of several folders that differ only in
      // case just the one the arrow goes to gets the badge.
      if (failFolder.compare(path, Qt::CaseInsensitive) == 0 && failFolderNode(*model, *fileTemplate) == &folder) {
        return true;
      }
    }
  }
  return false;
}

// An empty setting matches no folder. Case counts here, unlike in isFailFolder, while a missing
// separator at the end does not.
bool samePath(const FolderNode& folder, const QString& path) {
  return !path.isEmpty() && !folder.isFtp() &&
         platform::withTrailingSeparator(folder.path()) == platform::withTrailingSeparator(path);
}

// A null action passes both casts as null and gives an empty list.
std::vector<BoxBadge> quorvaneBadges(const ActionNodeBase* action) {
  std::vector<BoxBadge> badges;
  if (const auto* upload = dynamic_cast<const actions::AMoveCopyQuorvane*>(action); upload && upload->uploadType != 2) {
    badges.push_back({20, badgeAt(8, 24)});
  }
  // Both options have to be on; either one alone leaves the badge out.
  if (const auto* xml = dynamic_cast<const actions::AXMLQuorvane*>(action);
      xml && xml->options[actions::AXMLQuorvane::storeItemCode] && xml->options[actions::AXMLQuorvane::noXmlUpload]) {
    badges.push_back({22, badgeAt(8, 8)});
  }
  return badges;
}

// The order of these calls decides what stays visible. Images 8, 9, 10 and 26 share the corner
// (40, 24), so a mirrored and monitored folder of another flow gets 9, 10 and 26 and shows 26 on
// top. Moving a line changes which setting the operator sees.
std::vector<BoxBadge> folderBadges(const FolderNode& folder, const FolderBoxSurroundings& around) {
  const FolderSettings& settings = folder.settings;
  std::vector<BoxBadge> badges;
  const auto add = [&badges](bool when, int image, QRect place) {
    if (when) badges.push_back({image, place});
  };
  add(isFailFolder(folder, around.model), 13, badgeAt(20, 12));
  add(around.settings && samePath(folder, around.settings->indesignfonts), 14, badgeAt(20, 12));
  add(around.settings && samePath(folder, around.settings->indesignactivation), 15, badgeAt(20, 12));
  // vandrelmaxage outranks the other two limits: with it and maxage both set, only 18 is added.
  if (settings.vandrelmaxage != 0) add(true, 18, badgeAt(8, 24));
  else add(settings.maxage != 0 || settings.maxsize != 0, 17, badgeAt(8, 24));
  // Set 8 lower than the badges at (20, 12), so it overlaps the lower 16 of their 24 rows.
  add(std::any_of(folder.alerts.begin(), folder.alerts.end(),
                  [](const folderAlertStruct& alert) { return alert.testFlag(folderAlertStruct::optionEnabled); }),
      23, badgeAt(20, 20));
  add(anyAction(folder, [](const actions::ActionNode& a) { return a.waitsForStatusBeforeMove(); }), 8, badgeAt(40, 24));
  // Only remote folders need this badge: a local recursive folder already has the same image as
  // its base picture, see folderBoxLook.
  add(settings.remote && settings.recursive, DiagramImages::recursiveFolder, badgeAt(0, 0));
  add(settings.mirror != mirrorOff, 9, badgeAt(40, 24));
  add(!folder.synchronizeFolders.empty(), 24, badgeAt(0, 0));
  // A folder that belongs to no flow gets no badge; only one owned by a flow other than the
  // current one does.
  add(folder.getFlow() && around.model && folder.getFlow() != around.model->currentFlow, 10, badgeAt(40, 24));
  add(settings.monitor || settings.monitortarget, 26, badgeAt(40, 24));
  add(settings.resetstoredstatuscodes || settings.resetstoredstatuscodespc, 16, badgeAt(0, 24));
  add(anyAction(folder,
                [](const actions::ActionNode& a) {
                  const auto* move = dynamic_cast<const actions::AMoveCopyFolder*>(&a);
                  return move && emailSendStruct::of(move->email).enable;
                }),
      19, badgeAt(8, 24));
  add(anyAction(folder, [](const actions::ActionNode& a) { return a.metadataMode != 0; }), 21, badgeAt(8, 8));
  // The same image and corner as for actions that send mail, so a folder with both looks like a
  // folder with one. It also covers the age and size badges 17 and 18.
  add(fetchesMail(folder.keptAttributes), 19, badgeAt(8, 24));
  add(settings.enableactivation, 19, badgeAt(8, 10));
  return badges;
}

}  // namespace boxlook

// The alert mark is set before the split, so it holds for both kinds of box. A pseudo box returns
// early: its badges come from the action alone, and grey and the counts stay as a new look has
// them.
FolderBoxLook folderBoxLook(const FolderNode& folder, bool pseudo, const FolderBoxSurroundings& around) {
  FolderBoxLook look;
  look.alert = folder.errorType != 0 || folder.errorMark;
  if (pseudo) {
    look.picture = DiagramImages::quorvaneBox;
    look.badges = boxlook::quorvaneBadges(around.quorvaneAction);
    return look;
  }
  const FolderSettings& settings = folder.settings;
  look.picture = DiagramImages::localFolder;
  if (settings.remote) look.picture = folder.isFtp() ? DiagramImages::ftpFolder : DiagramImages::networkFolder;
  else if (settings.recursive) look.picture = DiagramImages::recursiveFolder;
  // Comes last because it overrides the choices above: an FTP folder with a virtual action shows
  // the linked picture, not the FTP one.
  if (!folder.virtualActions().empty() || !folder.virtualSources.empty()) look.picture = DiagramImages::linkedFolder;
  look.grey = settings.deactivated;
  look.badges = boxlook::folderBadges(folder, around);
  look.count = folder.filesShown.load();
  look.sourceCount = folder.isSourceFolder();
  return look;
}

}  // namespace gui
