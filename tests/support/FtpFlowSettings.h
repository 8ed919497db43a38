// Vandrel.XML for the service tests of FTP folders: folders on the local FTP
// server that a test starts (tests/peers/ftp_peer.py with its default user
// and password), one filename template and one flow that runs the
// template's actions on the files of the first folder.
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace testsupport {

// The attributes that put a folder (or the Options FTP account) on the local
// server at `port`, in `remoteFolder`, passive.
QByteArray localFtpAttributes(int port, const QByteArray& remoteFolder);
// A folder element's attributes after its id: the FTP folder `remoteFolder`
// on the local server, with `extra` attributes.
QByteArray localFtpFolder(int port, const QByteArray& remoteFolder, const QByteArray& extra = {});

struct FtpFlowSettings {
  int pollInterval = 500;          // ms, for local and remote folders alike
  QByteArray templateAttributes;   // after the template's name and id
  // Each folder element's attributes after its id (ids from 1 in order); the
  // first is the hot folder, all are in the flow.
  std::vector<QByteArray> folders;
  QByteArray actions;              // the action elements of the hot folder's template
};

// The settings file: the fail folder is HOME/Failed/, the temporary folder
// HOME/TEMP/ ("HOME" in the texts above stands for `home` as well).
QByteArray ftpFlowSettingsFile(const QString& home, const FtpFlowSettings& settings);

}  // namespace testsupport
