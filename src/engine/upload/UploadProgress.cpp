/*
 * Runs an upload worker: it waits for a wake event, takes the queued file of highest priority,
 * sends it by FTP or through the copy engine and settles where the file goes next. processQueue
 * repeats pickFile, then uploadByFtp or copyToFolder, then finishFile, and keeps the connection
 * between files for the same target. An FTP upload passes through knowHash, prepareRemoteName,
 * transfer and afterUpload in that order; a CWException from them ends in handleFailure.
 * transferFile_ carries the file to finishFile, and a step that has already settled the file's way
 * sets it to null. File states change under the active-files lock.
 */
#include "engine/upload/UploadProgress.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "app/PathFailures.h"
#include "engine/copy/Delivery.h"
#include "engine/copy/TargetNames.h"
#include "engine/processing/CCalcHashThread.h"
#include "engine/upload/EtherShareForks.h"
#include "engine/upload/FtpCleanUp.h"
#include "engine/upload/UploadJournal.h"
#include "engine/upload/UploadNames.h"
#include "model/flow/ActionNodeBase.h"
#include "model/files/ActiveFiles.h"
#include "model/files/File.h"
#include "model/files/FileQueues.h"
#include "model/flow/FolderNode.h"
#include "model/flow/MirrorWrite.h"
#include "platform/Clock.h"
#include "platform/GuiChannel.h"
#include "platform/streams/StreamStore.h"

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>

namespace {

// GUI codes of an upload to Quorvane: clear (WM_USER+1) and raise (WM_USER+2)
// the folder error of the action.
constexpr int folderErrorUploading = 4;

// The node type is checked before the cast. The result is null for an action that does not hang
// under a folder, so callers must test it.
FolderNode* folderOf(const ActionNodeBase& action) {
  FlowNode* node = action.getGrandParent();
  return node != nullptr && node->type == nodeTypeFolder ? static_cast<FolderNode*>(node) : nullptr;
}

// Gives the log and format calls exactly the type that %llu stands for; std::uint64_t may be
// another type of the same size.
unsigned long long u64(std::uint64_t v) { return v; }

// The md5 (hexadecimal) of the first `bytes` bytes of the file at `path`;
// empty when it holds fewer.
QString md5OfFirstBytes(const QString& path, std::uint64_t bytes) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash hash(QCryptographicHash::Md5);
  QByteArray buffer(qsizetype(1) << 16, Qt::Uninitialized);
  // Read in pieces of 64 KB, the last one cut to what is left: 100000 bytes are read as 65536 and
  // 34464.
  for (std::uint64_t left = bytes; left > 0;) {
    const qint64 got = file.read(buffer.data(), qint64(std::min<std::uint64_t>(left, std::uint64_t(buffer.size()))));
    if (got <= 0) return {};
    hash.addData(QByteArrayView(buffer.constData(), got));
    left -= std::uint64_t(got);
  }
  return QString::fromLatin1(hash.result().toHex());
}

}  // namespace

// Searched from the end, so of two entries that differ just in case the later one wins;
// directories are passed over. The pointer leads into the listing and is good only as long as that
// is unchanged.
const ftp::FtpListEntry* findListingEntry(const std::vector<ftp::FtpListEntry>& listing, const QString& name) {
  for (auto entry = listing.rbegin(); entry != listing.rend(); ++entry) {
    if (entry->type == ftp::FtpListEntry::File && entry->name.compare(name, Qt::CaseInsensitive) == 0) return &*entry;
  }
  return nullptr;
}

bool waitsForStatusCode(const ActionNodeBase& action, const File& file) {
  return action.waitsForStatusBeforeMove() && !file.activated;
}

// The base class is initialised first, so `environment` is still filled when its serverBusy is
// read; the move into environment_ comes after that.
uploadProgress::uploadProgress(int kind, int threadNumber, std::shared_ptr<UploadEnvironment> environment)
    : copyProgressType(QStringLiteral(" upload "), environment->serverBusy), kind_(kind),
      environment_(std::move(environment)) {
  setThreadNumber(threadNumber);
  takeSettings();
}

void uploadProgress::takeSettings() {
  // job_ keeps the snapshot alive, and with it the service folder, which is handed on as a plain
  // pointer. The two must therefore be renewed together.
  job_ = environment_->settings.load();
  setServiceFolder(job_->serviceFolder.get());
}

void uploadProgress::go() {
  debugLog("setup upload Thread starting %i id %lu", threadNumber(), threadId());
  if (!initTransfers()) return;
  // The queue is worked through once before the first wait, so files queued before the worker
  // started do not need a signal.
  std::uint32_t wait = processQueue();
  for (;;) {
    const int signalled = waitEvents({&stopEvent(), &environment_->wakeEvents.at(std::size_t(kind_))}, wait);
    // Index 0 is the stop event. Any other result leads to another pass, the end of a busy
    // server's wait included.
    if (signalled == 0 || stopRequested()) break;
    wait = processQueue();
    // A worker that waits must not count for a folder in workersOn.
    uploadFolder_ = nullptr;
  }
  debugLog("setupFTPThread stopping number %i, type %i", threadNumber(), kind_);
}

