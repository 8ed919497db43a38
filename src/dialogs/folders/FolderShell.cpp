/*
 * Builds the URL for a folder: a file URL from its path, or an FTP URL put together from the
 * stored settings.
 */
#include "dialogs/folders/FolderShell.h"

#include "model/flow/FolderNode.h"

namespace dialogs {

QUrl folderShellUrl(const FolderNode& folder) {
  if (!folder.isFtp()) return QUrl::fromLocalFile(folder.path());
  QUrl url;
  url.setScheme(QStringLiteral("ftp"));
  url.setUserName(folder.settings.ftpusername);
  url.setHost(folder.settings.ftphostname);
  url.setPort(folder.settings.ftpport);
  const QString& remote = folder.settings.ftpfolder;
  // After a host, a URL path must begin with a slash: "in/" becomes "/in/".
  url.setPath(remote.startsWith(u'/') ? remote : u'/' + remote);
  return url;
}

}  // namespace dialogs
