// The pages of an action's sheet, in the order the sheet shows them: the
// kind's own page, Set Status, Overwrite and Rename by the kind's
// capabilities, the kind's further pages, then (advanced mode only)
// Notification, Meta Data and Priority.
#pragma once

#include <vector>

namespace dialogs {

enum class ActionSheetPage {
  kind, setStatus, overwrite, rename,
  uploadWait, folderWait, email, style, storeItemcode, customView, splitAdvanced, duplicate,
  notification, metaData, priority
};

// `kindPage`: the kind has a page of its own (false: the sheet starts at
// Set Status).
std::vector<ActionSheetPage> actionSheetPages(int kind, unsigned capabilities, bool kindPage, bool simpleMode);

}  // namespace dialogs