bool uploadProgress::initTransfers() {
  if (kind_ == uploadCopyToFolder) return true;
  takeSettings();
  if (!initFtp(job_->ftp)) return false;
  connection().setTimeouts(job_->ftp.timeouts);
  return true;
}

// Includes the calling worker once its uploadFolder_ is set, which pickFile does before it asks.
// With a limit of 2, two others and this one make 3, and 3 > 2 means full. Other copy workers are
// left out, and so are workers that no longer exist.
int uploadProgress::workersOn(const FolderNode& target) const {
  int count = 0;
  for (const auto& weak : environment_->workers) {
    const auto worker = weak.lock();
    if (!worker) continue;
    if (worker.get() != this && worker->kind() == uploadCopyToFolder) continue;
    if (worker->uploadFolder() == &target) ++count;
  }
  return count;
}

// Goes through the whole upload queue under the lock and keeps the best file found so far. For a
// file passed over because its target is full or busy, shortestWait is lowered to the time after
// which a new try makes sense; the caller keeps that value over several picks.
uploadProgress::Pick uploadProgress::pickFile(std::uint64_t& shortestWait) {
  Pick pick;
  int bestPriority = -1;
  takeSettings();
  auto lock = environment_->activeFiles->lock();
  transferFile_ = nullptr;
  for (File* file : environment_->activeFiles->filesInState(fileUploadQueue)) {
    if (file->fileTemplate() == nullptr || file->uploadKind != kind_) continue;
    ActionNodeBase* action = file->getCurrentAction();
    // Of files with equal priority the first one found stays: with priorities 1, 3, 3 the second
    // file is taken. The start at -1 lets priority 0 in.
    if (action == nullptr || action->priority <= bestPriority || action->isFlowStopped()) continue;
    const FolderNode* source = folderOf(*action);
    if (source != nullptr && source->settings.deactivated) continue;
    // Uploads to Quorvane go to the service folder of the settings. Otherwise a target set on the
    // file itself comes before the action's destination, which is the fallback for both.
    FolderNode* target = kind_ == uploadToQuorvane ? job_->serviceFolder.get() : file->extras().uploadTarget;
    if (target == nullptr) target = action->folderLinks().destination;
    if (target == nullptr) continue;

    // Must be set before workersOn is called, because the limit check counts this worker as well.
    uploadFolder_ = target;
    const int limit = target->settings.maxuploadthreads;
    const std::uint64_t now = platform::tickCount();
    serverBusyType& record = busyRecord(*target);
    const bool full = limit != 0 && workersOn(*target) > limit;
    const bool busy = !full && kind_ != uploadCopyToFolder && record.isBusyFor(this, target->settings.ftpbusy, now);
    if (full || busy) {
      shortestWait = std::min(shortestWait, record.retryWait(target->settings.ftpbusy, now));
      continue;
    }
    // The file chosen earlier in this pass goes back to the queue for the one of higher priority;
    // otherwise it would stay in the uploading state with no worker on it.
    if (pick.file != nullptr) pick.file->setState(fileUploadQueue);
    file->setState(fileUploading);
    pick = {file, target, action};
    transferFile_ = file;
    if (kind_ != uploadCopyToFolder) stampAlive(target, false);
    bestPriority = action->priority;
  }
  // The limits of the other workers must see the folder of the file taken,
  // not the last one looked at.
  uploadFolder_ = pick.target;
  return pick;
}

std::uint32_t uploadProgress::processQueue() {
  debugLog("upload %i", threadNumber());
  std::uint64_t shortestWait = noWait;
  connected_ = nullptr;
  while (environment_->runState->processingRunning.load() && !stopRequested()) {
    const Pick pick = pickFile(shortestWait);
    if (pick.file == nullptr) {
      // handleFailure lowers this flag when an upload to the service fails; finding nothing left
      // to send raises it again.
      if (kind_ == uploadToQuorvane) environment_->runState->serviceUploadFlag = true;
      break;
    }
    const bool ok = kind_ == uploadCopyToFolder ? copyToFolder(pick) : uploadByFtp(pick);
    finishFile(ok, pick);
  }
  // The connection is kept between files but not while the worker waits for new ones.
  disconnect();
  if (shortestWait != noWait) {
    debugLog("all FTP servers are busy Upload thread %i waiting to try again %lu ", threadNumber(), u64(shortestWait));
  }
  // Cut to the range of the 32-bit wait time. If no busy server was met, the value is still noWait
  // and the worker waits for an event.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(shortestWait, noWait));
}

