/*
 * Runs one scan of a hot folder and decides how far its tree walk may go. A request through
 * pollNow puts a sub folder on the priority list and wakes the worker; continueReading then ends a
 * walk elsewhere in the tree, and process serves the list before it resumes the walk at the
 * remembered place. The priority list and the resume folder are shared between threads under the
 * root sub folder's lock, while the wake callbacks are common to all folders and have their own
 * mutex. Jobs queued during a scan run at its end, outside these locks.
 */
#include "app/Logs.h"
#include "model/flow/FolderNode.h"

#include <QStringList>

#include <algorithm>
#include <mutex>

namespace {

std::mutex wakeMutex;
// Built on first use, so it exists whenever a callback is installed. Callers hold wakeMutex while
// they use the reference.
std::function<void()>& localPollWake() {
  static std::function<void()> wake;
  return wake;
}
std::function<void(FolderNode&)>& remotePollWake() {
  static std::function<void(FolderNode&)> wake;
  return wake;
}

}  // namespace

void FolderNode::setLocalPollWake(std::function<void()> wake) {
  std::lock_guard guard(wakeMutex);
  localPollWake() = std::move(wake);
}

void FolderNode::setRemotePollWake(std::function<void(FolderNode&)> wake) {
  std::lock_guard guard(wakeMutex);
  remotePollWake() = std::move(wake);
}

// The sub folder is queued before the wake, so the woken worker finds it. A sub folder already
// waiting is not added twice. The callback runs with wakeMutex held and must not call pollNow or
// install a callback itself, as that mutex is not recursive.
void FolderNode::pollNow(subFolderType* sub) {
  if (sub) {
    std::lock_guard guard(rootSubFolder.lock());
    if (std::find(priorityFolders.begin(), priorityFolders.end(), sub) == priorityFolders.end()) {
      debugLog("FolderNode::pollNow adding %s to priority folders", sub->pathText());
      priorityFolders.push_back(sub);
    }
  }
  std::lock_guard guard(wakeMutex);
  if (downloadThread >= 0) {
    if (remotePollWake()) remotePollWake()(*this);
  } else if (localPollWake()) {
    localPollWake()();
  }
}

void FolderNode::queueAfterScan(std::vector<std::function<void()>> jobs) {
  if (jobs.empty()) return;
  std::lock_guard guard(afterScanLock_);
  for (auto& job : jobs) afterScan_.push_back(std::move(job));
}

void FolderNode::runAfterScan() {
  std::vector<std::function<void()>> jobs;
  {
    std::lock_guard guard(afterScanLock_);
    // Swapping the list out lets the jobs run without the lock; a job may queue another, which
    // then waits for the next call.
    jobs.swap(afterScan_);
  }
  for (const auto& job : jobs) job();
}

void FolderNode::process(const ScanHooks& hooks) {
  filesThisScan = 0;
  if (!settings.deactivated) {
    while (hooks.isRunning()) {
      subFolderType* first = nullptr;
      {
        std::lock_guard guard(rootSubFolder.lock());
        if (priorityFolders.empty()) break;
        // The entry stays in the list while it is scanned: continueReading needs it there to let
        // the walk below it go on.
        first = priorityFolders.front();
      }
      debugLog("FolderNode::process priority sub %s %x", first->pathText(), reinterpret_cast<std::uintptr_t>(first));
      debugLog("FolderNode::process processing priority folder %s", first->pathText());
      first->process(hooks);
      std::lock_guard guard(rootSubFolder.lock());
      // The list may have changed during the scan. If forgetSubFolders took the entry out, the
      // front is now another folder that has not been served and must stay.
      if (!priorityFolders.empty() && priorityFolders.front() == first) priorityFolders.erase(priorityFolders.begin());
    }
    // A walk a priority folder cut short goes on where it was; a walk that
    // went through starts at the root next time.
    subFolderType* resume = nullptr;
    {
      std::lock_guard guard(rootSubFolder.lock());
      // Taking the mark and clearing it is one step under the lock; the walk sets it anew as it
      // reads.
      std::swap(resume, resumeFolder);
    }
    if (resume) debugLog("FolderNode::process resuming at %s", resume->pathText());
    (resume ? *resume : rootSubFolder).process(hooks);
    // A download worker asked to serve another of its folders cut the walk short.
    const bool servesOther = hooks.workerFolder && hooks.workerFolder() != this;
    if (noPriorityFolders() && !servesOther) setResumeFolder(nullptr);
  }
  // Runs for a deactivated folder too, and after the root lock is released, since the jobs take
  // locks of their own.
  runAfterScan();
  scanned = true;
  if (hooks.folderLogging) {
    debugLog("folderupdated, dir %s  remote=%i end connect %s", path(), isFtp() ? 1 : 0,
             hooks.isRunning() ? "true" : "false");
  }
}

bool FolderNode::continueReading(const subFolderType& sub, bool running, bool& underPriority,
                                 const SubFolderOwner* workerFolder) const {
  underPriority = false;
  if (!running) return false;
  if (workerFolder && workerFolder != this) {
    debugLog("FolderNode::continueReading %x %s",
             reinterpret_cast<std::uintptr_t>(static_cast<const FolderNode*>(workerFolder)), workerFolder->path());
    return false;
  }
  std::lock_guard guard(rootSubFolder.lock());
  if (priorityFolders.empty()) return true;
  // Climbs from the sub folder to the root. With "a/b" waiting, "a/b/c" goes on because its parent
  // is listed, but "a" is cut short: a waiting folder below it does not count.
  for (const subFolderType* at = &sub; at; at = at->parent) {
    if (std::find(priorityFolders.begin(), priorityFolders.end(), at) != priorityFolders.end()) {
      underPriority = true;
      return true;
    }
  }
  debugLog("FolderNode::continueReading %x %s", reinterpret_cast<std::uintptr_t>(this), path());
  return false;
}

bool FolderNode::noPriorityFolders() const {
  std::lock_guard guard(rootSubFolder.lock());
  return priorityFolders.empty();
}

void FolderNode::setResumeFolder(subFolderType* sub) {
  std::lock_guard guard(rootSubFolder.lock());
  resumeFolder = sub;
}

// The added slash lets the folder's own directory match. With the root "/in/", "/in" gives no
// parts and returns the root, "/in/a/b" descends through "a" and "b", and "/in2" is outside and
// gives null. The comparison is case-sensitive.
subFolderType* FolderNode::findTargetFolder(const QString& directory, bool create) {
  QString root = rootSubFolder.pathText();
  QString wanted = directory;
  if (!wanted.endsWith(QLatin1Char('/'))) wanted += QLatin1Char('/');
  if (!wanted.startsWith(root)) return nullptr;
  const QStringList parts = wanted.mid(root.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
  subFolderType* at = &rootSubFolder;
  for (const QString& part : parts) {
    subFolderType* child = at->findChild(part);
    if (!child) {
      if (!create) return nullptr;
      std::lock_guard guard(at->lock());
      at->children.push_back(std::make_unique<subFolderType>(this, at, part, false));
      child = at->children.back().get();
    }
    at = child;
  }
  return at;
}
