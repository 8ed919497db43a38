/*
 * Edits the part of an AXMLQuorvane action that stores itemcode and projectcode pairs and says
 * what happens when an itemcode is already in the database. onInit fills the controls from the
 * sheet's action; updateRules then copies three of the check boxes back and decides which controls
 * can be used. The other two options are stored only in onKillActive. The status and folder
 * buttons write their choice to the action at once and ask for a push.
 */
#include "actions/quorvane/AXMLQuorvane.h"
#include "dialogs/actionpages/ActionSheetHost.h"
#include "dialogs/actionpages/CommonPages.h"
#include "dialogs/xmlpages/XmlActionPages.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/settings/RootSettings.h"

namespace dialogs {

namespace {
using XmlOption = actions::AXMLQuorvane;
}

// The cast to AXMLQuorvane is not checked at run time, so this page may only be made for a sheet
// whose work has that type, as CXMLQuorvaneActionPage::makeKindPage does.
CStoreItemcodePage::CStoreItemcodePage(CActionPage& sheet)
    : CToolTipPage(pageIdStoreItemcode, QStringLiteral("Store Itemcode"),
                   {{storeCheck, ControlKind::check, QStringLiteral("Enable Store itemcode projectcode combination in database")},
                    {0, ControlKind::group, QStringLiteral("Itemcode exists in database")},
                    {0, ControlKind::group, QStringLiteral("New and old projectcode are identical")},
                    {sameStatusCheck, ControlKind::check, QStringLiteral("Set status")},
                    {0, ControlKind::group, QStringLiteral("New and old projectcode are different")},
                    {oldStatusCheck, ControlKind::check, QStringLiteral("Set status for itemcode/old projectcode")},
                    {statusButton, ControlKind::button, QStringLiteral("Status")},
                    {statusName, ControlKind::label, {}},
                    {moveCheck, ControlKind::check, QStringLiteral("Move waiting file with itemcode and old projectcode to folder")},
                    {folderName, ControlKind::label, {}, Place::row, Width::path},
                    {browseButton, ControlKind::button, QStringLiteral("Browse")},
                    {renameCheck, ControlKind::check, QStringLiteral("Rename file to [itemcode].[extension]")},
                    {noUploadCheck, ControlKind::check, QStringLiteral("Do not upload XML to Quorvane")}}),
      sheet_(sheet), action_(static_cast<actions::AXMLQuorvane&>(sheet.work())) {}

void CStoreItemcodePage::onInit() {
  // updateRules stores what the boxes show, so the boxes it reads must be filled before it is
  // called at the end; an unfilled one would overwrite its option.
  setChecked(storeCheck, action_.options[XmlOption::storeItemCode]);
  setChecked(sameStatusCheck, action_.options[XmlOption::checkExistingStatus]);
  setChecked(oldStatusCheck, action_.options[XmlOption::setStatusWhenExists]);
  setChecked(moveCheck, action_.options[XmlOption::moveWhenExists]);
  setChecked(noUploadCheck, action_.options[XmlOption::noXmlUpload]);
  FlowModel& model = sheet_.host().model;
  status_ = StatusChoice{action_.oldStatusIndex, action_.oldStatusId, statusNameAt(model, action_.oldStatusIndex)};
  setText(statusName, status_.name);
  const FolderNode* folder = action_.oldDestFolder;
  // The model's noFolder node stands for no choice, so it shows as empty text just like a null
  // pointer.
  setText(folderName, folder && folder != &model.noFolder() ? folder->path() : QString());
  updateRules();
}

void CStoreItemcodePage::updateRules() {
  action_.options[XmlOption::storeItemCode] = checked(storeCheck);
  action_.options[XmlOption::setStatusWhenExists] = checked(oldStatusCheck);
  action_.options[XmlOption::moveWhenExists] = checked(moveCheck);
  // Handling of existing itemcodes needs both the box and the itemcodeunique setting. With the box
  // on and the setting off, the status and move controls are disabled while noUploadCheck below
  // stays enabled.
  const bool store = action_.options[XmlOption::storeItemCode] && sheet_.host().settings.itemcodeunique;
  // This box also needs a nonzero setStatus in the action; the old-projectcode box does not.
  setEnabled(sameStatusCheck, store && action_.setStatus != 0);
  setEnabled(oldStatusCheck, store);
  setEnabled(moveCheck, store);
  for (int id : {statusButton, statusName}) setEnabled(id, store && action_.options[XmlOption::setStatusWhenExists]);
  for (int id : {browseButton, folderName}) setEnabled(id, store && action_.options[XmlOption::moveWhenExists]);
  // The settings file has no place for the rename choice: it stays off.
  setEnabled(renameCheck, false);
  setEnabled(noUploadCheck, action_.options[XmlOption::storeItemCode]);
}

void CStoreItemcodePage::onCommand(int id) {
  ActionSheetHost& host = sheet_.host();
  if (id == statusButton) {
    if (chooseStatusCode(host, status_, action_.oldStatusIndex, action_.oldStatusId)) setText(statusName, status_.name);
    requestPush();
  } else if (id == browseButton && host.chooseFolder) {
    // A null result keeps the folder chosen before, and no push is asked for.
    if (FolderNode* folder = host.chooseFolder(action_.oldDestFolder, 0)) {
      action_.oldDestFolder = folder;
      setText(folderName, folder->path());
      requestPush();
    }
  }
}

bool CStoreItemcodePage::onKillActive() {
  action_.options[XmlOption::checkExistingStatus] = checked(sameStatusCheck);
  action_.options[XmlOption::noXmlUpload] = checked(noUploadCheck);
  return true;
}

QString CStoreItemcodePage::getToolTipText(int controlId) const {
  if (controlId == noUploadCheck) return QStringLiteral("Only store XML data in Vandrel db do not upload any data to Quorvane");
  return CToolTipPage::getToolTipText(controlId);
}

}  // namespace dialogs
