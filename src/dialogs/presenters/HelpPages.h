// The help: HTML pages of ours opened in the desktop's browser. A dialog
// with help opens the page of its topic, 0x20000 + its id (131222.html for
// dialog 150); a dialog without help, or a topic without a page, opens the
// index page.
#pragma once

#include <QString>

namespace dialogs {

inline constexpr int helpTopicBase = 0x20000;

// The page to open in `folder` for help id `helpId` (0: the index).
QString helpPagePath(const QString& folder, int helpId);
// The help pages of the program: <program's folder>/help, or, installed,
// <prefix>/share/vandrel/help beside the prefix's bin/.
QString programHelpFolder();
// "Show error description": the number of an error text that begins with
// "Error <n>:" (-1 when it does not), and the address of its description in
// the error page of `folder` (the page's top for -1).
int errorNumberOf(const QString& errorText);
QString errorHelpAddress(const QString& folder, int errorNumber);

}  // namespace dialogs
