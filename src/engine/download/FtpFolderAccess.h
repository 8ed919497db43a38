// Mirroring's directory operations on an FTP folder, over the connection of
// the download worker that serves it. Remote paths are absolute: the
// folder's `ftpfolder` (a relative one is taken below the login directory)
// followed by the names of the sub folders.
//
// The identity of a directory is the file ".rsrc/VandrelID" inside it: the 16
// bytes of the GUID in its binary layout.
#pragma once

#include "engine/ftp/FtpClient.h"
#include "model/scan/FolderAccess.h"

#include <QString>

#include <vector>

class FolderNode;

class FtpFolderAccess final : public FolderAccess {
 public:
  // Bytes a server may send for an identity file before the reading stops.
  static constexpr qsizetype maxIdentityBytes = 4096;

  FtpFolderAccess(ftp::FtpClient& client, const FolderNode& folder, const QString& loginDirectory);

  // The remote directory of `sub`, ending in '/' (`sub` may belong to the
  // tree of another folder on the server: one this folder lies inside).
  QString remotePath(const subFolderType& sub) const;
  // The listing of `sub`'s directory just read: without ".rsrc" in it there
  // is no identity to read (saves a failing transfer per directory).
  void setListing(const subFolderType* sub, const std::vector<ftp::FtpListEntry>* listing);

  bool isRemote() const override { return true; }
  std::optional<CGuid> readFolderGUID(const subFolderType& sub) override;
  bool writeFolderGUID(const CGuid& guid, const subFolderType& sub) override;
  QString directoryOf(const subFolderType& sub) const override;
  AccessResult makeDirectory(const QString& path) override;
  AccessResult renamePath(const QString& from, const QString& to) override;
  AccessResult removeDirectory(const QString& path) override;
  AccessResult deleteFile(const QString& path) override;
  void setFileTime(const QString& path, std::int64_t time) override;
  void removeKeptItems(const QString& directory) override;
  void moveKeptItemsAlong(const QString& directory, const QString& to) override;

 private:
  AccessResult outcome(ftp::FtpResult result) const;

  ftp::FtpClient& client_;
  const FolderNode& folder_;
  const QString loginDirectory_;
  QString base_;  // the folder's root, absolute, ending in '/'
  const subFolderType* listedSub_ = nullptr;
  const std::vector<ftp::FtpListEntry>* listing_ = nullptr;
};

// The folder's `ftpfolder` as an absolute remote path ending in '/'.
QString remoteRootPath(const FolderNode& folder, const QString& loginDirectory);
