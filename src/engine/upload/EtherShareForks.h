// The FTP side of the "EtherShare" folder option (`macinfoconvert` 2): a
// file's Finder information and resource fork travel as the resource file of
// the same name in the folder's ".rsrc" sub folder. Both steps only log:
// a missing or failed resource file never stops the file itself.
#pragma once

#include <QString>

class File;

namespace ftp {
class FtpClient;
}

// After `file` went up as `remoteName` into the connection's current folder
// (`folderName` for the logs): its resource file goes up into ".rsrc".
void uploadEtherShareFork(ftp::FtpClient& client, const File& file, const QString& remoteName,
                          const QString& folderName);
// After `file` came down from `remotePath`: its resource file, when the
// server has one, becomes the streams of the file's temporary copy.
void downloadEtherShareFork(ftp::FtpClient& client, const File& file, const QString& remotePath);