// Delivers through the copy engine and settles a failure here: a timed wait sets a timer, failNow
// makes the file ready for the action worker, and the rest goes the retry way. On success
// finishFile takes over.
bool uploadProgress::copyToFolder(const Pick& pick) {
  File& file = *pick.file;
  setFile(&file, pick.target);
  try {
    copyengine::DeliveryRequest request;
    request.source = file.tempName;
    request.targetFolder = pick.target->path();
    request.name = file.extras().uploadName.isEmpty() ? file.name : file.extras().uploadName;
    request.move = !pick.action->copies();
    request.rule = {pick.action->overwriteMode(), pick.action->overwriteVersion()};
    request.modified = file.modified;
    request.knownHash = file.hash;
    request.writeThrough = pick.target->settings.writethrough;
    request.noads = environment_->noads;
    request.macCompanion = pick.target->settings.macinfoconvert == 1;
    // The target's own scan must not take the delivered file as a new one.
    MirrorWrite registration(*pick.target, file, request.name);
    const copyengine::DeliveryResult done = copyengine::deliverFile(request);
    // The delivery may have chosen another name than the one asked for, so the registration is
    // completed with the name really used.
    registration.finished(done.name, copyengine::targetPathIn(request.targetFolder, done.name));
    FolderNode* source = folderOf(*pick.action);
    if (source != nullptr && source->settings.monitortarget) source->replaceMonitorFile(file.folder, file.name);
    return true;
  } catch (const CWException& error) {
    auto lock = environment_->activeFiles->lock();
    // Failing now leaves the template, so the action worker fails the file
    // instead of running the same upload again at once.
    file.setFailure(error, error.failNow() && !error.timedWait());
    if (error.timedWait()) {
      file.setTimer(copyRetryDelay, true, waitTimed);
      file.setState(fileWaiting);
    } else if (error.failNow()) {
      file.setState(fileReady);
    } else {
      // Released first, so that the callback does not run under this lock.
      unlockActiveFiles(lock);
      if (environment_->outcomes.switchToRetry) environment_->outcomes.switchToRetry(file);
    }
    // The copy's own handling decided the file's way: nothing more to do.
    transferFile_ = nullptr;
    return false;
  }
}

void uploadProgress::disconnect() {
  // The second test also catches a connection that was opened but failed before uploadByFtp set
  // connected_, for example while the remote folder was being entered.
  if (connected_ != nullptr || (hasConnection() && connection().isConnected())) connection().disconnect();
  connected_ = nullptr;
}

// Leaves the client logged in and standing in the target's remote folder, which the later calls
// rely on because they pass plain names. Throws when the server or the folder cannot be reached.
void uploadProgress::connectTo(FolderNode& target, ActionNodeBase& action) {
  ftp::FtpClient& client = connection();
  disconnect();
  prepareConnection(client, target, job_->ftp);
  // The setting counts in thousands of bytes, so 64 gives 64000; 0 leaves the client's window as
  // it is. It is set before connecting.
  const int window = target.settings.tcpwindow * 1000;
  if (window != 0 && client.tcpWindow() != window) client.setTcpWindow(window);
  lastResult_ = client.connect();
  if (lastResult_ != ftp::FtpResult::Ok) throwW("Could not connect to FTP %s (%i)", target.name, static_cast<int>(lastResult_));
  if (client.isFeatureSupported(ftp::FtpFeature::ModeZ)) client.setTransferMode(ftp::FtpTransferMode::Compressed);
  enterRemoteFolder(target, action);
}

// Tries the whole path first. Only if that fails, and the action is one that creates folders, is
// the path walked segment by segment; an empty setting means staying in the directory of the
// login.
void uploadProgress::enterRemoteFolder(FolderNode& target, ActionNodeBase& action) {
  ftp::FtpClient& client = connection();
  const QString& folder = target.settings.ftpfolder;
  if (folder.isEmpty() || client.changeDirectory(folder) == ftp::FtpResult::Ok) return;
  if (action.kind() != actionPrefix || !action.createsFolders()) {
    throwW("Error 50: Could not access remote folder on FTP %s", target.name);
  }
  const QChar separator = target.settings.separator;
  // The split below drops the leading separator, so a path from the root has to start there:
  // "/in/day" is entered as "/", "in" and "day".
  if (folder.startsWith(separator) && client.changeDirectory(QString(separator)) != ftp::FtpResult::Ok) {
    throwW("Error 50: Could not access remote folder on FTP %s", target.name);
  }
  for (const QString& segment : folder.split(separator, Qt::SkipEmptyParts)) {
    // A segment is created only when it cannot be entered, so existing parts of the path are left
    // as they are.
    if (client.changeDirectory(segment) == ftp::FtpResult::Ok) continue;
    if (client.makeDirectory(segment) != ftp::FtpResult::Ok) throwFail("Could not create subfolder %s on %s", segment, target.name);
    if (client.changeDirectory(segment) != ftp::FtpResult::Ok) throwFail("Could not access subfolder %s on %s", segment, target.name);
  }
}

