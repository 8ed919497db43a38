/*
 * Moves files that a listing found from the FTP server into temp files and passes them to the
 * active list. A worker waits for the group's event, goes through the group's folders, claims one
 * entry at a time under the folder's tree lock and transfers it over a connection it keeps while
 * the server stays the same. The claim is the entry's `scanState`, and it ends by the entry being
 * released, marked handled or dropped. An interrupted file stays with its entry for the next
 * attempt, while the journal lets a part be found again after a restart. Source files are deleted
 * only after the whole file is journalled as downloaded.
 */
#include "engine/download/DownloadThread.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "app/PathFailures.h"
#include "engine/upload/EtherShareForks.h"
#include "app/cipher/Md5Crc.h"
#include "engine/copy/TargetNames.h"
#include "engine/download/DownloadJournal.h"
#include "engine/download/DownloadProgress.h"
#include "engine/download/FtpFolderAccess.h"
#include "engine/intake/Intake.h"
#include "engine/intake/TempFolder.h"
#include "engine/upload/SimilarUpload.h"
#include "engine/upload/UploadProgress.h"
#include "model/files/ActiveFiles.h"
#include "model/files/File.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/scan/SubFolder.h"
#include "platform/Clock.h"
#include "platform/Paths.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <set>

namespace {

// Gives `%llu` the exact type it expects, as `std::uint64_t` is `unsigned long` on some platforms.
unsigned long long u64(std::uint64_t v) { return v; }

// Tells whether an open connection can serve another folder. The host is lowered because host
// names ignore case; the user name is compared as written. Host "Files", port 21 and user "Bob"
// give "files:21:Bob".
QString serverKey(const FolderNode& folder) {
  const FolderSettings& s = folder.settings;
  return s.ftphostname.toLower() + QLatin1Char(':') + QString::number(s.ftpport) + QLatin1Char(':') + s.ftpusername;
}

// Empty files are not taken, nor is an entry with a rename pending, whose name on the server is
// about to change. The room check uses the bytes already in work, so a full temp folder holds back
// new claims without changing any entry.
bool claimable(const FoundFile& entry, const FolderNode& folder, std::uint64_t bytesInWork) {
  return (entry.scanState == scanReady || entry.scanState == scanOfferedAgain) && entry.size != 0 &&
         entry.renameTo.isEmpty() && folder.hasTempRoom(bytesInWork);
}

// Depth first from `sub`: the first ready entry of a sub folder that is not
// being renamed away. Runs under the folder's tree lock.
FoundFile* findClaimable(FolderNode& folder, subFolderType& sub, subFolderType*& where, bool recurse,
                         const std::set<const FoundFile*>& skip, std::uint64_t bytesInWork) {
  // Held until the function returns, so locks are taken from parent to child on the way down.
  std::lock_guard guard(sub.lock());
  // A pending rename or creation holds back just the files of this sub folder; its children are
  // still searched.
  if (!sub.mirror.renameTo && !sub.mirror.create) {
    for (auto& entry : sub.scan.files) {
      if (claimable(*entry, folder, bytesInWork) && !skip.contains(entry.get())) {
        where = &sub;
        return entry.get();
      }
    }
  }
  if (!recurse) return nullptr;
  for (auto& child : sub.children) {
    if (FoundFile* found = findClaimable(folder, *child, where, true, skip, bytesInWork)) return found;
  }
  return nullptr;
}

}  // namespace

// The base and `job_` both need the environment: the base reads it before the move, `job_` through
// `environment_` afterwards. `environment_` must therefore be initialised before `job_`.
downloadThread::downloadThread(downloadProgress& parent, int index, std::shared_ptr<DownloadEnvironment> environment)
    : copyProgressType(QStringLiteral(" download %1 thread %2 ").arg(parent.group()).arg(index),
                       environment->serverBusy),
      environment_(std::move(environment)), parent_(&parent), job_(environment_->settings.load()), index_(index) {
  setThreadNumber(parent.group());
}

// For an object that is not one of a group's download threads. The null `parent_` makes it keep
// its own connect failures, report folder errors itself and signal no other worker.
downloadThread::downloadThread(QString name, int group, std::shared_ptr<DownloadEnvironment> environment)
    : copyProgressType(std::move(name), environment->serverBusy), environment_(std::move(environment)),
      parent_(nullptr), job_(environment_->settings.load()), index_(-1) {
  setThreadNumber(group);
}

