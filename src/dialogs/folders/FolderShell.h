// What the desktop opens for a hot folder ("Explore"): its local path, or
// for an FTP folder "ftp://user@host:port/path". The password is never
// part of it: another program's command line and arguments can be read by
// every user of the machine, so the browser asks for it instead.
#pragma once

#include <QUrl>

class FolderNode;

namespace dialogs {

QUrl folderShellUrl(const FolderNode& folder);

}  // namespace dialogs