// Handles its own CWExceptions: false means that handleFailure has already recorded the error and
// closed the connection.
bool uploadProgress::uploadByFtp(const Pick& pick) {
  File& file = *pick.file;
  FolderNode& target = *pick.target;
  ActionNodeBase& action = *pick.action;
  try {
    const bool newConnection = connected_ != &target;
    if (newConnection) connectTo(target, action);
    debugLog("upload file: %s%s to %s %x uploadThread %i", file.folder, file.name, target.name, traceAddress(&file),
             threadNumber());
    if (action.kind() == actionUploadQuorvane) environment_->runState->serviceUploadFlag = true;
    // Set only after connectTo has returned, so a half-made connection is not used for the next
    // file.
    connected_ = &target;
    stampAlive(&target, false);
    if (kind_ == uploadToQuorvane) {
      platform::guiChannel().post(platform::GuiMessage::clearActionError, &action);
    } else {
      target.clearFolderError();
    }
    // A move under the file's own name keeps no name (MoveCopy.cpp).
    if (file.extras().uploadName.isEmpty()) {
      // A name given once stays for later attempts. A fresh time stamp for each attempt would hide
      // the part already on the server.
      file.editExtras().uploadName = kind_ == uploadToQuorvane ? quorvaneUploadName(file.name) : QString(file.name);
    }

    alreadyWhole_ = false;
    // Has to come before prepareRemoteName, which looks for the file's journal record by its md5.
    knowHash(file);
    const std::uint64_t offset = prepareRemoteName(file, target, action);
    setFile(&file, &target);
    // Taken after prepareRemoteName, which may have changed the upload name and with it the
    // identity.
    const QString journaled = journalId(file, target);
    // Registered once the name is decided (a versioned name is the one being
    // written): the folder's own listing leaves it alone until it is whole.
    const QString remote = remoteNameFor(file.extras().uploadName);
    MirrorWrite registration(target, file, remote);
    if (alreadyWhole_) {
      // Nothing is sent. The journal record of the earlier upload is still there, so it needs no
      // new begin and is ended below.
      file.bytesDone = file.size;
    } else {
      // Written before the first byte goes: a restart after a kill finds what
      // stands on the server under this name as this file's own.
      if (!journaled.isEmpty()) environment_->uploadJournal->begin(journaled, {});
      if (!transfer(file, target, offset)) return false;
    }
    if (registration.registered()) registration.finishedRemote(remote, listedTime(remote, target));
    afterUpload(file, target);
    // Ended last: after a kill before this point the record is still open, and the next run judges
    // the remote file by it.
    if (!journaled.isEmpty()) environment_->uploadJournal->end(journaled);
    return true;
  } catch (const CWException& error) {
    handleFailure(error, file, target, action);
    return false;
  }
}

// Returns the offset from which to send, and leaves the remote name free or holding a part to be
// continued. It asks in this order: is the name taken, is it a part from this run, does the
// journal know it, and last what the overwrite rule says. alreadyWhole_ tells the caller that
// nothing has to be sent.
std::uint64_t uploadProgress::prepareRemoteName(File& file, FolderNode& target, ActionNodeBase& action) {
  ftp::FtpClient& client = connection();
  const QString remote = remoteNameFor(file.extras().uploadName);
  if ((lastResult_ = client.readDirectory()) != ftp::FtpResult::Ok) throwW("Could not read FTP folder");
  const ftp::FtpListEntry* existing = findListingEntry(client.listing(), remote);
  if (existing == nullptr) {
    file.bytesDone = 0;
    return 0;
  }
  // Size and time are copied now, because the entry belongs to the client's listing.
  std::uint64_t existingSize = existing->size;
  const qint64 existingTime = existing->modified.isValid() ? existing->modified.toSecsSinceEpoch() : 0;
  stampAlive(&target, false);
  debugLog("a file with %s with the same name exixts on the FTP server %s %x uploadThread %i", remote, target.name,
           traceAddress(&file), threadNumber());
  const bool canResume = client.isFeatureSupported(ftp::FtpFeature::Rest);
  // Without REST the server cannot continue a file, so earlier progress counts for nothing.
  if (!canResume) file.bytesDone = 0;
  if (const QString id = journalId(file, target);
      file.bytesDone != 0 && existingSize <= file.size && (id.isEmpty() || !environment_->uploadJournal->find(id))) {
    // Our own partial file of an attempt of this run that began without its
    // md5 (no record to check it by): continue it `ftprollback` bytes before its end.
    const std::uint64_t rollback = job_->ftp.rollback;
    // With a rollback of 4096, 10000 bytes on the server continue at 5904 and 3000 start at 0; the
    // test keeps the unsigned subtraction from wrapping.
    return existingSize < rollback ? 0 : existingSize - rollback;
  }
  // Someone may have put a file there since an earlier attempt: the journal's
  // record and the server's md5 tell whether it is ours, else the rule decides.
  if (const RemoteCopy copy = remoteCopy(file, target, remote, existingSize); copy != RemoteCopy::notOurs) {
    return continueOwnUpload(file, target, copy, existingSize, canResume);
  }
  // An empty remote file has no content to protect, so it is written over without asking the rule.
  if (existingSize == 0) return 0;

  bool remove = false;
  const OverwriteMode mode = action.overwriteMode();
  switch (mode) {
    case OverwriteMode::fail:
      throwFail("Error 43: Could not write file to FTP because target file exist and overwrite is false");
    case OverwriteMode::overwrite:
      remove = true;
      break;
    case OverwriteMode::overwriteOlder:
      // Equal times do not count as newer. A listing without a valid time gives 0, so such a file
      // is normally overwritten.
      if (existingTime > file.modified) {
        throwFail("Error 43: Could not write file to FTP because target file exist and is newer than current file and "
                "overwrite option is overwrite older");
      }
      remove = true;
      break;
    case OverwriteMode::backUp:
      // The rename takes the old file out of the way, so no deletion follows.
      backupRemoteFile(file, target);
      break;
    case OverwriteMode::versionExisting:
    case OverwriteMode::versionNew: {
      const auto& listing = client.listing();
      // A version this file itself left by an upload that was not finished is taken up again.
      const ftp::FtpListEntry* own = nullptr;
      RemoteCopy ownCopy = RemoteCopy::notOurs;
      // The search ends at the first free name or, for versionNew, at a version that is this
      // file's own. If version 1 is foreign and version 2 a part this file left, the answer is 2,
      // although that name exists.
      const QString candidate = versionedName(remote, action.overwriteVersion(), [&](const QString& name) {
        const ftp::FtpListEntry* listed = findListingEntry(listing, name);
        if (listed != nullptr && mode == OverwriteMode::versionNew && ownCopy == RemoteCopy::notOurs) {
          ownCopy = remoteCopy(file, target, name, listed->size);
          if (ownCopy != RemoteCopy::notOurs) {
            own = listed;
            return false;
          }
        }
        return listed != nullptr;
      });
      if (own != nullptr) {
        // Set before the call, because continueOwnUpload works on the file's upload name.
        file.editExtras().uploadName = candidate;
        return continueOwnUpload(file, target, ownCopy, own->size, canResume);
      }
      if (mode == OverwriteMode::versionExisting) {
        // Here the old remote file gets the version name and the new one keeps its own; with
        // versionNew it is the other way round.
        if ((lastResult_ = client.rename(remote, candidate)) != ftp::FtpResult::Ok) {
          throwW("Error: rename %s to %s,(%lu) %s", remote, candidate, static_cast<unsigned long>(lastResult_),
                 client.lastReplyText());
        }
      } else {
        file.editExtras().uploadName = candidate;
      }
      break;
    }
  }
  // Deleted only after the rule has allowed it; the cases that refuse have thrown by now.
  if (remove) deleteRemoteFile(file, target);
  return 0;
}

