/*
 * Carries a file's Macintosh resource data to and from the ".rsrc" folder on the server, through a
 * short-lived local file beside the temporary copy. The upload changes the connection's current
 * folder and goes back; the download addresses the fork by path and leaves the current folder
 * alone.
 */
#include "engine/upload/EtherShareForks.h"

#include "app/Logs.h"
#include "app/MacResources.h"
#include "engine/ftp/FtpClient.h"
#include "model/files/File.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace {

const QString forkFolder = QStringLiteral(".rsrc");

// A new empty file for the resource file beside the file's temporary copy
// (in the temporary folder), removed when the object goes.
bool makeLocalForkFile(QTemporaryFile& local, const File& file) {
  local.setFileTemplate(QFileInfo(file.tempName).dir().filePath(QStringLiteral("rsrc_XXXXXX")));
  if (!local.open()) return false;
  // Closing keeps the empty file and its unique name; the later steps open it by that name.
  local.close();
  return true;
}

}  // namespace

void uploadEtherShareFork(ftp::FtpClient& client, const File& file, const QString& remoteName,
                          const QString& folderName) {
  QTemporaryFile local;
  if (!makeLocalForkFile(local, file) || !createEtherShareResourceFork(local.fileName(), file.tempName)) return;
  if (client.changeDirectory(forkFolder) != ftp::FtpResult::Ok &&
      (client.makeDirectory(forkFolder) != ftp::FtpResult::Ok ||
       client.changeDirectory(forkFolder) != ftp::FtpResult::Ok)) {
    writelog("could not access or create .rsrc folder in folder %s", folderName);
    // No step back to the parent here, because the connection never got into the sub folder.
    return;
  }
  if (client.uploadFile(local.fileName(), remoteName) != ftp::FtpResult::Ok) {
    writelog("could not upload resource fork for %s%s in folder %s", file.folder, file.name, folderName);
  } else {
    debugLog("uploaded resource fork to folder %s file %s", folderName, remoteName);
  }
  // Runs after a failed upload too, so the caller finds the connection in the folder it had set.
  client.changeToParentDirectory();
}

void downloadEtherShareFork(ftp::FtpClient& client, const File& file, const QString& remotePath) {
  QTemporaryFile local;
  if (!makeLocalForkFile(local, file)) return;
  // "in/a.txt" gives cut 3 and "in/.rsrc/a.txt"; without a slash, -1 + 1 gives 0 and
  // ".rsrc/a.txt".
  const qsizetype cut = remotePath.lastIndexOf(QLatin1Char('/')) + 1;
  const QString remoteFork = remotePath.left(cut) + forkFolder + QLatin1Char('/') + remotePath.mid(cut);
  const ftp::FtpResult result = client.downloadFile(remoteFork, local.fileName());
  if (result != ftp::FtpResult::Ok) {
    writelog("No ethershare resource fork for %s (%lu %s)", file.name, static_cast<unsigned long>(result),
             client.lastReplyText());
    return;
  }
  insertResourceForkFromEtherShare(local.fileName(), file.tempName);
}
