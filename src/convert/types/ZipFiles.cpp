// The body of the ZIP files or folders convert type (ConvertTypes.h): a file
// is packed alone into an archive in the destination folder, or, with
// `zipfolders`, all files that arrived in one sub folder of the hot folder
// are packed together once that sub folder has been quiet for `zipdelay` ms
// and has been removed from the hot folder.
#include "actions/AConvert.h"
#include "app/CWException.h"
#include "app/Logs.h"
#include "app/PathFailures.h"
#include "app/zip/ZipWriter.h"
#include "convert/ConvertJob.h"
#include "convert/ConvertTypes.h"
#include "engine/copy/CopyEngine.h"
#include "engine/processing/FilesInWork.h"
#include "engine/processing/LogFinishedFile.h"
#include "io/AsideFile.h"
#include "model/files/ActiveFiles.h"
#include "model/files/FileQueues.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/flow/RunState.h"
#include "model/scan/FoundFile.h"
#include "model/scan/MirrorSync.h"
#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/Paths.h"

#include <QFile>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace {

// The wait for a sub folder to be removed from the hot folder, or for its
// last files to arrive.
constexpr std::uint64_t folderWaitMs = 60'000;

constexpr std::uint64_t busyRetryMs = 1000;

bool isZipName(const QString& name) { return name.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive); }

// The file's folder below its hot folder ("" when it lies in the hot folder itself).
QString folderBelowHotFolder(const File& file) {
  const QString hot = file.hotFolder ? platform::withTrailingSeparator(file.hotFolder->path()) : QString();
  return !hot.isEmpty() && file.folder.startsWith(hot) ? file.folder.mid(hot.size()) : QString();
}

// A file of the sub folder `sub`: its folder is that sub folder or lies below
// it. The whole name is compared: Job10 is not Job1.
bool liesIn(const File& file, const QString& sub) {
  const QString below = folderBelowHotFolder(file);
  return below.startsWith(sub + u'/');
}

// The archive's entry name of a group member: its folder below the sub
// folder and its name.
QString entryName(const File& member, const QString& sub) {
  return folderBelowHotFolder(member).mid(sub.size() + 1) + member.name;
}

// Under the active-files lock: a member no other worker holds.
bool isFree(const File& member) {
  return member.state() == fileWaiting || member.state() == fileReady || member.state() == fileConvertQueue;
}

struct SubFolderState {
  std::uint64_t changeTick = 0;
  bool allCopied = true;
};

SubFolderState subFolderState(FolderNode& hot, const QString& sub) {
  SubFolderState state;
  subFolderType& root = hot.rootSubFolder;
  {
    std::lock_guard guard(root.lock());
    if (const subFolderType* child = root.findChild(sub)) state.changeTick = child->scan.changeTick;
  }
  state.allCopied = MirrorSync(root).isAllFilesCopied(&sub);
  return state;
}

// Under the active-files lock: the active files of the sub folder at this
// action, from the end of the list to its start (this file included).
std::vector<File*> folderGroup(const ActiveFiles& active, const File& file, const QString& sub) {
  std::vector<File*> group;
  const auto& records = active.records();
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    File& other = **it;
    if (other.hotFolder == file.hotFolder && other.actionIndex() == file.actionIndex() &&
        other.fileTemplate() && liesIn(other, sub)) {
      group.push_back(&other);
    }
  }
  return group;
}

// The hot folder's entry of a file in work (under the folder's tree lock).
FoundFile* entryOf(FolderNode& hot, const QString& folder, const QString& name, subFolderType*& where) {
  where = hot.findTargetFolder(folder, false);
  return where ? where->findByName(name) : nullptr;
}

// Marks the hot folder's entries of the group's files for deletion (from the
// last): the folder leaves its originals in place, and the scan deletes them
// and then the emptied sub folder.
void setSubFilesToDelete(FolderNode& hot, const std::vector<std::pair<QString, QString>>& files) {
  std::lock_guard tree(hot.treeLock());
  for (auto it = files.rbegin(); it != files.rend(); ++it) {
    const auto& [folder, name] = *it;
    subFolderType* where = nullptr;
    FoundFile* entry = entryOf(hot, folder, name, where);
    if (!entry) continue;
    std::lock_guard guard(where->lock());
    if (entry->scanState == scanHandled) {
      entry->scanState = scanToDelete;
      debugLog("FolderNode::setSubFilesToDelete %s%s set to delete", folder, name);
    } else {
      debugLog("FolderNode::setSubFilesToDelete %s%s not set to delete status %i", folder, name, int(entry->scanState));
    }
  }
}

