// The install-path check of the start-up: registry.ini of the program folder
// names the folder the program last started from, so a program folder
// copied or moved elsewhere (whose settings still name the old place) is
// told before it starts.
#pragma once

#include <QString>

#include <functional>

namespace gui {

// True when the start goes on: the folder is then written as the last one.
// A folder other than the stored one asks `askToStart` first, unless
// `multivandrel` (several programs, each in its own folder).
bool checkInstallPath(const QString& programFolder, bool multivandrel,
                      const std::function<bool(const QString& question)>& askToStart);

}  // namespace gui