downloadThread::~downloadThread() = default;

// Threads with a parent share its record, so a server that is away is logged once for the group
// and not once per thread.
ConnectFailures& downloadThread::connectFailures() {
  return parent_ ? static_cast<downloadThread*>(parent_)->connectFailures_ : connectFailures_;
}

// A group's threads stamp the busy record under one identity, that of their parent.
const void* downloadThread::busyIdentity() const { return parent_ ? static_cast<const void*>(parent_) : this; }

// Needs a parent; an object without one has to override this, as `downloadProgress` does.
const std::vector<FolderNode*>& downloadThread::groupFolders() const { return parent_->folders(); }

void downloadThread::wake() {
  if (parent_) parent_->downloadWork().set();
}

// Checks the file under transfer against the templates again. `transfer` sets `transferSub_` just
// for the span of `downloadStream`, so outside it there is nothing to do. Holding the mutex
// throughout keeps `transfer` from moving on, and the file from going away, while the check runs.
void downloadThread::recheckFile() {
  std::lock_guard guard(recheckMutex_);
  File* file = transferSub_ ? transferFile_ : nullptr;
  if (!file || !file->hotFolder) return;
  // Read before `checkfile`, which may change the template. Only a file that had a template and
  // loses it is aborted; with `movefail` set, the download goes on without one.
  const bool noted = file->fileTemplate() && !file->hotFolder->settings.movefail;
  if (intake::checkfile(*file, QString(file->name), transferSub_)) intake::checkProject(*file);
  if (!file->fileTemplate() && noted) {
    debugLog("downloadThread::recheckFile %s%s no longer taken (%s): download aborted", file->folder, file->name,
             file->failure().message);
    file->abort = true;
    abortTransfer();
    return;
  }
  // The check may have changed the state, so it is put back for the transfer that is still
  // running.
  ActiveFiles& list = file->hotFolder->ownModel().activeFiles();
  auto lock = list.lock();
  file->setState(fileDownloading);
}

// Makes the FTP client at first use and returns at once on later calls, so callers may ask before
// every transfer.
bool downloadThread::initTransfers() {
  if (hasConnection()) return true;
  takeSettings();
  if (!initFtp(jobSettings().ftp)) return false;
  connection().setTimeouts(jobSettings().ftp.timeouts);
  return true;
}

void downloadThread::go() {
  debugLog("downloadThread::go() %s starting id %lu", name(), threadId());
  if (!initTransfers()) return;
  while (environment_->runState->processingRunning.load() && !stopRequested()) {
    // Result 0 is the work event, the first in the list; any other result ends the thread. One
    // signal leads to one pass over all folders of the group.
    const int signalled = waitEvents({&parent_->downloadWork(), &stopEvent()}, platform::Event::infinite);
    if (signalled != 0 || stopRequested()) break;
    downloadAll();
  }
  disconnect();
  debugLog("downloadThread::go() %s stopping", name());
}

bool downloadThread::downloadAll() {
  bool took = false;
  for (FolderNode* folder : groupFolders()) {
    if (!environment_->runState->processingRunning.load() || stopRequested()) break;
    if (folder->settings.deactivated || !folder->isFtp()) continue;
    // The call stands left of `||` on purpose: the other way round, the folders after the first
    // success would be skipped.
    took = processDownloads(*folder) || took;
  }
  return took;
}

// Finding and marking happen under one hold of the tree lock, so two workers cannot take the same
// entry. With `only` given, just that sub folder is searched, without its children. An empty
// `entry` in the result means there is nothing to take.
downloadThread::Claim downloadThread::claimEntry(FolderNode& folder, subFolderType* only,
                                                const std::set<const FoundFile*>& skip) {
  std::lock_guard tree(folder.treeLock());
  Claim claim;
  subFolderType& start = only ? *only : folder.rootSubFolder;
  claim.entry = findClaimable(folder, start, claim.sub, only == nullptr, skip,
                              environment_->intake->tempFolder.bytesInWork.load());
  if (claim.entry) {
    // `findClaimable` gave this lock back on returning; the tree lock still held keeps other
    // claims out in between.
    std::lock_guard guard(claim.sub->lock());
    claim.entry->scanState = scanDownloading;
  }
  return claim;
}