// The single file's original in the hot folder goes once it is in the archive.
void setDeleteFile(const File& file) {
  if (!file.hotFolder) return;
  std::lock_guard tree(file.hotFolder->treeLock());
  if (subFolderType* where = file.hotFolder->findTargetFolder(file.folder, false)) {
    MirrorSync(*where).setDeleteFile(file.name);
  }
}

// Under the active-files lock.
void putToWait(const std::vector<File*>& group, const QString& waitText, std::uint64_t remainingMs) {
  bool first = true;
  for (File* member : group) {
    if (!waitText.isEmpty()) {
      member->setTimer(folderWaitMs, true, waitOwnText);
      member->setText(waitText, false);
    } else {
      member->setTimer(remainingMs, true, waitTimed);
      member->setText(QStringLiteral("before zipping files"), false);
      if (first) {
        debugLog("CConvert::zipFile first file waiting for timer : %s%s %lu %lu ", member->folder, member->name,
                 remainingMs, member->activationTick());
      }
      first = false;
    }
    member->setState(fileWaiting);
    noteTimedFile(*member, member->activationTick());
  }
}

// The zip job a sub folder keeps while its group waits for it to be removed:
// once the scan has removed it, the file that asked is due at once, rather
// than at the end of its wait, and packs the group.
std::function<void()> resumeWhenGone(ActiveFiles& active, FileId id) {
  return [&active, id] {
    ActiveFilesLock lock = active.lock();
    for (File* waiting : active.filesWithIds({id})) {
      if (waiting->state() != fileWaiting) continue;
      debugLog("CConvert::zipFile folder deleted, resuming %s%s", waiting->folder, waiting->name);
      waiting->setTimer(0, false, waiting->waitType);
      noteTimedFile(*waiting, waiting->activationTick());
    }
  };
}

// Writes the archive aside and renames it over `archivePath` when complete.
// A stop of processing, between two items or inside one, ends the run with
// the group still in work (retried later) and no archive.
void writeArchive(int run, const QString& archivePath, const std::vector<std::pair<QString, QString>>& items,
                  const std::function<bool()>& keepGoing) {
  zip::Result result = zip::ok;
  auto writer = zip::ZipWriter::create(archivePath, io::deliveryMode(), &result);
  if (!writer) throwAt(archivePath, "Could not create zipfile %s", archivePath);
  debugLog("CConvert::zipFile %i %s  created zipfile %s", run, archivePath, archivePath);
  writer->setKeepGoing(keepGoing);
  if (!keepGoing()) throwW("Vandrel disconnecting");
  // All at once: the writer reads the next item while the last blocks of
  // the one before are still being compressed.
  std::vector<zip::ZipWriter::Source> sources;
  sources.reserve(items.size());
  for (const auto& [name, source] : items) sources.push_back({name, source});
  std::size_t failed = 0;
  result = writer->addAll(sources, &failed);
  // A stop inside an item is a stop, not a fault of the file.
  if (result != zip::ok && !keepGoing()) throwW("Vandrel disconnecting");
  if (result != zip::ok) {
    throwAt(archivePath, "Could not add %s to zipfile %s (error %lu)", sources[failed].path, archivePath,
            static_cast<unsigned long>(result));
  }
  result = writer->close();
  if (result != zip::ok) {
    throwAt(archivePath, "Error closing ziple %s (error %lu)", archivePath, static_cast<unsigned long>(result));
  }
}

}  // namespace