void uploadProgress::knowHash(File& file) {
  if (!file.hash.isEmpty() || kind_ == uploadCopyToFolder) return;
  // The upload journal tells the file's own copy on the server by its md5:
  // it is read before the first byte goes (the stream then needs not hash).
  const std::uint64_t done = file.bytesDone;
  // Hashing reads the whole file, so it is broken off when processing ends or the worker is to
  // stop.
  const auto digest = CCalcHashThread::hashFile(
      file, [this] { return environment_->runState->processingRunning.load() && !stopRequested(); });
  // prepareRemoteName takes a value other than 0 as a sign of a part sent earlier, so hashing must
  // not leave its own count here.
  file.bytesDone = done;
  // The upload goes on without a hash; journalId is then empty and no record is written.
  if (!digest) return;
  auto lock = environment_->activeFiles->lock();
  file.hash = digest->md5;
  file.crc32 = digest->crc32;
}

// Uses the upload name of the moment, so an id taken before the name is changed does not fit
// afterwards.
QString uploadProgress::journalId(const File& file, const FolderNode& target) const {
  return journalId(file, target, remoteNameFor(file.extras().uploadName));
}

QString uploadProgress::journalId(const File& file, const FolderNode& target, const QString& remote) const {
  // Without its md5 a file cannot be told from another of the same name and size.
  if (file.hash.isEmpty()) return {};
  return uploadJournalId(target.settings, remote, file.size, file.hash.text());
}

RemoteCopy uploadProgress::remoteCopy(const File& file, const FolderNode& target, const QString& remote,
                                      std::uint64_t existingSize) {
  const QString id = journalId(file, target, remote);
  if (id.isEmpty()) return RemoteCopy::notOurs;
  // The journal is asked before the server: without a record the file cannot be ours, and the
  // server is spared computing an md5.
  const std::optional<TransferJournal::Record> record = environment_->uploadJournal->find(id);
  if (!record) return RemoteCopy::notOurs;
  ftp::FtpClient& client = connection();
  std::optional<QString> remoteMd5;
  // A failed request leaves remoteMd5 empty, the same as a server without the command;
  // judgeRemoteCopy then decides by record and size.
  if (client.isFeatureSupported(ftp::FtpFeature::Xmd5) && client.getMd5(remote) == ftp::FtpResult::Ok) {
    remoteMd5 = client.checksum();
  }
  const RemoteCopy copy =
      judgeRemoteCopy(record, file.size, file.hash.text(), existingSize, remoteMd5, [&file](std::uint64_t bytes) {
        return md5OfFirstBytes(file.tempName, bytes);
      });
  if (copy == RemoteCopy::notOurs) {
    writelog("File %s: the file on FTP %s as %s (%llu bytes) is not the one an earlier upload of it left there: "
             "the overwrite rule decides",
             file.name, target.name, remote, u64(existingSize));
  }
  return copy;
}