// Looks the entry up in the tree first, since a listing may have removed it during the download;
// then nothing is touched.
void downloadThread::markHandled(FolderNode& folder, FoundFile* entry) {
  std::lock_guard tree(folder.treeLock());
  if (subFolderType* holder = folder.rootSubFolder.findEntryOwner(entry)) {
    std::lock_guard guard(holder->lock());
    entry->scanState = scanHandled;
    holder->scan.changed = true;
  }
}

// Only a state that is still `scanDownloading` goes back to ready, so a state set by someone else
// in the meantime survives.
void downloadThread::releaseClaim(FolderNode& folder, FoundFile* entry) {
  std::lock_guard tree(folder.treeLock());
  if (subFolderType* holder = folder.rootSubFolder.findEntryOwner(entry)) {
    std::lock_guard guard(holder->lock());
    if (entry->scanState == scanDownloading) entry->scanState = scanReady;
  }
}

bool downloadThread::processDownloads(FolderNode& folder, subFolderType* only) {
  bool took = false;
  // A file that failed is tried again at the next pass, not at once.
  std::set<const FoundFile*> failed;
  while (environment_->runState->processingRunning.load() && !stopRequested()) {
    // Comes before the claim, so a server that is away leaves no entry claimed. It is asked in
    // every round because a failed download usually drops the connection.
    if (!ensureConnected(folder)) break;
    const Claim claim = claimEntry(folder, only, failed);
    if (!claim.entry) break;
    took = true;
    // More may be waiting: the next idle worker of the group looks as well.
    if (parent_) parent_->downloadWork().set();
    if (!downloadEntry(folder, *claim.sub, *claim.entry)) failed.insert(claim.entry);
  }
  return took;
}

// Returns true with the client logged in to the folder's server. An open connection is reused
// across folders with the same key; otherwise the old one is closed first, which also clears the
// key, so a failed connect cannot pass for a usable one.
bool downloadThread::ensureConnected(FolderNode& folder) {
  if (!initTransfers()) return false;
  ftp::FtpClient& client = connection();
  const QString key = serverKey(folder);
  if (client.isConnected() && key == connectedKey_) return true;
  disconnect();
  prepareConnection(client, folder, jobSettings().ftp);
  // The setting counts in thousands of bytes: 64 gives 64000. With 0 the client's window is left
  // alone.
  const int window = folder.settings.tcpwindow * 1000;
  if (window != 0 && client.tcpWindow() != window) client.setTcpWindow(window);
  lastResult_ = client.connect();
  if (lastResult_ != ftp::FtpResult::Ok) {
    const QString text = QStringLiteral("Could not connect to FTP server %1 %2 (%3)")
                             .arg(folder.name, client.lastReason())
                             .arg(static_cast<int>(lastResult_));
    // The folder's error belongs to the group's listing worker (one writer per folder).
    if (!parent_) folder.setFolderError(text, 1);
    // Once per folder while the server stays away, not at every poll nor per thread.
    if (connectFailures().isNew(folder, text)) writelog("%s", text);
    return false;
  }
  connectFailures().clear(folder);
  loginDirectory_.clear();
  if (!folder.settings.ftpfolder.startsWith(QLatin1Char('/')) && client.printWorkingDirectory() == ftp::FtpResult::Ok) {
    loginDirectory_ = client.currentDirectory();
  }
  connectedKey_ = key;
  return true;
}

// Can be called without a client or an open connection; the key is cleared in either case, which
// forces a new connect.
void downloadThread::disconnect() {
  if (hasConnection() && connection().isConnected()) connection().disconnect();
  connectedKey_.clear();
}

