// The directory operations that mirroring carries out on a folder's storage:
// the directory identity (GUID), creating, renaming and removing directories,
// renaming and deleting files. Local folders work on the file system
// (LocalFolderAccess); FTP folders over the connection of their download
// worker (engine/download/FtpFolderAccess.h).
//
// Paths are those of subFolderType::pathText without the trailing separator
// (plus a file name). An access object is used by one thread at a time.
#pragma once

#include "app/Guid.h"

#include <QString>

#include <cstdint>
#include <optional>

class subFolderType;

struct AccessResult {
  bool ok = true;
  bool alreadyExists = false;  // the target (or the directory to create) exists
  bool parentMissing = false;  // a directory on the way does not exist
  bool notEmpty = false;       // a directory to remove is not empty
  int code = 0;                // errno, or the FTP client's result
  QString text;                // the system's error text or the server's reply

  static AccessResult success() { return {}; }
  static AccessResult refused(int code, const QString& text) {
    AccessResult result;
    result.ok = false;
    result.code = code;
    result.text = text;
    return result;
  }
};

class FolderAccess {
 public:
  virtual ~FolderAccess() = default;

  virtual bool isRemote() const = 0;
  // The stored identity of the directory of `sub`; nothing when there is none.
  virtual std::optional<CGuid> readFolderGUID(const subFolderType& sub) = 0;
  virtual bool writeFolderGUID(const CGuid& guid, const subFolderType& sub) = 0;
  // Where the directory of `sub` lies for this access (no trailing separator).
  virtual QString directoryOf(const subFolderType& sub) const = 0;

  virtual AccessResult makeDirectory(const QString& path) = 0;
  virtual AccessResult renamePath(const QString& from, const QString& to) = 0;
  virtual AccessResult removeDirectory(const QString& path) = 0;
  virtual AccessResult deleteFile(const QString& path) = 0;
  // Gives a moved file its time back (seconds since 1970); best effort.
  virtual void setFileTime(const QString& path, std::int64_t time) = 0;
  // Removes what the program keeps inside a directory (FTP: ".rsrc" with the
  // identity file, ".VandrelBackup") before the directory itself goes.
  virtual void removeKeptItems(const QString& directory) = 0;
  // Before an emptied directory goes after its items were moved one by one:
  // FTP moves its ".VandrelBackup" into `to` (the backups stay) and removes
  // ".rsrc" with the identity file.
  virtual void moveKeptItemsAlong(const QString& directory, const QString& to) = 0;
};

// The file system: identities in the extended attribute "user.VandrelID" of
// the directory (16 bytes, the GUID in its binary layout).
class LocalFolderAccess final : public FolderAccess {
 public:
  static constexpr const char* identityAttribute = "user.VandrelID";

  bool isRemote() const override { return false; }
  std::optional<CGuid> readFolderGUID(const subFolderType& sub) override;
  bool writeFolderGUID(const CGuid& guid, const subFolderType& sub) override;
  QString directoryOf(const subFolderType& sub) const override;
  AccessResult makeDirectory(const QString& path) override;
  AccessResult renamePath(const QString& from, const QString& to) override;
  AccessResult removeDirectory(const QString& path) override;
  AccessResult deleteFile(const QString& path) override;
  void setFileTime(const QString& path, std::int64_t time) override;
  void removeKeptItems(const QString&) override {}
  void moveKeptItemsAlong(const QString&, const QString&) override {}

  // The identity of a directory by path (tests, diagnostics).
  static std::optional<CGuid> readIdentity(const QString& directory);
  static bool writeIdentity(const QString& directory, const CGuid& guid);
};