// Turns the judgement into an offset. A whole copy sets alreadyWhole_, a part is resumed if the
// server can do it, and otherwise it is deleted and sent from 0.
std::uint64_t uploadProgress::continueOwnUpload(File& file, FolderNode& target, RemoteCopy copy,
                                                std::uint64_t existingSize, bool canResume) {
  const QString remote = remoteNameFor(file.extras().uploadName);
  if (copy == RemoteCopy::ourWhole) {
    // The server took the whole file; only its answer was lost with the program.
    writelog("File %s stands whole on FTP %s as %s from an upload Vandrel could not finish: it is not sent again",
             file.name, target.name, remote);
    alreadyWhole_ = true;
    return 0;
  }
  if (canResume && existingSize < file.size) {
    const std::uint64_t rollback = job_->ftp.rollback;
    // With 6000 bytes on the server and a rollback of 1000, sending starts at 5000, so the last
    // 1000 bytes are written again.
    const std::uint64_t offset = existingSize > rollback ? existingSize - rollback : 0;
    writelog("File %s: the part of it a stopped upload left on FTP %s as %s (%llu of %llu bytes) is resumed at %llu",
             file.name, target.name, remote, u64(existingSize), u64(file.size), u64(offset));
    return offset;
  }
  // Our own cut part that cannot be resumed: it goes before the name is used again.
  writelog("File %s: the part of it a stopped upload left on FTP %s as %s (%llu bytes) is deleted and sent anew",
           file.name, target.name, remote, u64(existingSize));
  deleteRemoteFile(file, target);
  return 0;
}

void uploadProgress::deleteRemoteFile(File& file, FolderNode& target) {
  const QString remote = remoteNameFor(file.extras().uploadName);
  if ((lastResult_ = connection().deleteFile(remote)) != ftp::FtpResult::Ok) {
    // Kept for the message, since the upload name may be replaced just below.
    const QString failed = file.extras().uploadName;
    if (kind_ == uploadToQuorvane) {
      writelog("Partial file %s uploaded to %s, the file could not be resumed or deleted", failed, target.name);
      // The next attempt gets a new time stamp and so does not meet the file that could not be
      // deleted.
      file.editExtras().uploadName = quorvaneUploadName(file.name);
    }
    throwW("Error 42: File %s on FTP %s exists and could not be deleted", failed, target.name);
  }
  debugLog("Deleting %s from ftp %s uploadThread %i", remote, target.name, threadNumber());
}

void uploadProgress::backupRemoteFile(File& file, FolderNode& target) {
  ftp::FtpClient& client = connection();
  const QString remote = remoteNameFor(file.extras().uploadName);
  const QString backupFolder = QStringLiteral(".VandrelBackup");
  const QString backupName = remoteBackupName(remote, target.settings.separator);
  // The rename is tried at once, since the backup folder usually exists after the first backup; it
  // is created only when the rename fails.
  if ((lastResult_ = client.rename(remote, backupName)) != ftp::FtpResult::Ok) {
    // Read now, because the next command replaces the last reply.
    const QString reply = client.lastReplyText();
    // If the folder can be entered, it exists, and the rename failed for another reason that
    // creating it would not cure.
    if (client.changeDirectory(backupFolder) == ftp::FtpResult::Ok) {
      client.changeToParentDirectory();
      throwW("could not move existing file to backup folder (%s)", reply);
    }
    if (client.makeDirectory(backupFolder) != ftp::FtpResult::Ok) throwAt(backupFolder, "could not access or create backup folder");
    if ((lastResult_ = client.rename(remote, backupName)) != ftp::FtpResult::Ok) {
      throwW("could not move existing file to backup folder (%s)", backupName);
    }
  }
  if (client.changeDirectory(backupFolder) == ftp::FtpResult::Ok) {
    FtpCleanUp(job_->backupCleanUp, environment_->backupCleanUpLastRun, false, true).cleanUpFTPFolder(client);
    // The upload that follows uses a plain name, so the connection has to stand in the target
    // folder again.
    client.changeToParentDirectory();
  }
}