// Takes a claimed entry through to the active list and returns true once the file is there. On
// false the claim has been given back, or the entry is marked handled because the server refuses
// the file. The caller must not hold the tree lock or the sub folder's lock, as both are taken
// here.
bool downloadThread::downloadEntry(FolderNode& folder, subFolderType& sub, FoundFile& entry) {
  takeSettings();
  busyRecord(folder).stamp(busyIdentity(), false, platform::tickCount());
  // An entry holds a file when an earlier download was cut off and kept for resuming. The name of
  // its temp file is saved now because the record may be gone after `makeFileRecord`, and the temp
  // file would then be left behind.
  const bool hadFile = entry.file() != nullptr;
  QString resumedCopy;
  if (hadFile) {
    resumedCopy = entry.file()->tempName;
    leaveResumeList(*entry.file());
  }
  std::unique_ptr<File> file;
  try {
    file = intake::makeFileRecord(entry, folder, &sub);
  } catch (const CWException& e) {
    writelog("Could not take in %s%s: %s", sub.getPathText(), entry.name, e.message());
  }
  if (!file) {
    if (hadFile) {
      debugLog("downloadThread::processDownloads processfile returned null %s%s %llu", sub.pathText(), entry.name,
               u64(entry.size));
      if (!resumedCopy.isEmpty()) QFile::remove(resumedCopy);
    }
    // No record was made, so the entry becomes ready again and a later pass can offer it once
    // more.
    releaseClaim(folder, &entry);
    return false;
  }
  intake::TempFolder& temp = environment_->intake->tempFolder;
  const FtpFolderAccess access(connection(), folder, loginDirectory_);
  const QString remote = access.remotePath(sub) + entry.name;
  TransferJournal& journal = *environment_->downloadJournal;
  const QString partId = downloadPartId(folder, remote);
  // A file kept from an interrupted download already has its temp name and offset. For others the
  // journal is asked for a part from an earlier run, and failing that a new temp file starts at
  // offset 0.
  if (!hadFile || file->tempName.isEmpty()) {
    if (!takeUpPart(journal, partId, entry, *file)) {
      const QString current = temp.current();
      platform::ensureFolder(current);
      file->tempName = copyengine::makeUniqueName(current, file->name, temp.nextNumber());
      file->editExtras().resumeOffset = 0;
      // Written before the first byte arrives, so that a part left by a kill can be matched to its
      // source by size and time.
      recordDownloadPart(journal, partId, {file->tempName, entry.size, entry.time});
    }
  }
  ActiveFiles& list = folder.ownModel().activeFiles();
  {
    auto lock = list.lock();
    file->setState(fileDownloading);
  }
  file->waitStart = platform::tickCount();

  bool ok = false;
  try {
    ok = transfer(folder, sub, entry, *file, remote);
  } catch (const CWException& e) {
    // A failure of the local file or of the server during the checks.
    writelog("Download of %s from %s failed: %s", entry.name, folder.name, e.message());
    if (stream_.isOpen()) stream_.close(false);
    lastResult_ = ftp::FtpResult::LocalFileError;
  }
  clearfile();
  transferFile_ = nullptr;

  if (!ok) {
    // Aborted by a recheck: no template takes the file now; its part goes and
    // the next pass offers it to the templates again.
    const bool aborted = file->abort.load();
    // `bytesDone` has already been reduced by the rollback when the transfer broke, so a break
    // within the first few bytes counts as nothing received and starts afresh.
    const bool resumable =
        !aborted && file->bytesDone != 0 && connection().isFeatureSupported(ftp::FtpFeature::Rest);
    // The server refused the file itself for good (5xx, nothing came): asking
    // again at every pass would only repeat the refusal.
    const bool refused = !aborted && !resumable && file->bytesDone == 0 && lastResult_ == ftp::FtpResult::Refused &&
                         connection().lastReplyCode() / 100 == 5;
    if (resumable) {
      debugLog("download not OK resuming %s %s trans %llu / %llu  %lu", sub.pathText(), entry.name,
               u64(file->bytesDone), u64(entry.size), static_cast<unsigned long>(lastResult_));
      // The next attempt starts here, which is also the length `transfer` cut the temp file to.
      file->editExtras().resumeOffset = file->bytesDone;
      {
        auto lock = list.lock();
        file->setState(fileDownloadInterrupted);
      }
      joinResumeList(*file, folder.ownModel().resumeFiles());
      // The entry owns the file from here on, so everything that needs `*file` has to come before
      // the move.
      entry.keepFile(std::move(file));
    } else {
      QFile::remove(file->tempName);
      // The temp file has just been deleted, so its journal record goes too.
      journal.forget(partId);
      if (aborted) {
        writelog("The download of %s from %s was aborted: %s", entry.name, folder.name, file->failure().message);
      } else if (refused) {
        writelog("file %s from %s cannot be downloaded, the server refuses it (%s); it is left on the server until it "
                 "changes",
                 entry.name, folder.name, connection().lastReason());
      } else {
        writelog("file %s from %s was not downloaded complety (%lu) only %llu of %llu ", entry.name, folder.name,
                 static_cast<unsigned long>(lastResult_), u64(file->bytesDone), u64(entry.size));
      }
      file.reset();
    }
    // A refused entry stays handled so that the next passes skip it. For other failures it becomes
    // ready, and the `failed` set of `processDownloads` keeps it from being retried in the same
    // pass.
    if (refused) {
      markHandled(folder, &entry);
    } else {
      releaseClaim(folder, &entry);
    }
    // The connection may be broken: the next transfer starts on a new one.
    if (lastResult_ != ftp::FtpResult::Aborted) disconnect();
    return false;
  }

  // The bytes received count, not the listed size: a file that grew after the listing passes with
  // more than `entry.size`.
  file->size = file->bytesDone;
  // Before the source goes: from here a kill leaves a whole file, which the
  // next start puts back on the server unless files.xml has it.
  markDownloaded(journal, partId);
  // Has to run before the delete below, while the source is still on the server.
  if (folder.settings.macinfoconvert == 2) downloadEtherShareFork(connection(), *file, remote);
  if (FlowModel* model = folder.flowModel()) folder.stats.add(file->size, 0, model->statistics);
  // Mirrored folders keep the source on the server; for others it is deleted now that the copy is
  // whole.
  bool keep = folder.settings.mirror != mirrorOff;
  if (!keep && connection().deleteFile(remote) != ftp::FtpResult::Ok) {
    writelog("Source file could not be deleted from %s ftp lastresponse %s", folder.name, connection().lastReplyText());
    // Kept as handled, so that the copy still on the server is not taken again.
    keep = true;
  }
  if (!parent_) folder.clearFolderError();
  debugLog("file %s  %s downloaded and added to queue %x", folder.name, file->name, traceAddress(file.get()));
  file->waitStart = platform::tickCount();
  file->bytesDone = 0;
  file->editExtras().resumeOffset = 0;
  // Counted against the temp room that `claimable` checks, so files waiting in work slow down
  // further claims.
  temp.bytesInWork += file->size;
  checkSimilarUpload(list, *file);

  {
    std::lock_guard tree(folder.treeLock());
    // Searched again because the tree was unlocked during the transfer and the listing may have
    // changed it. Without a holder the entry is left alone.
    subFolderType* holder = folder.rootSubFolder.findEntryOwner(&entry);
    if (holder) {
      std::lock_guard guard(holder->lock());
      if (folder.settings.mirror != mirrorOff) {
        // What was taken is remembered: a rewrite with the same content is not offered again.
        if (const auto digest = hexToMd5(file->hash.text())) entry.md5 = *digest;
        entry.crc32 = file->crc32;
      }
      if (keep) {
        entry.scanState = scanHandled;
      } else {
        // Last use of `entry`: it leaves the tree here because its source is gone from the server.
        holder->dropTakenEntry(entry);
      }
      holder->scan.changed = true;
    }
  }
  // Ownership passes to the active list, so `file` must not be used after this; the tree lock has
  // been released by then.
  intake::addFile(list, std::move(file), true);
  temp.countIntake([this] { return environment_->runState->processingRunning.load() && !stopRequested(); });
  return true;
}

