/*
 * Decides which pages an action's sheet has and in what order, from the kind, its capability bits
 * and the mode.
 */
#include "dialogs/actionsheet/ActionPageOrder.h"

#include "actions/ActionNode.h"

namespace dialogs {

std::vector<ActionSheetPage> actionSheetPages(int kind, unsigned capabilities, bool kindPage, bool simpleMode) {
  std::vector<ActionSheetPage> pages;
  if (kindPage) pages.push_back(ActionSheetPage::kind);
  pages.push_back(ActionSheetPage::setStatus);
  if (capabilities & actions::capOverwriteRule) pages.push_back(ActionSheetPage::overwrite);
  if (capabilities & actions::capRenamePage) pages.push_back(ActionSheetPage::rename);
  // The kinds' further pages; simple mode leaves them out.
  if (!simpleMode) {
    // These come between the common pages and the last three: a move/copy folder action in full
    // mode gets folderWait, email, notification, metaData, priority. In simple mode it ends after
    // setStatus, overwrite and rename, the latter two by capability.
    if (kind == actionUploadQuorvane) pages.push_back(ActionSheetPage::uploadWait);
    if (kind == actionMoveCopyFolder) {
      pages.push_back(ActionSheetPage::folderWait);
      pages.push_back(ActionSheetPage::email);
    }
    pages.push_back(ActionSheetPage::notification);
    pages.push_back(ActionSheetPage::metaData);
    pages.push_back(ActionSheetPage::priority);
  }
  return pages;
}

}  // namespace dialogs