void zipFile(ConvertJob& job) {
  File& file = job.file;
  actions::AConvert& action = job.action;
  const auto& zipSettings = action.typeSettings<actions::ZipSettings>();
  const int run = ++job.totals.zipRuns;
  debugLog("CConvert::zipFile %i %s%s %i ", run, file.folder, file.name, file.icon);
  ActiveFiles& active = action.ownModel().activeFiles();
  const FolderNode* destination = action.destinationFolder;
  if (!destination) throwFail("The action has no destination folder");
  const QString below = folderBelowHotFolder(file);
  const QString sub = below.section(u'/', 0, 0);
  const bool folderMode = zipSettings.folders && !sub.isEmpty() && file.hotFolder;

  std::vector<File*> group{&file};
  if (folderMode) {
    // The folder's locks come before the active-files lock.
    const SubFolderState state = subFolderState(*file.hotFolder, sub);
    const std::uint64_t now = platform::tickCount();
    const std::uint64_t elapsed = now > state.changeTick ? now - state.changeTick : 0;
    const std::uint64_t delay = std::uint64_t(std::max(action.zipDelay, 0));
    QString waitText;
    subFolderType* watch = nullptr;
    if (!state.allCopied) {
      waitText = QStringLiteral("Waiting for file to finish download");
    } else if (elapsed >= delay) {
      watch = MirrorSync(file.hotFolder->rootSubFolder).deleteAllSubfolders(&sub, resumeWhenGone(active, file.id()));
      if (watch) waitText = QStringLiteral("Waiting for folder to be deleted");
    }
    std::vector<std::pair<QString, QString>> waiting;  // folder and name of each member put to wait
    {
      ActiveFilesLock lock = active.lock();
      group = folderGroup(active, file, sub);
      if (std::any_of(group.begin(), group.end(), [&](const File* member) { return member != &file && !isFree(*member); })) {
        // A member is held by another worker just now (on its way here):
        // this file looks again in a moment rather than pack without it.
        file.setTimer(busyRetryMs, true, waitTimed);
        file.setState(fileWaiting);
        noteTimedFile(file, file.activationTick());
        return;
      }
      if (!waitText.isEmpty() || elapsed < delay) {
        putToWait(group, waitText, delay - std::min(elapsed, delay));
        debugLog("CConvert::zipFile waiting delay to zip files %lu %lu", delay - std::min(elapsed, delay), delay);
        for (const File* member : group) waiting.emplace_back(member->folder, member->name);
      } else {
        // The group is this worker's until it is packed.
        for (File* member : group) {
          if (member != &file) member->setState(fileConverting);
        }
      }
    }
    if (!waiting.empty()) {
      // The folder's locks come before the active-files lock: marked after it is left.
      if (watch) {
        setSubFilesToDelete(*file.hotFolder, waiting);
        file.hotFolder->pollNow(watch);
      }
      return;
    }
  }

  QString pattern = action.filePath;
  if (folderMode) pattern.replace(QLatin1String("$filetitle"), sub, Qt::CaseInsensitive);
  const QString archiveName = file.expandVariables(pattern, true, false);
  QString archivePath;
  try {
    // The name comes from outside (file and folder names): it must stay a
    // name in the destination folder. Checked inside: the group is claimed.
    // A name whose date codes expand beyond their limit comes out empty: the
    // message then names the pattern, so the operator sees what to shorten.
    if (!platform::isPlainFileName(archiveName)) {
      throwFail("Could not create zipfile %s", archiveName.isEmpty() ? pattern : archiveName);
    }
    archivePath = platform::joinPath(destination->path(), archiveName);
    if (zipSettings.bypass && !folderMode && isZipName(file.name)) {
      copyengine::copyFile2(file.tempName, archivePath, {action.overwriteRule, action.versionSuffix}, !action.copies(),
                            destination->settings.writethrough);
      if (!action.copies()) setDeleteFile(file);
    } else {
      std::vector<std::pair<QString, QString>> items;
      for (File* member : group) items.emplace_back(folderMode ? entryName(*member, sub) : member->name, member->tempName);
      writeArchive(run, archivePath, items, [&] { return job.runState.processingRunning.load() && !job.stopEvent.isSet(); });
      if (!folderMode && !action.copies()) setDeleteFile(file);
      file.icon = fileTypeIconIndex(archivePath);
    }
  } catch (const CWException& e) {
    if (folderMode) {
      // A failure fails every member with the file's message; otherwise the
      // other members wait for the file's next try.
      ActiveFilesLock lock = active.lock();
      for (File* member : group) {
        if (member == &file) continue;
        member->setFailure(e, e.failNow());
        if (e.failNow()) {
          member->setState(fileReady);
          wakeFileQueue(*member, FileQueue::performAction);
          continue;
        }
        member->setTimer(folderWaitMs, true, waitOwnText);
        member->setState(fileWaiting);
        noteTimedFile(*member, member->activationTick());
      }
    }
    debugLog("CConvert::zipFile %i %s%s end %x %s", run, file.folder, file.name, 1, e.message());
    throw;
  }
  job.listText = action.zipListText(archivePath);
  for (File* member : group) {
    if (member == &file) continue;
    if (job.fileLogs) logFinishedFile(*job.fileLogs, *member, false, job.listText);
    deleteTempFile(*member);
    File* record = member;
    removeActiveFile(active, record);
  }
  debugLog("CConvert::zipFile %i %s%s end %x %s", run, file.folder, file.name, 0, QString());
}