// Sends the file from `offset` and then checks the result by byte count, by remote size if the
// folder asks for it, and by md5 after a resumption. Failed checks throw, so a return means the
// upload passed them.
bool uploadProgress::transfer(File& file, FolderNode& target, std::uint64_t offset) {
  ftp::FtpClient& client = connection();
  const QString remote = remoteNameFor(file.extras().uploadName);
  stampAlive(&target, false);
  transferStartTick_ = platform::tickCount();
  // handleFailure subtracts this, so that the rate it shows leaves out bytes sent by an earlier
  // attempt.
  transferStartBytes_ = offset;
  // Stream and client must get the same offset, or the remote file would be put together from the
  // wrong parts.
  stream_.openForUpload(offset);
  lastResult_ = client.uploadStream(stream_, remote, offset);
  if (file.bytesDone != file.size) debugLog("error uploading %s %s to %s", file.name, remote, target.name);
  // A good reply is not enough: the byte count must have reached the file's size too.
  bool ok = lastResult_ == ftp::FtpResult::Ok && file.bytesDone == file.size;
  // The stream is closed before a failed transfer throws below, and it is told how the transfer
  // went.
  if (stream_.close(ok)) dropDuplicateFile(*environment_->activeFiles, file);
  stampAlive(&target, false);
  if (!ok) {
    throwW("Error 44: Could not transfer file %s%s to FTP server %s (file size %llu)", file.folder, file.name, target.name,
           u64(file.size));
  }

  // The result is not looked at: a server that refuses the time does not make the upload fail.
  if (kind_ == uploadToFtpFolder && client.isFeatureSupported(ftp::FtpFeature::Mdtm)) {
    client.setFileTime(remote, QDateTime::fromSecsSinceEpoch(file.modified, Qt::UTC));
  }
  // Starts as the right size, so the comparison below passes when the size is not asked for or the
  // server does not tell it.
  std::uint64_t remoteSize = file.size;
  if (&target != job_->serviceFolder.get() && target.settings.ftpsizecheck) {
    const std::uint64_t elapsed = platform::tickCount() - busyRecord(target).lastUseTick.load();
    const auto busy = static_cast<std::uint64_t>(std::max(target.settings.ftpbusy, 0));
    if (elapsed > busy) {
      // Two thirds of the time beyond `ftpbusy`: 9000 ms since the last use with 3000 allowed give
      // a wait of 4000 ms.
      const std::uint64_t wait = (elapsed - busy) * 2 / 3;
      debugLog("waiting %lu ms in upload thread %i %lu folder %s file %s because of actual transfere check", u64(wait),
               threadNumber(), u64(elapsed), target.name, file.name);
      // Waiting on the stop event lets a stop cut the pause short. The limit stays one below
      // noWait, which stands for a wait without end.
      stopEvent().wait(static_cast<std::uint32_t>(std::min<std::uint64_t>(wait, noWait - 1)));
    }
    stampAlive(&target, false);
    if (!ftpRemoteFileSize(client, remote, remoteSize)) remoteSize = file.size;
  }
  // A resumed file is only as good as the part that stayed on the server:
  // when the server can tell, its md5 must be the file's.
  if (offset != 0 && !file.hash.isEmpty() && client.isFeatureSupported(ftp::FtpFeature::Xmd5) &&
      client.getMd5(remote) == ftp::FtpResult::Ok && client.checksum().compare(file.hash, Qt::CaseInsensitive) != 0) {
    // The next attempt must not count on the bytes sent, as the remote file has proved to be
    // different.
    file.bytesDone = 0;
    throwW("Error 44: Could not transfer file %s%s to FTP server %s (file size %llu)", file.folder, file.name, target.name,
           u64(file.size));
  }
  if (remoteSize != file.size) {
    throwW("Error 44: Could not transfer file %s%s to FTP server %s (transfered %llu bytes size check on FTP %llu, "
           "correct file size %llu)",
           file.folder, file.name, target.name, u64(file.bytesDone), u64(remoteSize), u64(file.size));
  }
  debugLog("file uploaded with success :%s%s to %s %x uploadThread %i err %i %llu", file.folder, file.name, target.name,
           traceAddress(&file), threadNumber(), static_cast<int>(lastResult_), u64(remoteSize));
  if (kind_ == uploadToFtpFolder && target.settings.macinfoconvert == 2) {
    uploadEtherShareFork(client, file, remote, target.name);
  }
  return true;
}

// A listing that cannot be read gives 0 and no exception, because the file itself has already
// arrived.
std::int64_t uploadProgress::listedTime(const QString& remote, const FolderNode& target) {
  // The time the folder's own listing shows (LIST gives minutes where MDTM
  // gives seconds): the next listing then finds the entry as it is.
  ftp::FtpClient& client = connection();
  if (client.readDirectory() != ftp::FtpResult::Ok) {
    debugLog("Could not read FTP folder %s", target.name);
    return 0;
  }
  const ftp::FtpListEntry* listed = findListingEntry(client.listing(), remote);
  return listed != nullptr && listed->modified.isValid() ? listed->modified.toSecsSinceEpoch() : 0;
}

void uploadProgress::afterUpload(File& file, FolderNode& target) {
  ActionNodeBase* action = file.getCurrentAction();
  // For a move the local file goes only now, after transfer has made its checks or the server's
  // copy was found whole. It is removed together with its companion streams.
  if (kind_ == uploadToFtpFolder && action != nullptr && !action->copies() && !file.tempName.isEmpty()) {
    QFile::remove(file.tempName);
    platform::streams::removeCompanion(file.tempName);
  }
  if (kind_ == uploadToQuorvane) {
    auto lock = environment_->activeFiles->lock();
    // An upload to Quorvane is not finished by the transfer; the file stays on the list until it
    // is confirmed, and finishFile leaves it alone.
    file.waitType = waitUploadConfirmation;
    file.setState(filePackageReady);
  }
  stampAlive(&target, false);
  // A target that is also a source folder gets no clean-up here.
  if (!target.isSourceFolder()) {
    FtpCleanUp::ofFolder(target, true).cleanUpFTPFolder(connection());
  }
}

