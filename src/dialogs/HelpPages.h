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
// The help pages installed beside the program: <program's folder>/help.
QString programHelpFolder();

}  // namespace dialogs
