/*
 * Carries out the directory work of one FTP folder as commands on a client it borrows, so client
 * and folder must outlive it. Paths start at remoteRootPath and gain the names of the sub folder,
 * and the operations that report back turn the client's result into an AccessResult through
 * outcome. A directory's identity travels through small memory streams instead of local files.
 * Clean-up and time stamping report nothing to the caller; a refused clean-up step is only traced.
 */
#include "engine/download/FtpFolderAccess.h"

#include "app/Logs.h"
#include "engine/download/MemoryStreams.h"
#include "model/flow/FolderNode.h"
#include "model/scan/SubFolder.h"

namespace {

// A bare name, because readFolderGUID compares it with listing entries. identityFile repeats it as
// its first part, so the two must change together.
const QString identityFolder = QStringLiteral(".rsrc");
const QString identityFile = QStringLiteral(".rsrc/VandrelID");

// Adds the slash only where it is missing: "a" becomes "a/", "a/" stays, and an empty path becomes
// "/".
QString withSlash(QString path) {
  if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
  return path;
}

}  // namespace

// Backslashes are turned first, so that "\in" also counts as absolute. With the login directory
// "/home/u", "in\jobs" becomes "/home/u/in/jobs/" and an empty setting the login directory itself;
// without a login directory "in" becomes "/in/".
QString remoteRootPath(const FolderNode& folder, const QString& loginDirectory) {
  QString root = folder.settings.ftpfolder;
  root.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (!root.startsWith(QLatin1Char('/'))) root = withSlash(loginDirectory.isEmpty() ? QStringLiteral("/") : loginDirectory) + root;
  return withSlash(root);
}

// The root is worked out once here; a later change of the folder's setting does not move base_.
FtpFolderAccess::FtpFolderAccess(ftp::FtpClient& client, const FolderNode& folder, const QString& loginDirectory)
    : client_(client), folder_(folder), loginDirectory_(loginDirectory), base_(remoteRootPath(folder, loginDirectory)) {}

// A sub folder of another folder's tree gets that folder's root, built with the same login
// directory. Names "a" and "b" below "/in/" give "/in/a/b/".
QString FtpFolderAccess::remotePath(const subFolderType& sub) const {
  const FolderNode* owner = owningFolder(sub);
  const QString base = owner && owner != &folder_ ? remoteRootPath(*owner, loginDirectory_) : base_;
  const QStringList names = sub.namesFromRoot();
  // Without names `sub` is the root, whose slash is already there; joining an empty list would
  // give "/in//".
  return names.isEmpty() ? base : base + names.join(QLatin1Char('/')) + QLatin1Char('/');
}

QString FtpFolderAccess::directoryOf(const subFolderType& sub) const {
  const QString path = remotePath(sub);
  // "/in/a/" becomes "/in/a"; "/" stays whole, since cutting it would leave an empty path.
  return path.size() > 1 ? path.chopped(1) : path;
}

// Only the pointers are kept, so the caller must replace them or pass null before the listing goes
// away.
void FtpFolderAccess::setListing(const subFolderType* sub, const std::vector<ftp::FtpListEntry>* listing) {
  listedSub_ = sub;
  listing_ = listing;
}

// Gives nullopt alike for a missing folder, a failed transfer and too few bytes; a caller cannot
// tell them apart.
std::optional<CGuid> FtpFolderAccess::readFolderGUID(const subFolderType& sub) {
  // The listing speaks for this one object only; for another sub folder the transfer is simply
  // tried.
  if (listing_ && listedSub_ == &sub) {
    const bool hasFolder = std::any_of(listing_->begin(), listing_->end(), [](const ftp::FtpListEntry& e) {
      return e.type == ftp::FtpListEntry::Directory && e.name == identityFolder;
    });
    if (!hasFolder) return std::nullopt;
  }
  // An oversized file does not fail here: the sink drops the excess and the first 16 bytes still
  // count.
  MemorySink sink(maxIdentityBytes);
  const ftp::FtpResult result = client_.downloadStream(remotePath(sub) + identityFile, sink);
  if (result != ftp::FtpResult::Ok) {
    debugLog(".VandrelID %s not found %s", sub.getPathText(), client_.lastReplyText());
    return std::nullopt;
  }
  // The copy below reads a full GUID from the buffer, so a shorter answer has to end here.
  if (sink.data().size() < 16) {
    debugLog(".VandrelID %s found %s but not enough data was read ", sub.getPathText(), client_.lastReplyText());
    return std::nullopt;
  }
  CGuid::Bytes bytes{};
  std::copy_n(reinterpret_cast<const std::uint8_t*>(sink.data().constData()), bytes.size(), bytes.begin());
  return CGuid(bytes);
}

