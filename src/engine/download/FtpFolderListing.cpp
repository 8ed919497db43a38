/*
 * Turns an FTP directory listing into entries of a sub folder. readFtpDirectory does the talking:
 * it notes the time, asks for the listing, picks a checksum command and lends the listing to the
 * folder access. mergeFtpListing then filters each row, gives the file its template and scan state
 * and merges it. It reaches the server only through `access` and the checksum callback. The time
 * of the request links both halves, as it decides which files were taken too recently for the
 * listing to be believed.
 */
#include "engine/download/FtpFolderListing.h"

#include "app/Logs.h"
#include "app/cipher/Md5Crc.h"
#include "engine/download/FtpFolderAccess.h"
#include "model/flow/FolderNode.h"
#include "model/scan/SubFolder.h"
#include "platform/Clock.h"

namespace {

// Chosen once for a whole directory read and then used for each new file in it.
enum class ChecksumMode { none, md5, crc };

// The server's checksum of a file new to the list.
void readChecksum(FoundFile& entry, ftp::FtpClient& client, ChecksumMode mode, const subFolderType& sub,
                  const QString& remote) {
  if (mode == ChecksumMode::md5) {
    // A refused request and an answer that is no MD5 end alike: the entry keeps its md5 as it was,
    // the failure is logged and the file is still merged.
    const auto digest = client.getMd5(remote) == ftp::FtpResult::Ok ? hexToMd5(client.checksum()) : std::nullopt;
    if (digest) {
      entry.md5 = *digest;
    } else {
      writelog("Could not get MD5 in FTP folder %s file %s last ftp response %s hash : %s", sub.getPathText(),
               entry.name, client.lastReplyText(), client.checksum());
    }
  } else if (mode == ChecksumMode::crc) {
    bool ok = client.getCrc(remote) == ftp::FtpResult::Ok;
    // The text is hexadecimal: "1a2b" gives 6699. toUInt clears `ok` on anything else, so one flag
    // covers both the request and the parsing.
    const std::uint32_t crc = ok ? client.checksum().toUInt(&ok, 16) : 0;
    if (ok) {
      entry.crc32 = crc;
    } else {
      writelog("Could not get CRC32 in FTP folder %s file %s last ftp response %s hash : %s", sub.getPathText(),
               entry.name, client.lastReplyText(), client.checksum());
    }
  }
}

}  // namespace

ftp::FtpResult readFtpDirectory(subFolderType& sub, ftp::FtpClient& client, FtpFolderAccess& access,
                                const ScanHooks& hooks) {
  if (hooks.folderLogging) debugLog("subFolderType::readDir %s", sub.getPathText());
  // Taken before the request: a file that a worker removes while the server answers then has a
  // later tick, and its stale row is recognised.
  const std::uint64_t asked = platform::tickCount();
  const ftp::FtpResult result = client.readDirectory();
  if (result != ftp::FtpResult::Ok) return result;
  // Copied: the connection is used for other requests while the entries are merged.
  const std::vector<ftp::FtpListEntry> listing = client.listing();
  ChecksumMode mode = ChecksumMode::none;
  // MD5 wins when the server offers both.
  if (client.isFeatureSupported(ftp::FtpFeature::Xmd5)) {
    mode = ChecksumMode::md5;
    debugLog("%s will read md5", sub.getPathText());
  } else if (client.isFeatureSupported(ftp::FtpFeature::Xcrc)) {
    mode = ChecksumMode::crc;
    debugLog("%s will read crc32", sub.getPathText());
  }
  // Lent for the merge only, where identifying the directory can use it. It is withdrawn below
  // because `listing` ends with this function.
  access.setListing(&sub, &listing);
  mergeFtpListing(sub, listing, asked, access, hooks, [&](FoundFile& entry) {
    if (mode != ChecksumMode::none) readChecksum(entry, client, mode, sub, access.remotePath(sub) + entry.name);
  });
  access.setListing(nullptr, nullptr);
  return ftp::FtpResult::Ok;
}

// A sub folder without an owning folder is read with everything off: no recursion, no hidden
// files, no change check. A stop leaves the loop early, but the two closing calls still run.
void mergeFtpListing(subFolderType& sub, const std::vector<ftp::FtpListEntry>& listing, std::uint64_t askedTick,
                     FolderAccess& access, const ScanHooks& hooks,
                     const std::function<void(FoundFile& entry)>& checksumOf) {
  sub.scan.accessFailures = 0;
  sub.scan.entriesSeen = 0;
  sub.beginScan();
  if (hooks.isRunning()) sub.identifyDirectory(access);

  const FolderNode* folder = owningFolder(sub);
  const bool recursive = folder && folder->settings.recursive;
  const bool readHidden = folder && folder->settings.readhiddensystem;
  const int checkchange = folder ? folder->settings.checkchange : 0;
  for (const ftp::FtpListEntry& item : listing) {
    if (!hooks.isRunning()) break;
    // Counted before the filters, so skipped names are included.
    ++sub.scan.entriesSeen;
    // Tested before the type is looked at, so it holds for directories as well as files.
    if (!isStorableName(item.name)) {
      debugLog("FTP listing of %s: name %s skipped (not a plain file name)", sub.getPathText(), item.name);
      continue;
    }
    // 0 stands for a time the server did not give.
    const std::int64_t time = item.modified.isValid() ? item.modified.toSecsSinceEpoch() : 0;
    if (item.type == ftp::FtpListEntry::Directory) {
      if (!recursive || item.name == QLatin1String(".rsrc") || isBackupFolderName(item.name)) continue;
      sub.listedDirectory(item.name, time);
      continue;
    }
    // An empty file is passed over until a later listing shows bytes in it. Entries that are
    // neither file nor directory go the same way.
    if (item.type != ftp::FtpListEntry::File || item.size == 0) continue;
    // Concerns files only; directories with a leading dot were dealt with above.
    if (item.name.startsWith(QLatin1Char('.')) && !readHidden) continue;
    // The program's own upload: left alone while it is written, and taken in
    // from the write list at the end of this listing (never as a new file a
    // download thread could claim meanwhile).
    if (sub.isInWriteList(item.name)) continue;
    bool handledOnly = false;
    const int templateIndex = sub.templateForListedFile(item.name, handledOnly);
    // A negative index means that no template takes the file, so it does not enter the list.
    if (templateIndex < 0) continue;
    auto scanned = std::make_unique<FoundFile>(item.name, item.size, time);
    // Downloaded and deleted by a worker while the server answered or the
    // listing was merged: the listing still shows what the server no longer has.
    if (sub.wasTakenSince(*scanned, askedTick)) continue;
    scanned->templateIndex = std::uint32_t(templateIndex);
    // What the first scan finds is recorded as handled. On later scans a new file starts as
    // unstable if checkchange is not 0, and as ready otherwise.
    if (sub.scan.firstScan || handledOnly) {
      scanned->scanState = scanHandled;
    } else {
      scanned->scanState = checkchange != 0 ? scanUnstable : scanReady;
    }
    // Costs a round trip to the server, hence only for unknown files. It must come before the
    // entry is moved away below.
    if (!sub.isKnownEntry(*scanned)) checksumOf(*scanned);
    sub.mergeListedFile(std::move(scanned));
  }
  sub.forgetTakenBefore(askedTick);
  sub.finishListing(hooks);
}