// Looks for a part left by an earlier run and, when it still fits, sets the temp name and resume
// offset on `file` and returns true. On false `file` is unchanged and the caller starts a new temp
// file.
bool downloadThread::takeUpPart(TransferJournal& journal, const QString& partId, const FoundFile& entry, File& file) {
  const std::optional<DownloadPart> part = findDownloadPart(journal, partId);
  // A whole file of that name may still be in work: it is no part.
  if (!part || journal.find(partId)->ended != 0) return false;
  const QFileInfo info(part->tempName);
  const auto have = static_cast<std::uint64_t>(std::max<qint64>(info.size(), 0));
  // Size and time must equal those recorded when the part was begun, or its bytes may belong to
  // other content. A part longer than the source cannot be its beginning.
  const bool same = part->size == entry.size && part->time == entry.time && info.isFile() && have <= entry.size;
  if (!same || !connection().isFeatureSupported(ftp::FtpFeature::Rest)) {
    // The file on the server changed, or cannot be resumed: its part goes.
    if (info.isFile()) QFile::remove(part->tempName);
    journal.forget(partId);
    return false;
  }
  const std::uint64_t rollback = jobSettings().ftp.rollback;
  file.tempName = part->tempName;
  // The tail of a part may be damaged, so it is fetched again: with 10000 bytes present and a
  // rollback of 4096 it resumes at 5904, with 3000 present at 0.
  file.editExtras().resumeOffset = have > rollback ? have - rollback : 0;
  writelog("The download of %s from %s, cut off when Vandrel stopped, resumes at %llu of %llu bytes", entry.name,
           file.folder, u64(file.extras().resumeOffset), u64(entry.size));
  return true;
}