// While processing runs, the error is logged, put on the file and shown at the action or folder.
// When the worker is being stopped, the file gets the queue state again with a note of its
// progress. Both ways end with the connection closed.
void uploadProgress::handleFailure(const CWException& error, File& file, FolderNode& target, ActionNodeBase& action) {
  stampAlive(&target, true);
  file.waitStart = busyRecord(target).lastUseTick.load();
  ftp::FtpClient& client = connection();
  if (environment_->runState->processingRunning.load() && !stopRequested()) {
    // Put together before the disconnect at the end, as the text draws on the client.
    const QString message = ftpFailureText(error.message(), client);
    writelog("error in upload (%s) , servername %s %s, error num  %i  %s to %s, remotename %s threadnum %i", message,
             target.settings.ftphostname, target.settings.ftpfolder, static_cast<int>(lastResult_), file.name, target.name,
             file.extras().uploadName, threadNumber());
    auto lock = environment_->activeFiles->lock();
    file.setText(message, error.failNow());
    if (error.failNow()) {
      file.setState(fileReady);
      // The file's way is settled here; with the pointer left set, finishFile would send it to
      // retry as well.
      transferFile_ = nullptr;
      unlockActiveFiles(lock);
      wakeFileQueue(file, FileQueue::performAction);
    } else if (lastResult_ != ftp::FtpResult::Aborted) {
      unlockActiveFiles(lock);
      const QString text = platform::formatText("Error uploading (%s)", file.failure().message);
      if (kind_ == uploadToQuorvane) {
        environment_->runState->serviceUploadFlag = false;
        auto record = std::make_unique<logEntryType>();
        record->node = &action;
        record->value = folderErrorUploading;
        record->data = static_cast<std::int64_t>(file.id());
        record->text = text;
        platform::guiChannel().postRecord(platform::GuiRecord::actionError, std::move(record));
      } else {
        target.setFolderError(text, folderErrorUploading, &action);
      }
    }
  } else {
    // At least 1 ms, so the rate below never divides by zero. Bytes per millisecond equal kb/s:
    // 500000 bytes in 1000 ms are 500.
    const std::uint64_t elapsed = std::max<std::uint64_t>(platform::tickCount() - transferStartTick_, 1);
    // A count below the start gives 0 and not a wrapped, huge number.
    const std::uint64_t moved = file.bytesDone > transferStartBytes_ ? file.bytesDone - transferStartBytes_ : 0;
    // 3000 of 12000 bytes give 25; an empty file counts as complete, which also avoids a division
    // by zero.
    const int percent = file.size == 0 ? 100 : static_cast<int>(file.bytesDone * 100 / file.size);
    auto lock = environment_->activeFiles->lock();
    file.setState(fileUploadQueue);
    file.editExtras().uploadStatus = platform::formatText(
        "Upload interrupted, will try to resume. %i%% processed (%.0f kb/s) %llu KB of %llu KB", percent,
        static_cast<double>(moved) / static_cast<double>(elapsed), u64(file.bytesDone / 1000), u64(file.size / 1000));
  }
  // After a failure the state of the session is unknown, so the next file connects anew even for
  // the same target.
  connected_ = nullptr;
  client.disconnect();
}

// Settles what happens to the file after the transfer. A null transferFile_ means that
// copyToFolder or handleFailure has already done so.
void uploadProgress::finishFile(bool ok, const Pick& pick) {
  clearfile();
  File* file = transferFile_;
  transferFile_ = nullptr;
  if (file == nullptr) return;
  const UploadOutcomes& outcomes = environment_->outcomes;
  if (ok) {
    // Cleared so that a later upload of the same file does not take these counts for a part of its
    // own.
    file->bytesDone = 0;
    file->editExtras().resumeOffset = 0;
    if (kind_ == uploadToQuorvane) return;
    pick.target->clearFolderError();
    // A move that still waits for a status is parked in filePackageReady; it is neither logged as
    // finished nor removed yet.
    if (waitsForStatusCode(*pick.action, *file)) {
      auto lock = environment_->activeFiles->lock();
      file->setState(filePackageReady);
      return;
    }
    if (outcomes.logFinishedFile) outcomes.logFinishedFile(*file, *pick.action);
    // After a copy the file goes on to its next action; after a move it leaves the list.
    // removeActiveFile clears the pointer, so `file` must not be used after it.
    if (pick.action->copies()) {
      if (outcomes.advanceToNextAction) outcomes.advanceToNextAction(*file);
    } else if (outcomes.removeActiveFile) {
      outcomes.removeActiveFile(file);
    }
    return;
  }
  // An abort comes before the retry way: the file is removed and not tried again.
  if (file->abort) {
    if (outcomes.removeActiveFile) outcomes.removeActiveFile(file);
  } else if (file->fileTemplate() != nullptr && outcomes.switchToRetry) {
    outcomes.switchToRetry(*file);
  }
}
