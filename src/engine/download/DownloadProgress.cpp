#include "engine/download/DownloadProgress.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "engine/download/DownloadJournal.h"
#include "engine/download/FtpFolderAccess.h"
#include "engine/download/FtpFolderListing.h"
#include "engine/intake/Intake.h"
#include "engine/upload/FtpCleanUp.h"
#include "model/flow/FolderNode.h"
#include "model/scan/MirrorSync.h"
#include "model/scan/SubFolder.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/GuiChannel.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

constexpr std::uint32_t defaultMinimumWait = 300;

unsigned long ul(ftp::FtpResult result) { return static_cast<unsigned long>(result); }

bool holdsChild(const subFolderType& sub, const subFolderType* child) {
  std::lock_guard guard(sub.lock());
  return std::any_of(sub.children.begin(), sub.children.end(), [&](const auto& c) { return c.get() == child; });
}

}  // namespace

downloadProgress::downloadProgress(int group, int groupCount, std::vector<FolderNode*> folders,
                                   std::shared_ptr<DownloadEnvironment> environment)
    : downloadThread(QStringLiteral(" download main %1 ").arg(group), group, std::move(environment)),
      group_(group), groupCount_(std::max(groupCount, 1)), folders_(std::move(folders)),
      ftp_(std::any_of(folders_.begin(), folders_.end(), [](const FolderNode* f) { return f->isFtp(); })) {}

downloadProgress::~downloadProgress() = default;

void downloadProgress::createThreads(int count) {
  for (int i = 0; i < count; ++i) {
    threads_.push_back(std::make_shared<downloadThread>(*this, i, environment_));
  }
}

std::uint32_t downloadProgress::firstWait() const {
  const std::uint32_t interval = jobSettings().remotePollInterval;
  return interval / std::uint32_t(groupCount_) * std::uint32_t(group_) + interval;
}

void downloadProgress::checkNow(FolderNode& folder) {
  servedFolder_ = &folder;
  folderToCheck_ = &folder;
  checkNow_.set();
}

bool downloadProgress::stop(bool wait) {
  for (const auto& thread : threads_) thread->stop(wait);
  return downloadThread::stop(wait);
}

void downloadProgress::recheckFiles() {
  if (threads_.empty()) {
    recheckFile();
    return;
  }
  for (const auto& thread : threads_) thread->recheckFile();
}

void downloadProgress::go() {
  debugLog("downloadProgress::go() download starting %i id %lu", group_, threadId());
  if (ftp_ && !initTransfers()) return;
  std::uint32_t wait = firstWait();
  for (;;) {
    const int signalled = waitEvents({&stopEvent(), &checkNow_}, wait);
    if (signalled == 0 || stopRequested() || !environment_->runState->processingRunning.load()) break;
    takeSettings();
    const std::uint32_t interval = jobSettings().remotePollInterval;
    const std::uint64_t start = platform::tickCount();
    wait = 0;
    FolderNode* now = folderToCheck_.exchange(nullptr);
    if (ftp_) {
      if (now) remoteFolderCheck(now);
      wait = remoteFolderCheck(nullptr);
    } else {
      if (now) scanNetworkFolder(*now);
      for (FolderNode* folder : folders_) {
        if (!environment_->runState->processingRunning.load() || stopRequested()) break;
        scanNetworkFolder(*folder);
      }
    }
    const std::uint64_t elapsed = platform::tickCount() - start;
    if (wait == 0) {
      const FolderNode* current = currentFolder();
      const std::uint32_t minimum = current ? std::uint32_t(std::max(current->settings.ftpbusy, 0)) : defaultMinimumWait;
      wait = std::max<std::uint32_t>(elapsed < interval ? std::uint32_t(interval - elapsed) : 0, minimum);
    }
    if (folderToCheck_.load()) wait = 0;
    const std::uint64_t nextPoll = platform::tickCount() + wait;
    for (FolderNode* folder : folders_) folder->nextPollTick = nextPoll;
  }
  disconnect();
  debugLog("downloadProgress::go() download stopping %i id %lu", group_, threadId());
}