// Downloads into the file's temp file from its resume offset and returns whether the file is
// complete. After a failure `bytesDone` and the length of the temp file agree, which
// `downloadEntry` relies on for resuming.
bool downloadThread::transfer(FolderNode& folder, subFolderType& sub, FoundFile& entry, File& file,
                              const QString& remote) {
  ftp::FtpClient& client = connection();
  transferFile_ = &file;
  setFile(&file, &folder);
  const std::uint64_t offset = file.extras().resumeOffset;
  stream_.openForDownload();
  {
    // From here `recheckFile` may act on this file, so `transferFile_` has to be set before.
    std::lock_guard guard(recheckMutex_);
    transferSub_ = &sub;
  }
  lastResult_ = client.downloadStream(remote, stream_, offset);
  {
    // Waits for a recheck that is under way; after this no new one can begin, so the abort flag
    // read below is final.
    std::lock_guard guard(recheckMutex_);
    transferSub_ = nullptr;
  }
  debugLog("download stop");
  // A recheck may have aborted the file just before the transfer began.
  bool ok = lastResult_ == ftp::FtpResult::Ok && file.bytesDone >= entry.size && !file.abort.load();
  if (lastResult_ != ftp::FtpResult::Ok) {
    // The last bytes before a break may be damaged: go back `ftprollback`.
    const std::uint64_t rollback = jobSettings().ftp.rollback;
    // A break at 100000 bytes with a rollback of 4096 leaves 95904; a break at 2000 leaves 0.
    file.bytesDone = file.bytesDone > rollback ? file.bytesDone - rollback : 0;
  }
  if (stream_.close(ok)) dropDuplicateFile(folder.ownModel().activeFiles(), file);
  // Cuts off the bytes given up by the rollback. It follows the close, so nothing is written after
  // the cut.
  if (!ok) QFile::resize(file.tempName, static_cast<qint64>(file.bytesDone));
  {
    std::lock_guard guard(sub.lock());
    sub.raiseChangeStamp(platform::tickCount());
  }
  if (ok && folder.settings.ftpsizecheck) {
    // Starts equal to what was received, so a server that gives no size does not fail the check.
    std::uint64_t serverSize = file.bytesDone;
    if (client.isFeatureSupported(ftp::FtpFeature::Size) && client.getFileSize(remote) == ftp::FtpResult::Ok) {
      serverSize = client.fileSize();
    } else {
      // Without a usable SIZE answer the parent folder is listed instead; the slash is kept, so
      // "/in/a.txt" gives "/in/".
      const qsizetype cut = remote.lastIndexOf(QLatin1Char('/'));
      if (client.readDirectory(remote.left(cut + 1)) != ftp::FtpResult::Ok) throwAt(remote.left(cut + 1), "Could not read FTP folder");
      if (const ftp::FtpListEntry* listed = findListingEntry(client.listing(), entry.name)) serverSize = listed->size;
    }
    // The file grew during the download. With 1200 bytes on the server and 1000 received the
    // result is false, but `bytesDone` stays 1000, so a server that can resume sends just the rest
    // next time. A smaller size on the server is accepted.
    if (serverSize > file.bytesDone) {
      writelog("file %s from %s has %llu bytes on the server, %llu were downloaded", entry.name, folder.name,
               u64(serverSize), u64(file.bytesDone));
      ok = false;
    }
  }
  return ok;
}