bool FtpFolderAccess::writeFolderGUID(const CGuid& guid, const subFolderType& sub) {
  const QString directory = remotePath(sub);
  // Present or not: the transfer below tells.
  client_.makeDirectory(directory + identityFolder);
  const QByteArray bytes(reinterpret_cast<const char*>(guid.bytes().data()), qsizetype(guid.bytes().size()));
  MemorySource source(bytes);
  if (client_.uploadStream(source, directory + identityFile) != ftp::FtpResult::Ok) {
    writelog("Could not write folder GUID to ftp %s (%s)", sub.getPathText(), client_.lastReplyText());
    return false;
  }
  return true;
}

// Quotes the client's last reply, so it must run before another command replaces that text. The
// number passed on is the FtpResult, not the server's reply code.
AccessResult FtpFolderAccess::outcome(ftp::FtpResult result) const {
  if (result == ftp::FtpResult::Ok) return AccessResult::success();
  return AccessResult::refused(static_cast<int>(result), client_.lastReplyText());
}

AccessResult FtpFolderAccess::makeDirectory(const QString& path) { return outcome(client_.makeDirectory(path)); }

AccessResult FtpFolderAccess::renamePath(const QString& from, const QString& to) {
  return outcome(client_.rename(from, to));
}

AccessResult FtpFolderAccess::removeDirectory(const QString& path) { return outcome(client_.removeDirectory(path)); }

AccessResult FtpFolderAccess::deleteFile(const QString& path) { return outcome(client_.deleteFile(path)); }

// Without MDTM in the server's feature list nothing is sent, and a refused time is not reported
// either.
void FtpFolderAccess::setFileTime(const QString& path, std::int64_t time) {
  if (!client_.isFeatureSupported(ftp::FtpFeature::Mdtm)) return;
  client_.setFileTime(path, QDateTime::fromSecsSinceEpoch(time, Qt::UTC));
}

void FtpFolderAccess::removeKeptItems(const QString& directory) {
  const QString dir = withSlash(directory);
  // The file goes before its folder, because servers usually refuse to remove a directory that
  // still has content. Each step runs whatever the one before it returned.
  ftp::FtpResult result = client_.deleteFile(dir + identityFile);
  debugLog("folder DELETE VandrelID beacuse of synchronize %s %lu %s", dir, static_cast<unsigned long>(result),
           client_.lastReplyText());
  result = client_.removeDirectory(dir + identityFolder);
  debugLog("folder DELETE rsrc folder beacuse of synchronize %s %lu %s", dir, static_cast<unsigned long>(result),
           client_.lastReplyText());
  result = client_.removeDirectory(dir + QStringLiteral(".VandrelBackup"));
  debugLog("folder DELETE backupfolder  beacuse of synchronize %s %lu %s", dir, static_cast<unsigned long>(result),
           client_.lastReplyText());
}

// Backups move to the new place, while the identity is deleted at the old one. A failure of one
// step does not stop the next.
void FtpFolderAccess::moveKeptItemsAlong(const QString& directory, const QString& to) {
  const QString dir = withSlash(directory);
  const QString backup = dir + QStringLiteral(".VandrelBackup");
  const QString backupTo = withSlash(to) + QStringLiteral(".VandrelBackup");
  // Most directories have no backups: a refused move is traced only.
  if (client_.rename(backup, backupTo) != ftp::FtpResult::Ok) {
    debugLog("Synchronize: Error moving extra file %s to %s (%lu %s)", backup, backupTo,
             static_cast<unsigned long>(client_.lastReplyCode()), client_.lastReplyText());
  }
  if (client_.deleteFile(dir + identityFile) != ftp::FtpResult::Ok) {
    debugLog("Synchronize: Error deleting file %s (%lu %s)", dir + identityFile,
             static_cast<unsigned long>(client_.lastReplyCode()), client_.lastReplyText());
  }
  if (client_.removeDirectory(dir + identityFolder) != ftp::FtpResult::Ok) {
    debugLog("Synchronize: Error deleting folder %s (%lu %s)", dir + identityFolder,
             static_cast<unsigned long>(client_.lastReplyCode()), client_.lastReplyText());
  }
}
