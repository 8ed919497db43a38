/*
 * Lets the user pick an icon for an element and manage the files of the icon collection. names_
 * and the rows of the list run in parallel, so a row number is the link between what is selected
 * and the file name behind it. fill() rebuilds both from the folder, and the commands that change
 * files call it before they set a selection of their own. shownRow_ remembers the row already
 * handled, which lets updateRules() tell a user's choice from one made by the code. The element's
 * icon path is written in onOK(), whereas Add, Delete and Rename change the files at once.
 */
#include "dialogs/description/CUserIconsPage.h"

#include "app/CWException.h"
#include "dialogs/description/UserIconFolder.h"
#include "dialogs/messages/CWaitDlg.h"
#include "dialogs/presenters/Prompts.h"
#include "model/flow/FlowNode.h"
#include "model/flow/FolderNode.h"

#include <QFileInfo>

namespace dialogs {

CUserIconsPage::CUserIconsPage(FlowNode& element, const UserIconFolder& icons, Prompts& prompts,
                               std::function<int(CToolTipDlg&)> runDialog)
    : CToolTipPage(pageIdUserIcons, QStringLiteral("User Icons"),
                   {{0, ControlKind::group, QStringLiteral("Icons")},
                    {iconList, ControlKind::list, {}},
                    {addButton, ControlKind::button, QStringLiteral("Add")},
                    {deleteButton, ControlKind::button, QStringLiteral("Delete")},
                    {renameButton, ControlKind::button, QStringLiteral("Rename")},
                    {0, ControlKind::group, QStringLiteral("Show")},
                    {normalRadio, ControlKind::radio, QStringLiteral("Normal")},
                    {flagsRadio, ControlKind::radio, QStringLiteral("Flags")},
                    {enableCheck, ControlKind::check, QStringLiteral("Enable Icon")},
                    {fullImageCheck, ControlKind::check, QStringLiteral("Use as full image")}}),
      element_(element), folder_(element.type == nodeTypeFolder ? static_cast<FolderNode*>(&element) : nullptr),
      icons_(icons), prompts_(prompts), runDialog_(std::move(runDialog)) {
  setFocusControl(iconList);
}

void CUserIconsPage::onInit() {
  setShown(fullImageCheck, folder_ != nullptr);
  setChecked(fullImageCheck, folder_ && folder_->settings.fullimage);
  // Stored paths may use either separator, so both spellings are tested to decide which set opens
  // first.
  flags_ = element_.iconpath.contains(QLatin1String(UserIconFolder::flagsFolder)) ||
           element_.iconpath.contains(QLatin1String("flags\\"));
  setChecked(normalRadio, !flags_);
  setChecked(flagsRadio, flags_);
  fill();
  // Has to follow fill(), which looks up the element's icon; a path that is empty or not in the
  // list gives row -1 and leaves the box off.
  setChecked(enableCheck, control(iconList).current >= 0);
}

// The list of the set shown; the element's icon selected when it is there.
void CUserIconsPage::fill() {
  names_ = icons_.icons(flags_);
  ControlState& list = control(iconList);
  list.items.clear();
  list.itemPictures.clear();
  // A name stored with the other separator still finds its file.
  QString own = element_.iconpath;
  own.replace(u'\\', u'/');
  list.current = int(names_.indexOf(own));
  for (const QString& name : names_) {
    // The label drops the last extension, so "a.png" and "a.ico" both read "a"; the row, not the
    // label, identifies the file.
    list.items << QFileInfo(name).completeBaseName();
    list.itemPictures << icons_.pathOf(name);
  }
  // The flags set can be chosen from but not changed here.
  setEnabled(addButton, !flags_);
  setEnabled(deleteButton, !flags_);
  setEnabled(renameButton, !flags_);
  // Marks this selection as handled; otherwise updateRules() would take it for a user's choice and
  // switch the icon on.
  shownRow_ = list.current;
  requestPush();
}

void CUserIconsPage::updateRules() {
  const bool flags = checked(flagsRadio);
  // flags_ is the set now listed, so a difference means the radio buttons were switched. fill()
  // picks the row for the new set, so the old row must not be compared afterwards.
  if (flags != flags_) {
    flags_ = flags;
    fill();
    return;
  }
  // Choosing an icon switches it on.
  const int current = control(iconList).current;
  if (current != shownRow_) {
    shownRow_ = current;
    if (current >= 0) setChecked(enableCheck, true);
    requestPush();
  }
}

void CUserIconsPage::onCommand(int id) {
  // The commands report refusals by throwing; they end here as a message and the page stays open.
  try {
    if (id == addButton) add();
    else if (id == deleteButton) remove();
    else if (id == renameButton) renameSelected();
    else if (id == iconList) updateRules();
  } catch (const CWException& error) {
    prompts_.message(error.message());
  }
}

void CUserIconsPage::add() {
  const auto chosen = prompts_.chooseFile(QStringLiteral("Add icon"),
                                          QStringLiteral("Image Files (*.bmp *.gif *.jpg *.jpeg *.ico *.tif *.tiff *.png "
                                                         "*.BMP *.GIF *.JPG *.JPEG *.ICO *.TIF *.TIFF *.PNG)"),
                                          false);
  if (!chosen) return;
  // Written by the work before it reports; read only after the window
  // closed on that report, which the worker's delivery orders after it.
  QString name;
  CWaitDlg copying(QStringLiteral("Add icon"), QStringLiteral("Copying %1 to the icon collection").arg(*chosen),
                   [this, &name, source = *chosen](const DialogWork& work) {
                     try {
                       name = icons_.add(source, work.stopToken());
                       return QString();
                     } catch (const CWException& error) {
                       return error.message();
                     }
                   });
  runDialog_(copying);
  // Cancel ended the copy: nothing was added and nothing is said.
  if (!copying.report()) return;
  if (!copying.report()->isEmpty()) throw CWException(*copying.report());
  fill();
  const int row = int(names_.indexOf(name));
  // The copy is looked up in the refreshed list, which holds files with the known picture
  // extensions; a file with another extension gives -1.
  if (row < 0) throwW("not an image file");
  control(iconList).current = row;
  // Since the row is marked as handled, updateRules() will see no change, so the Enable box has to
  // be set here.
  shownRow_ = row;
  setChecked(enableCheck, true);
}

void CUserIconsPage::remove() {
  const int row = control(iconList).current;
  if (row < 0 || row >= names_.size()) throwW("Please make a selection");
  const QString name = names_[row];
  // Throws when the file can't be deleted, so the own icon is marked as deleted only after its
  // file is gone.
  icons_.remove(name);
  QString own = element_.iconpath;
  own.replace(u'\\', u'/');
  if (name == own) ownIconDeleted_ = true;
  fill();
  // fill() may have selected the element's own icon again; after a delete nothing stays selected.
  // If Enable is still on, onKillActive() then asks for a new choice.
  control(iconList).current = -1;
  shownRow_ = -1;
}

void CUserIconsPage::renameSelected() {
  const int row = control(iconList).current;
  if (row < 0 || row >= names_.size()) throwW("Please make a selection");
  const QString old = names_[row];
  const auto title = prompts_.askText(QStringLiteral("Rename icon"), QStringLiteral("Name"), QFileInfo(old).completeBaseName());
  // No title, or the same one, ends the command without touching the file.
  if (!title || *title == QFileInfo(old).completeBaseName()) return;
  const QString renamed = icons_.rename(old, *title);
  fill();
  // The new name can sort to another place, so the row is looked up again.
  control(iconList).current = int(names_.indexOf(renamed));
  shownRow_ = control(iconList).current;
}

bool CUserIconsPage::onKillActive() {
  if (checked(enableCheck) && control(iconList).current < 0) throwCode(iconList, "Please select an icon");
  return true;
}

void CUserIconsPage::onOK() {
  // With the box off the path is cleared and the full-image setting keeps its old value.
  if (!checked(enableCheck)) {
    element_.iconpath.clear();
    return;
  }
  const int row = control(iconList).current;
  if (row < 0 || row >= names_.size()) throwCode(iconList, "Please select an icon");
  element_.iconpath = names_[row];
  // folder_ is null for elements other than folders, which have no such setting.
  if (folder_) folder_->settings.fullimage = checked(fullImageCheck);
}

}  // namespace dialogs