void downloadProgress::scanNetworkFolder(FolderNode& folder) {
  if (folder.settings.deactivated) return;
  ScanHooks hooks;
  hooks.running = [this] { return environment_->runState->processingRunning.load() && !stopRequested(); };
  hooks.discAccessMs = jobSettings().discAccessTime;
  hooks.folderLogging = environment_->folderLogging;
  hooks.sleep = [](std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  servedFolder_ = &folder;
  hooks.workerFolder = [this] { return servedFolder_.load(); };
  intake::IntakeServices& intake = *environment_->intake;
  hooks.tempHasRoom = [&folder, &intake] { return folder.hasTempRoom(intake.tempFolder.bytesInWork.load()); };
  hooks.offer = [&intake](FoundFile& entry, subFolderType& where) {
    try {
      intake::processfile(intake, entry, *owningFolder(where), &where);
    } catch (const CWException& e) {
      writelog("Could not take in %s%s: %s", where.pathText(), entry.name, e.message());
    }
  };
  folder.process(hooks);
}

std::uint32_t downloadProgress::remoteFolderCheck(FolderNode* folderNow) {
  std::size_t first = 0;
  if (folderNow) {
    const auto it = std::find(folders_.begin(), folders_.end(), folderNow);
    first = it == folders_.end() ? 0 : std::size_t(it - folders_.begin());
  }
  while (first < folders_.size() && (folders_[first]->settings.deactivated || !folders_[first]->isFtp())) ++first;
  if (first >= folders_.size()) return 0;
  FolderNode& lead = *folders_[first];
  setfile(nullptr, &lead);
  if (environment_->folderLogging) {
    debugLog("remote foldercheck server : %s threadnum %i thread id %lu", lead.settings.ftphostname, group_, threadId());
  }
  const std::uint64_t now = platform::tickCount();
  serverBusyType& busy = busyRecord(lead);
  if (busy.isBusyFor(busyIdentity(), lead.settings.ftpbusy, now)) {
    const std::uint64_t elapsed = now - busy.lastUseTick.load();
    debugLog("remote foldercheck FTP server %s is busy waiting to try again %lu", lead.name,
             static_cast<unsigned long>(elapsed));
    return std::uint32_t(std::max<std::uint64_t>(busy.retryWait(lead.settings.ftpbusy, now), 1));
  }
  if (!ensureConnected(lead)) return 0;
  if (environment_->folderLogging) debugLog("remotefoldercheck connected %i", group_);

  for (std::size_t i = first;
       i < folders_.size() && environment_->runState->processingRunning.load() && !stopRequested(); ++i) {
    FolderNode& folder = *folders_[i];
    if (folder.settings.deactivated || !folder.isFtp()) continue;
    setfile(nullptr, &folder);
    servedFolder_ = &folder;
    folder.filesThisScan = 0;
    if (environment_->folderLogging) {
      debugLog("Processing folder %s on server %s threadNum %lu t %lu", folder.settings.ftpfolder, folder.name,
               static_cast<unsigned long>(group_), static_cast<unsigned long>(i));
    }
    try {
      if (!ensureConnected(folder)) continue;
      folder.clearFolderError();
      busyRecord(folder).stamp(busyIdentity(), false, platform::tickCount());
      processFolder(folder);
    } catch (const CWException& e) {
      ftp::FtpClient& client = connection();
      const QString text = platform::formatText("%s FTP last response code (%lu) %i: %s", e.message(), ul(lastResult_),
                                                client.lastReplyCode(), client.lastReplyText());
      folder.setFolderError(text, 1);
      debugLog("!! exception in remotefoldermonitoring: %s, file %s, server %s %x", text, QStringLiteral("no file"),
               folder.name, 0);
      // The next folder starts on a fresh connection.
      disconnect();
    }
  }
  disconnect();
  return 0;
}

void downloadProgress::processFolder(FolderNode& folder) {
  putBackDownloads(*environment_->downloadJournal, connection(), folder);
  walkCut_ = false;
  for (;;) {
    subFolderType* priority = nullptr;
    {
      std::lock_guard guard(folder.rootSubFolder.lock());
      if (folder.priorityFolders.empty()) break;
      priority = folder.priorityFolders.front();
    }
    if (!environment_->runState->processingRunning.load() || stopRequested()) return;
    debugLog("downloadProgress::remoteFolderCheck processing priority folder %s", priority->getPathText());
    processSubfolder(folder, *priority, false);
    // Asked to serve another folder: this one's priority folders wait for the next pass.
    if (walkCut_) return;
    std::lock_guard guard(folder.rootSubFolder.lock());
    if (!folder.priorityFolders.empty() && folder.priorityFolders.front() == priority) {
      folder.priorityFolders.erase(folder.priorityFolders.begin());
    }
  }
  // A walk a priority folder cut short goes on where it was.
  subFolderType* resume = nullptr;
  {
    std::lock_guard guard(folder.rootSubFolder.lock());
    std::swap(resume, folder.resumeFolder);
  }
  if (resume) debugLog("downloadProgress::remoteFolderCheck resuming at %s", resume->getPathText());
  processSubfolder(folder, resume ? *resume : folder.rootSubFolder, resume == nullptr);
  if (folder.noPriorityFolders() && !walkCut_) folder.setResumeFolder(nullptr);
  folder.runAfterScan();
  if (environment_->runState->processingRunning.load()) folder.scanned = true;
  if (folder.filesThisScan.load() != folder.filesShown) {
    folder.filesShown = folder.filesThisScan.load();
    platform::guiChannel().post(platform::GuiMessage::redrawFolder, &folder);
  }
}

void downloadProgress::reConnect(FolderNode& folder, subFolderType& sub) {
  if (!environment_->runState->processingRunning.load()) return;
  debugLog("downloadProgress::reConnect %s", sub.getPathText());
  disconnect();
  if (!ensureConnected(folder)) throwW("Error connecting to server %s (%lu)", folder.settings.ftphostname, ul(lastResult_));
  const FtpFolderAccess access(connection(), folder, loginDirectory());
  lastResult_ = connection().changeDirectory(access.remotePath(sub));
  if (lastResult_ != ftp::FtpResult::Ok) {
    throwW("Error accessing folder %s on server (%s %lu) %s", sub.getPathText(), folder.settings.ftphostname,
           ul(lastResult_), connection().lastReplyText());
  }
}

void downloadProgress::processSubfolder(FolderNode& folder, subFolderType& sub, bool cleanUp) {
  bool underPriority = false;
  const bool running = environment_->runState->processingRunning.load() && !stopRequested();
  if (!folder.continueReading(sub, running, underPriority, servedFolder_.load())) {
    walkCut_ = walkCut_ || (running && servedFolder_.load() != &folder);
    return;
  }
  // A failed download on this connection ends it: the walk goes on with a new one.
  if (!ensureConnected(folder)) throwW("46: Error connecting to server (%lu)", ul(lastResult_));
  ftp::FtpClient& client = connection();
  FtpFolderAccess access(client, folder, loginDirectory());
  const QString remote = access.remotePath(sub);
  const std::uint64_t start = platform::tickCount();
  lastResult_ = client.changeDirectory(remote);
  if (lastResult_ != ftp::FtpResult::Ok) {
    if (sub.isRoot()) {
      throwW("Error 40: Could not access remote directory on FTP server %s (%lu : %s)", folder.name, ul(lastResult_),
             client.lastReplyText());
    }
    if (++sub.scan.accessFailures == 1) {
      debugLog("downloadprogress::processsubFolder could not access folder %s %lu %s", sub.getPathText(),
               ul(lastResult_), client.lastReplyText());
      return;
    }
    throwW("Error 48: Could not change folder to sub folder %s (%lu %s)", sub.getPathText(), ul(lastResult_),
           client.lastReplyText());
  }
  if (environment_->folderLogging) {
    debugLog("downloadProgress::processSubfolder start %s %s", client.currentDirectory(), sub.getPathText());
  }
  ScanHooks hooks;
  hooks.running = [this] { return environment_->runState->processingRunning.load() && !stopRequested(); };
  hooks.folderLogging = environment_->folderLogging;
  lastResult_ = readFtpDirectory(sub, client, access, hooks);
  if (lastResult_ != ftp::FtpResult::Ok) {
    reConnect(folder, sub);
    FtpFolderAccess renewed(connection(), folder, loginDirectory());
    lastResult_ = readFtpDirectory(sub, connection(), renewed, hooks);
    if (lastResult_ != ftp::FtpResult::Ok) {
      throwW("Error 47: Could not read directory on server %s (%lu %s)", folder.name, ul(lastResult_),
             connection().lastReplyText());
    }
  }
  const std::uint64_t took = platform::tickCount() - start;
  if (took > 3000) debugLog("check contents tick %lu  %s", static_cast<unsigned long>(took), folder.name);

  MirrorSync(sub).renameCreateSubfolders(access);
  if (sub.mirror.renameTo) {
    debugLog("downloadProgress::processSubfolder %s renameTo %s - no files copied", sub.getPathText(),
             sub.mirror.renameTo->getPathText());
  } else if (applyEntryChanges(folder, sub, remote) > 0) {
    if (!threads_.empty()) {
      downloadWork_.set();
    } else {
      processDownloads(folder, &sub);
    }
  }
  if (!environment_->runState->processingRunning.load() || stopRequested()) return;

  if (cleanUp && (folder.settings.maxage != 0 || folder.settings.maxsize != 0) &&
      connection().changeDirectory(remote) == ftp::FtpResult::Ok) {
    cleanUp = FtpCleanUp::ofFolder(folder, sub.isRoot()).cleanUpFTPFolder(connection());
  }

  if (!folder.settings.recursive) return;
  if (!sub.isRoot() && !underPriority) folder.setResumeFolder(&sub);
  std::vector<subFolderType*> walk;
  {
    std::lock_guard guard(sub.lock());
    for (auto& child : sub.children) walk.push_back(child.get());
  }
  // A priority folder asked for meanwhile ends the walk (unless this lies in it).
  for (std::size_t i = walk.size(); i-- > 0 && environment_->runState->processingRunning.load() && !stopRequested() &&
                                    !walkCut_ && (underPriority || folder.noPriorityFolders());) {
    subFolderType* child = walk[i];
    if (!holdsChild(sub, child) || child->scan.missedScans != 0 || child->mirror.create) continue;
    processSubfolder(folder, *child, cleanUp);
    if (holdsChild(sub, child) && child->mirror.toDelete && MirrorSync(*child).canPhysicallyDeleteFolder()) {
      removeMarkedChild(folder, *child);
    }
  }
}

int downloadProgress::applyEntryChanges(FolderNode& folder, subFolderType& sub, const QString& remote) {
  ftp::FtpClient& client = connection();
  int ready = 0;
  bool renamed = false;
  std::lock_guard tree(folder.treeLock());
  std::lock_guard guard(sub.lock());
  for (std::size_t i = 0;
       i < sub.scan.files.size() && environment_->runState->processingRunning.load() && !stopRequested(); ++i) {
    FoundFile& entry = *sub.scan.files[i];
    if (entry.scanState == scanDownloading) continue;
    if (!entry.renameTo.isEmpty()) {
      lastResult_ = client.rename(remote + entry.name, remote + entry.renameTo);
      if (lastResult_ == ftp::FtpResult::Ok) {
        writelog("On FTP %s folder %s Renamed %s to %s because of synchronization", folder.name, sub.pathText(),
                 entry.name, entry.renameTo);
        entry.name = entry.renameTo;
        entry.renameTo.clear();
        sub.scan.changed = true;
        renamed = true;
      } else {
        writelog("On FTP %s folder %s Renamed FAILED (%s) %s to %s because of synchronization", folder.name,
                 sub.pathText(), client.lastReplyText(), entry.name, entry.renameTo);
      }
    } else if (entry.scanState == scanToDelete) {
      lastResult_ = client.deleteFile(remote + entry.name);
      if (lastResult_ == ftp::FtpResult::Ok) {
        debugLog("mirror FTP DELETE %s time %llu size %llu crc %lu", entry.name, entry.time, entry.size, entry.crc32);
        sub.scan.files.erase(sub.scan.files.begin() + std::ptrdiff_t(i));
        --i;
        sub.scan.changed = true;
      } else {
        debugLog("mirror FTP DELETE error deleting %s time %llu size %llu crc %lu %s", entry.name, entry.time,
                 entry.size, entry.crc32, client.lastReplyText());
      }
    } else if ((entry.scanState == scanReady || entry.scanState == scanOfferedAgain) && entry.size != 0 &&
               folder.hasTempRoom(environment_->intake->tempFolder.bytesInWork.load())) {
      ++ready;
    }
  }
  if (renamed) {
    std::stable_sort(sub.scan.files.begin(), sub.scan.files.end(), [](const auto& a, const auto& b) {
      if (a->time != b->time) return a->time < b->time;
      return a->name.compare(b->name, Qt::CaseInsensitive) < 0;
    });
  }
  return ready;
}

void downloadProgress::removeMarkedChild(FolderNode& folder, subFolderType& child) {
  FtpFolderAccess access(connection(), folder, loginDirectory());
  const QString directory = access.directoryOf(child);
  access.removeKeptItems(directory);
  const AccessResult result = access.removeDirectory(directory);
  if (result.ok) {
    child.deleteFolder();
  } else {
    debugLog("Could not delete %s err %lu last reply %s", child.getPathText(), static_cast<unsigned long>(result.code),
             result.text);
  }
}
