/*
 * Decides which pages an action's sheet has by appending them in one pass, so the order of the
 * tests is the order of the pages.
 */
#include "dialogs/actionpages/ActionPageOrder.h"

#include "actions/ActionNode.h"

namespace dialogs {

std::vector<ActionSheetPage> actionSheetPages(int kind, unsigned capabilities, bool kindPage, bool simpleMode) {
  std::vector<ActionSheetPage> pages;
  if (kindPage) pages.push_back(ActionSheetPage::kind);
  pages.push_back(ActionSheetPage::setStatus);
  if (capabilities & actions::capOverwriteRule) pages.push_back(ActionSheetPage::overwrite);
  if (capabilities & actions::capRenamePage) pages.push_back(ActionSheetPage::rename);
  // The kinds' further pages; simple mode leaves them out, except the XML
  // action's and the distribution's.
  if (kind == actionXmlToQuorvane) {
    pages.push_back(ActionSheetPage::style);
    pages.push_back(ActionSheetPage::storeItemcode);
  }
  if (kind == actionPrefix) pages.push_back(ActionSheetPage::duplicate);
  // For actionMoveCopyFolder with a kind page and both capability bits, advanced mode gives kind,
  // setStatus, overwrite, rename, folderWait, email, notification, metaData and priority, nine
  // pages; simple mode stops after the first four.
  if (!simpleMode) {
    if (kind == actionAddProject) pages.push_back(ActionSheetPage::customView);
    if (kind == actionSplitFile) pages.push_back(ActionSheetPage::splitAdvanced);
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
