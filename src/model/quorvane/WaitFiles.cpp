/*
 * Keeps the files that wait for a status code as a sorted list of entries, stored in
 * waitFiles.dat. A File enters through addWaitFile, finishFileWork then deletes and copies files
 * outside the list lock, and activate turns an entry back into an active File. Nested calls lock
 * the list again, so its mutex must be recursive; where the active-files lock is needed too, it is
 * taken first. Entries passed to moveToRemoved stay alive until purgeRemoved frees those not busy.
 */
#include "model/quorvane/WaitFiles.h"

#include "app/bytes/BytePump.h"
#include "app/bytes/ByteStages.h"
#include "app/Logs.h"
#include "app/ProgramPaths.h"
#include "io/AsideFile.h"
#include "model/flow/ActionNodeBase.h"
#include "model/files/ActiveFiles.h"
#include "model/xml/CSave.h"
#include "model/flow/FilenameTemplate.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/flow/ModelLookups.h"
#include "model/flow/QuorvaneRecords.h"
#include "model/flow/TemplateNode.h"
#include "platform/Paths.h"
#include "platform/RegularFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/xattr.h>

namespace {

// Linux lets ordinary processes set extended attributes on files in the "user." namespace, so the
// prefix has to stay.
constexpr const char* backupStreamAttribute = "user.VandrelBackup";
constexpr std::size_t copyBlock = 100'000;

// Defines the order of `entries_`: project code, then name, then folder, all without regard to
// case. sortedPlace searches by halves and relies on it, so a change to one of these fields in a
// listed entry must be followed by resort.
int compareKey(const WaitFile& entry, const QString& projectCode, const QString& name, const QString& folder) {
  if (int c = entry.projectCode.compare(projectCode, Qt::CaseInsensitive)) return c;
  if (int c = entry.name.compare(name, Qt::CaseInsensitive)) return c;
  return entry.folder.compare(folder, Qt::CaseInsensitive);
}

std::uint64_t secondsOf(const SystemTime& time) {
  // A zero year marks a time that was not set; the entry then counts from now.
  if (time.year == 0) return static_cast<std::uint64_t>(QDateTime::currentSecsSinceEpoch());
  const QDateTime local(QDate(time.year, time.month, time.day), QTime(time.hour, time.minute, time.second));
  // Times before 1970 become 0, as the result is unsigned.
  return static_cast<std::uint64_t>(std::max<qint64>(0, local.toSecsSinceEpoch()));
}

SystemTime systemTimeOf(std::uint64_t seconds) {
  const QDateTime local = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(seconds));
  SystemTime time;
  time.year = std::uint16_t(local.date().year());
  time.month = std::uint16_t(local.date().month());
  // Qt numbers the days from Monday 1 to Sunday 7, while SystemTime starts with Sunday 0. The
  // remainder maps 7 to 0 and leaves 1 to 6 as they are.
  time.dayOfWeek = std::uint16_t(local.date().dayOfWeek() % 7);
  time.day = std::uint16_t(local.date().day());
  time.hour = std::uint16_t(local.time().hour());
  time.minute = std::uint16_t(local.time().minute());
  time.second = std::uint16_t(local.time().second());
  return time;
}

// Keeps the order of the folder's children, which matters because the callers take the first
// template that fits.
std::vector<templateType*> templatesOf(const FolderNode& folder) {
  std::vector<templateType*> templates;
  for (FlowNode* child : folder.children()) {
    if (auto* node = dynamic_cast<templateType*>(child)) templates.push_back(node);
  }
  return templates;
}

bool templateMatches(const templateType& node, const QString& name) {
  // A node without a parsed template matches no name.
  return node.filenameTemplate != nullptr && node.filenameTemplate->matchFileName(name);
}

// Index of the first action of the template that waits for a status code; -1 when none.
int firstWaitingAction(const templateType& node) {
  const auto actions = node.actions();
  for (std::size_t i = 0; i < actions.size(); ++i) {
    if (actions[i] && actions[i]->waitsForQuorvaneStatus()) return int(i);
  }
  return -1;
}

}  // namespace

// ---- WaitFile ----

void WaitFile::initFromFile(const File& file) {
  name = file.name;
  folder = file.folder;
  projectCode = file.projectCode;
  itemCode = file.itemCode;
  tempPath = file.tempName;
  md5 = file.hash;
  size = static_cast<std::int64_t>(file.size);
  time = secondsOf(file.created);
  waitGuid = file.extras().waitGuid;
  project = file.project;
}

// Reads the fields in the order in which recordLine writes them; the two must change together.
// `project` is not stored, so load has validateProjects look it up from the project code
// afterwards.
bool WaitFile::readRecord(const CSave& reader) {
  if (reader.fieldCount() < 9) return false;
  name = reader.field(0).toString();
  folder = reader.field(1).toString();
  projectCode = reader.field(2).toString();
  itemCode = reader.field(3).toString();
  tempPath = reader.field(4).toString();
  md5 = reader.field(5).toString();
  size = reader.fieldInt(6);
  time = reader.fieldUInt64(7);
  backedUp = reader.fieldInt(8) != 0;
  waitGuid = CGuid();
  // The GUID is the tenth field. A record of nine fields is still accepted and keeps the null GUID
  // set above.
  if (reader.fieldCount() == 10) waitGuid.assignString(reader.field(9));
  return true;
}

QString WaitFile::recordLine() const {
  return platform::formatText("%s\t%s\t%s\t%s\t%s\t%s\t%lli\t%llu\t%i\t%s", name, folder, projectCode, itemCode, tempPath,
                              md5, static_cast<long long>(size), static_cast<unsigned long long>(time),
                              backedUp ? 1 : 0, waitGuid.toString());
}

// The line goes in as an argument and not as the format, so a percent sign in a file name stays
// plain text.
void WaitFile::formatRecord(CSave& writer) const { writer.addLine("%s", recordLine()); }

// Searches from the end, so of several folders with the same path the last one is taken. Both
// sides get a trailing separator, which makes "/in" and "/in/" equal.
FolderNode* WaitFile::findFolder() const {
  FlowModel& model = list->model();
  std::lock_guard lock(model.foldersLock);
  const auto& folders = model.folders();
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
    if (platform::withTrailingSeparator((*it)->path()).compare(platform::withTrailingSeparator(folder),
                                                                Qt::CaseInsensitive) == 0) {
      return it->get();
    }
  }
  return nullptr;
}

// The first matching template of the folder, whether or not it has a wait action; activate
// searches more strictly.
templateType* WaitFile::findTemplate() const {
  FolderNode* node = findFolder();
  if (node == nullptr) return nullptr;
  for (templateType* candidate : templatesOf(*node)) {
    if (templateMatches(*candidate, name)) return candidate;
  }
  return nullptr;
}

// Keeps the last folder of the temporary path and the file name. With backup folder "/bak",
// "/tmp/v/03/a1.tmp" gives "/bak/files/03/a1.tmp". The entry's own name plays no part, so a rename
// by moveItem does not lose the backup.
QString WaitFile::getBackupPath() const {
  const QString backupFolder = list->settings().backupFolder;
  const QFileInfo temp(tempPath);
  const QString subFolder = temp.dir().dirName();
  return platform::joinPath(platform::joinPath(platform::joinPath(backupFolder, QStringLiteral("files")), subFolder),
                            temp.fileName());
}

// Copies the temporary file and reports success, but leaves `backedUp` alone. The callers run this
// without the list lock and set the flag afterwards under it.
bool WaitFile::copyToBackup() const {
  // Without a backup folder there is nothing to copy to (the original copied
  // into a folder relative to the current folder).
  if (list->settings().backupFolder.isEmpty()) return false;
  const platform::UniqueFd source = platform::openForReading(tempPath);
  if (!source.valid()) {
    debugLog("WaitFile::backUp Could not open %s %s", name, tempPath);
    return false;
  }
  const QString target = getBackupPath();
  QDir().mkpath(QFileInfo(target).path());
  // Written aside and renamed into place when whole: a backup is never half
  // a file, not even after a crash.
  io::AsideFile copy(target, io::deliveryMode());
  if (!copy.valid()) {
    debugLog("WaitFile::backUp Could not open %s", target);
    return false;
  }
  FunctionSink sink([&copy](QByteArrayView bytes) { return copy.write(bytes); });
  PumpControl control;
  control.blockSize = copyBlock;
  if (!pumpBytes(source.get(), sink, control).complete() || !copy.finish(true)) return false;
  debugLog("WaitFile::backUp() %s%s %s %s", folder, name, tempPath, target);
  saveBackupInfo(target);
  return true;
}

// Stores the entry's record as an extended attribute of the file itself, beside its content. An
// empty path means the temporary file. A failure, for instance on a file system without such
// attributes, is logged and otherwise ignored.
void WaitFile::saveBackupInfo(const QString& path) const {
  const QString target = path.isEmpty() ? tempPath : path;
  // Text mode of the original: line ends are CR LF.
  const QByteArray content = "1\r\n" + recordLine().toUtf8() + "\r\n";
  const QByteArray file = QFile::encodeName(target);
  if (::setxattr(file.constData(), backupStreamAttribute, content.constData(), std::size_t(content.size()), 0) != 0) {
    debugLog("WaitFile::saveBackupInfo Error writing %s", target);
  }
}

void WaitFile::deleteBackUpFile() {
  const QString backupFolder = list->settings().backupFolder;
  if (backupFolder.isEmpty() || !backedUp) {
    debugLog("WaitFile::deleteBackUpFile %s%s no backup file : %s  %i", folder, name, getBackupPath(), backedUp ? 1 : 0);
    return;
  }
  const bool deleted = QFile::remove(getBackupPath());
  debugLog("WaitFile::deleteBackUpFile %s%s backup : %s delete %i", folder, name, getBackupPath(), deleted ? 1 : 0);
  // If the file could not be deleted the flag stays set, so a later call tries again.
  if (deleted) backedUp = false;
}

// Makes an active File from the entry. A `reason` makes it a failed file; otherwise it resumes at
// the waiting action, and `keepWaiting` decides whether the entry stays listed. Null means that
// nothing was activated and the entry was left as it was: the temporary file is already in use by
// an active file, no template with a wait action fits, or the temporary file is gone.
File* WaitFile::activate(const QString* reason, bool keepWaiting) {
  ActiveFiles& active = list->model().activeFiles();
  auto files = active.lock();
  // Two active files must not work on one temporary file.
  for (std::size_t i = active.size(); i-- > 0;) {
    if (active.at(i).tempName.compare(tempPath, Qt::CaseInsensitive) == 0) return nullptr;
  }
  auto file = std::make_unique<File>();
  file->name = name;
  file->folder = folder;
  file->tempName = tempPath;
  file->itemCode = itemCode;
  file->editExtras().waitGuid = waitGuid;
  file->projectCode = projectCode;
  file->size = static_cast<std::uint64_t>(std::max<std::int64_t>(0, size));
  file->hash = md5;
  file->created = systemTimeOf(time);
  // Copied before the entry leaves the list, because remove resets the entry's own project.
  if (project != nullptr) file->project = project;
  debugLog("WaitFile::activate (%s) %s%s", reason ? *reason : QString(), name, folder);

  if (reason != nullptr) {
    file->setFileTemplate(nullptr);
    file->setText(*reason, false);
    file->failFile = list->settings().defaultFailFolder + name;
    // The backup goes first: after remove the entry is no longer listed and may be purged.
    deleteBackUpFile();
    list->remove(this);
  } else {
    FolderNode* node = findFolder();
    templateType* accepted = nullptr;
    int waitingAction = -1;
    int index = 0;
    for (templateType* candidate : node ? templatesOf(*node) : std::vector<templateType*>{}) {
      if (!templateMatches(*candidate, name)) {
        ++index;
        continue;
      }
      // A matching template without a wait action does not end the search, as a later one may
      // match and have such an action.
      waitingAction = firstWaitingAction(*candidate);
      if (waitingAction != -1) {
        accepted = candidate;
        break;
      }
      debugLog("WaitFile::activate extractfileinfo %i no wait action", index++);
    }
    if (accepted == nullptr) {
      writelog("Could not find matching template when trying to activate %s%s because of statuscode sent from Quorvane",
               folder, name);
      return nullptr;
    }
    // Tested before the entry is changed, so an entry whose temporary file is missing stays
    // listed.
    if (!QFile::exists(tempPath)) {
      writelog("Could not find temp file %s when trying to activate %s%s because of statuscode sent from Quorvane",
               tempPath, folder, name);
      return nullptr;
    }
    file->setFileTemplate(accepted);
    // A failure in the actions after the wait sends the copy to the
    // template's fail folder; without it the copy stayed in the temporary folder.
    file->failFile = accepted->failFileFor(name);
    // Where the item code stands in the name, for a later rename by Quorvane.
    const qsizetype at = itemCode.isEmpty() ? -1 : name.indexOf(itemCode);
    // Both positions are inclusive. For "P1_007.pdf" with code "007" they are 3 and 3 + 3 - 1 = 5;
    // when the code is empty or not in the name, both are -1.
    file->itemCodeStart = int(at);
    file->itemCodeEnd = at < 0 ? -1 : int(at + itemCode.size() - 1);
    file->editExtras().emailSent = true;
    file->icon = fileTypeIconIndex(name);
    file->setActionIndex(waitingAction);
    if (keepWaiting) {
      // The entry stays in the list and the File points back to it. Whoever removes the entry
      // later has to clear this pointer, as activateFiles does.
      file->editExtras().waitFile = this;
      // One zero byte for each action of the template set above.
      file->editExtras().statusCodeChange = QByteArray(file->actionCount(), '\0');
      file->setState(fileWaiting);
    } else {
      deleteBackUpFile();
      list->remove(this);
      file->setState(filePackageReady);
    }
    file->modified = QFileInfo(tempPath).lastModified().toSecsSinceEpoch();
  }
  return &active.append(std::move(file));
}

// ---- waitFilesType ----

void waitFilesType::setSettings(const WaitFilesSettings& settings) {
  std::lock_guard lock(mutex_);
  settings_ = settings;
}

// Returns a copy, so the caller can use it for slow work without holding the lock.
WaitFilesSettings waitFilesType::settings() const {
  std::lock_guard lock(mutex_);
  return settings_;
}

// Sets two separate flags: `changed_` is settled by save, `viewChanged_` by clearViewChanged.
// Neither resets the other.
void waitFilesType::setPending() {
  std::lock_guard lock(mutex_);
  changed_ = true;
  viewChanged_ = true;
}

bool waitFilesType::viewChanged() const {
  std::lock_guard lock(mutex_);
  return viewChanged_;
}

void waitFilesType::clearViewChanged() {
  std::lock_guard lock(mutex_);
  viewChanged_ = false;
}

// Returns the place of the entry with this key, or the place where it would have to be inserted
// when `exists` comes back false. It does not lock, so the caller must hold the list lock.
std::size_t waitFilesType::sortedPlace(const QString& projectCode, const QString& name, const QString& folder,
                                       bool* exists) const {
  const auto it = std::lower_bound(entries_.begin(), entries_.end(), 0, [&](const std::unique_ptr<WaitFile>& entry, int) {
    return compareKey(*entry, projectCode, name, folder) < 0;
  });
  *exists = it != entries_.end() && compareKey(**it, projectCode, name, folder) == 0;
  return std::size_t(it - entries_.begin());
}

void waitFilesType::moveToRemoved(std::size_t index) {
  // An entry still awaiting its first backup is also struck from the new ones, so finishFileWork
  // will not copy a file that has left the list.
  std::erase(newEntries_, entries_[index].get());
  // The object is moved and not destroyed, so pointers handed out by entries() or find stay usable
  // until purgeRemoved.
  removed_.push_back(std::move(entries_[index]));
  entries_.erase(entries_.begin() + std::ptrdiff_t(index));
  setPending();
}

// Adds an entry for `file`, or returns null when the same file already waits. No file is deleted
// or copied here, since the lock is held; the caller has to run finishFileWork afterwards.
WaitFile* waitFilesType::addWaitFile(const File& file, ReplaceMode replaceMode) {
  std::lock_guard lock(mutex_);
  // Files and backup copies of replaced entries go when finishFileWork runs.
  const auto retire = [&](std::size_t index, const QString& tempPath) {
    WaitFile& entry = *entries_[index];
    if (!tempPath.isEmpty()) doomed_.push_back(tempPath);
    if (entry.backedUp) doomed_.push_back(entry.getBackupPath());
    // The copy is now due for deletion through `doomed_`; with the flag off, deleteBackUpFile will
    // not try it as well.
    entry.backedUp = false;
    moveToRemoved(index);
  };
  if (replaceMode == replaceSameItemCode) {
    // Runs backwards because retire erases at the current index.
    for (std::size_t i = entries_.size(); i-- > 0;) {
      WaitFile& entry = *entries_[i];
      if (entry.projectCode.compare(file.projectCode, Qt::CaseInsensitive) != 0 || entry.itemCode != file.itemCode) continue;
      writelog("%s%s deleted a new file %s with same itemcode appeared in folder and replace existing file is to check "
               "only itemcode and projectcode",
               entry.folder, entry.name, file.name);
      retire(i, entry.tempPath);
    }
  }
  bool exists = false;
  // Looked up after the loop above, whose removals shift the places.
  const std::size_t place = sortedPlace(file.projectCode, file.name, file.folder, &exists);
  if (exists) {
    WaitFile& old = *entries_[place];
    if (old.md5 == file.hash) {
      writelog("%s%s deleted, there is allready a waiting file from this folder with the same name and same md5 hash",
               file.folder, file.name);
      // The new file's temporary copy is superfluous, unless it is the very file the listed entry
      // uses.
      if (file.tempName != old.tempPath) doomed_.push_back(file.tempName);
      return nullptr;
    }
    writelog("%s%s deleted, there is allready a waiting file from this folder with the same name but different md5 "
             "hash",
             file.folder, file.name);
    // When both share one temporary file, an empty path is passed, so that the file survives for
    // the new entry.
    retire(place, file.tempName != old.tempPath ? old.tempPath : QString());
  }
  auto entry = std::make_unique<WaitFile>();
  entry->initFromFile(file);
  entry->list = this;
  WaitFile* added = entry.get();
  // `place` still holds after a replacement: with the old entry erased from place 4, the new one
  // with the same key belongs at 4.
  entries_.insert(entries_.begin() + std::ptrdiff_t(place), std::move(entry));
  newEntries_.push_back(added);
  setPending();
  debugLog("waitFilesType::addWaitFile %s%s waits for its status code", file.folder, file.name);
  return added;
}

// Second half of addWaitFile, without the list lock during the slow part. Both work lists are
// swapped out under the lock, so each path and entry is handled by one call even if two run at
// once.
void waitFilesType::finishFileWork() {
  std::vector<QString> doomed;
  std::vector<WaitFile*> fresh;
  {
    std::lock_guard lock(mutex_);
    doomed.swap(doomed_);
    fresh.swap(newEntries_);
    // Busy entries stay alive (purgeRemoved) while they are copied below.
    for (WaitFile* entry : fresh) entry->busy = true;
  }
  for (const QString& path : doomed) {
    const bool deleted = QFile::remove(path);
    debugLog("waitFilesType::finishFileWork deleted %s %i", path, deleted ? 1 : 0);
  }
  std::vector<WaitFile*> copied;
  for (WaitFile* entry : fresh) {
    if (entry->copyToBackup()) copied.push_back(entry);
    // The temporary file gets its record even when the copy failed or no backup folder is set.
    entry->saveBackupInfo();
  }
  {
    std::lock_guard lock(mutex_);
    for (WaitFile* entry : copied) entry->backedUp = true;
    for (WaitFile* entry : fresh) entry->busy = false;
  }
}

// The GUID decides when one is given and found. Otherwise name, folder and md5 must all match, and
// the search runs from the end.
WaitFile* waitFilesType::find(const CGuid& guid, const QString& name, const QString& folder, const QString& md5) {
  std::lock_guard lock(mutex_);
  if (!guid.isNull()) {
    for (const auto& entry : entries_) {
      if (entry->waitGuid == guid) return entry.get();
    }
  }
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    const WaitFile& entry = **it;
    if (entry.name.compare(name, Qt::CaseInsensitive) == 0 && entry.folder.compare(folder, Qt::CaseInsensitive) == 0 &&
        entry.md5.compare(md5, Qt::CaseInsensitive) == 0) {
      return it->get();
    }
  }
  return nullptr;
}

// A null `projectCode` or `name` leaves that field uncompared. The item code must match in case,
// the other two need not.
WaitFile* waitFilesType::findByItemCode(const QString& itemCode, const QString* projectCode, const QString* name) {
  std::lock_guard lock(mutex_);
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    const WaitFile& entry = **it;
    if (entry.itemCode != itemCode) continue;
    if (projectCode && entry.projectCode.compare(*projectCode, Qt::CaseInsensitive) != 0) continue;
    if (name && entry.name.compare(*name, Qt::CaseInsensitive) != 0) continue;
    return it->get();
  }
  return nullptr;
}

// Activates the waiting files in the folder of `file` that match its template and are related to
// it, either by project or by item, as `sameProject` says. With `remove` they also leave the list,
// and their backups wait in `doomed_` for finishFileWork.
void waitFilesType::activateFiles(const File& file, bool sameProject, bool remove) {
  const templateType* node = file.fileTemplate();
  if (node == nullptr) return;
  auto files = model_.activeFiles().lock();
  std::lock_guard lock(mutex_);
  for (std::size_t i = entries_.size(); i-- > 0;) {
    WaitFile* entry = entries_[i].get();
    const bool sameItem = entry->itemCode.compare(file.itemCode, Qt::CaseInsensitive) == 0;
    const bool sameCode = entry->projectCode.compare(file.projectCode, Qt::CaseInsensitive) == 0;
    // For a file with item 12 of project A, `sameProject` picks other items of A, such as 13.
    // Without it the same item of other projects is picked, such as 12 of B. Item 12 of A itself
    // is skipped in both cases.
    if (sameProject ? (sameItem || !sameCode) : (!sameItem || sameCode)) continue;
    if (entry->folder.compare(file.folder, Qt::CaseInsensitive) != 0 || !templateMatches(*node, entry->name)) continue;
    // Called with `keepWaiting` so that activate does not take the entry out itself; index `i`
    // must still point at it for the removal below.
    File* activated = entry->activate(nullptr, true);
    if (activated != nullptr) activated->activated = true;
    debugLog("waitFilesType::activateFiles %s%s itemcode %s other pc %s %x delete is %i", entry->folder, entry->name,
             entry->itemCode, entry->projectCode, traceAddress(activated), remove ? 1 : 0);
    if (!remove) continue;
    if (entry->backedUp && !settings_.backupFolder.isEmpty()) doomed_.push_back(entry->getBackupPath());
    // The File outlives the entry, which purgeRemoved may free, so the link has to be cut.
    if (activated != nullptr && activated->extras().waitFile) activated->editExtras().waitFile = nullptr;
    entry->project = &FlowModel::nullProject;
    moveToRemoved(i);
  }
}

void waitFilesType::moveToActive(const QString& folder) {
  // Activation deletes backup copies: it runs under the active-files lock,
  // which every other activation takes first, not under the list lock.
  auto files = model_.activeFiles().lock();
  const QString wanted = platform::withTrailingSeparator(folder);
  // Walks a copy, because activate removes entries from the list.
  const std::vector<WaitFile*> waiting = entries();
  for (auto it = waiting.rbegin(); it != waiting.rend(); ++it) {
    WaitFile* entry = *it;
    if (platform::withTrailingSeparator(entry->folder).compare(wanted, Qt::CaseInsensitive) != 0) continue;
    writelog("Moving %s%s to active files because a wait action has been added and a message must be sent to Quorvane",
             entry->folder, entry->name);
    entry->activate(nullptr, false);
  }
}

WaitFile* waitFilesType::findByHash(const QString& md5) {
  std::lock_guard lock(mutex_);
  for (const auto& entry : entries_) {
    if (entry->md5.compare(md5, Qt::CaseInsensitive) == 0) return entry.get();
  }
  return nullptr;
}

std::size_t waitFilesType::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

// A snapshot of plain pointers for walks without the lock. They stay valid while the entries are
// listed or parked among the removed ones; clear and load destroy entries at once.
std::vector<WaitFile*> waitFilesType::entries() const {
  std::lock_guard lock(mutex_);
  std::vector<WaitFile*> list;
  list.reserve(entries_.size());
  for (const auto& entry : entries_) list.push_back(entry.get());
  return list;
}

// Does nothing when the entry is no longer listed, so a second call does no harm.
void waitFilesType::remove(WaitFile* entry) {
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].get() != entry) continue;
    // The entry lives on until it is purged and must not keep pointing at a project record that
    // may be replaced meanwhile.
    entry->project = &FlowModel::nullProject;
    moveToRemoved(i);
    return;
  }
}

void waitFilesType::purgeRemoved() {
  std::lock_guard lock(mutex_);
  // Busy entries are still being copied by finishFileWork or backUpAll; a later call frees them.
  std::erase_if(removed_, [](const std::unique_ptr<WaitFile>& entry) { return !entry->busy; });
}

// The entry is taken out before its place is searched: with its changed key still at the old
// place, the list would not be sorted and the search could go wrong. Its address does not change.
void waitFilesType::resort(WaitFile* entry) {
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].get() != entry) continue;
    std::unique_ptr<WaitFile> owned = std::move(entries_[i]);
    entries_.erase(entries_.begin() + std::ptrdiff_t(i));
    bool exists = false;
    const std::size_t place = sortedPlace(owned->projectCode, owned->name, owned->folder, &exists);
    entries_.insert(entries_.begin() + std::ptrdiff_t(place), std::move(owned));
    setPending();
    return;
  }
}

void waitFilesType::clear() {
  std::lock_guard lock(mutex_);
  const QString temp = settings_.tempFolder;
  for (const auto& entry : entries_) {
    // Deletes just the files below the temporary folder, and none when that folder is not set.
    // Backup copies are left where they are.
    if (!temp.isEmpty() && entry->tempPath.startsWith(platform::withTrailingSeparator(temp))) QFile::remove(entry->tempPath);
  }
  entries_.clear();
  newEntries_.clear();
  setPending();
}

// Fails when the list exists but cannot be read. A single unreadable record is logged and skipped,
// and the rest is still loaded.
bool waitFilesType::load() {
  std::vector<std::unique_ptr<WaitFile>> loaded;
  {
    CSave& reader = writer_;
    std::lock_guard lock(reader.mutex());
    const QString path = settings().dbFilesFolder + QStringLiteral("waitFiles.dat");
    // Before the first save there is no list, and nothing was lost.
    if (!QFileInfo::exists(path)) {
      debugLog("waitFiles::load %s does not exist yet: no file waits for a status code", path);
      return true;
    }
    if (!reader.loadFile(path)) {
      writelog("waitFiles::load Could not open file with waitFiles, files may have been lost");
      return false;
    }
    while (reader.readLine()) {
      auto entry = std::make_unique<WaitFile>();
      entry->list = this;
      if (!entry->readRecord(reader)) {
        debugLog("waitFiles::load Could not load %s", QString::fromUtf8(reader.rawLine()));
        continue;
      }
      loaded.push_back(std::move(entry));
    }
  }
  debugLog("waitfiles::load list contains %i entries", int(loaded.size()));
  {
    std::lock_guard lock(mutex_);
    newEntries_.clear();
    // The order of the file is taken over without sorting. That fits because save writes the
    // entries in list order.
    entries_ = std::move(loaded);
    changed_ = false;
    viewChanged_ = true;
  }
  // Called after both locks are released; `false` keeps entries with unknown projects in the list.
  validateProjects(false);
  return true;
}

// Writes the list and, when a backup folder is in use, a second copy there. The result speaks for
// the main file alone; a failed backup is logged and leaves `changed_` set, so the next save
// writes both again.
bool waitFilesType::save() {
  // The writer's lock before the list's, as in the settings save (which
  // holds it while it saves every data file) and in load.
  CSave& writer = writer_;
  std::lock_guard writing(writer.mutex());
  std::lock_guard lock(mutex_);
  if (!changed_) {
    debugLog("waitFiles::save not changed, skip saving");
    return true;
  }
  debugLog("waitFiles::saving saving %lu entries", static_cast<unsigned long>(entries_.size()));
  writer.reset(qsizetype(entries_.size()) * 200);
  for (const auto& entry : entries_) entry->formatRecord(writer);
  const bool saved = writer.saveFile(CSave::alwaysBackup, settings_.dbFilesFolder + QStringLiteral("waitFiles.dat"));
  changed_ = !saved;
  if (settings_.backupFolderInUse && !settings_.backupFolder.isEmpty()) {
    const QString backup = platform::joinPath(settings_.backupFolder, QString::fromUtf8(dbFilesFolderName) + QStringLiteral("/waitFiles.dat"));
    QDir().mkpath(QFileInfo(backup).path());
    if (!writer.saveFile(CSave::noBackup, backup)) {
      changed_ = true;
      writelog("waitfiles.dat could not be saved to backup");
    }
  } else {
    // Written again at every save until a save also reaches the backup folder.
    changed_ = true;
  }
  return saved;
}

// Points each entry at the current record of its project. With `removeUnknown`, entries whose
// project no longer exists are failed; without it they stay with the null project, and page
// numbers lose their leading zeros.
void waitFilesType::validateProjects(bool removeUnknown) {
  debugLog("waitFilesType::validateProjects ()");
  FlowModel& model = model_;
  const std::vector<WaitFile*> list = entries();
  QString previousCode;
  ProjectType* previous = nullptr;
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    WaitFile* entry = *it;
    // The list is sorted by project code, so entries of one project are neighbours and share a
    // single lookup.
    if (previous == nullptr || entry->projectCode != previousCode) {
      previous = &findProjectByCode(model, entry->projectCode);
      previousCode = entry->projectCode;
    }
    std::unique_lock lock(mutex_);
    entry->project = previous;
    const bool unknown = previous == &model.nullProject;
    if (removeUnknown && unknown) {
      debugLog("waitFilesType::validate %s%s removed because projectcode %s no longer exists", entry->folder,
               entry->name, entry->projectCode);
      // activate takes the active-files lock, which comes before the list lock, so the list lock
      // must be released here.
      lock.unlock();
      const QString reason = platform::formatText("Project with projectcode %s has been deleted", entry->projectCode);
      entry->activate(&reason, false);
    } else if (!removeUnknown && previous->hasPages()) {
      // "007" becomes "7", and "000" becomes "0", since the last digit stays. The item code is not
      // part of the sort key, so no resort is needed.
      QString code = entry->itemCode;
      while (code.size() > 1 && code.startsWith(QLatin1Char('0'))) code.remove(0, 1);
      if (code != entry->itemCode) {
        entry->itemCode = code;
        setPending();
      }
    }
  }
}

// Fails the entries that could no longer be activated: their folder is gone, no template matches
// the name, or the matching template has no wait action. The checks run in that order, and each
// gives its own reason.
void waitFilesType::validateFolders() {
  debugLog("waitFilesType::validateFolders ()");
  // As every activation: under the active-files lock, so the entries stay
  // listed (a removed one is kept until purged) while they are failed.
  auto files = model_.activeFiles().lock();
  const std::vector<WaitFile*> list = entries();
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    WaitFile* entry = *it;
    QString reason;
    if (entry->findFolder() == nullptr) {
      reason = QStringLiteral("Wait files source folder has been removed from Vandrel");
    } else if (templateType* node = entry->findTemplate(); node == nullptr) {
      reason = QStringLiteral("File does not match any filename templates of its folder");
    } else if (firstWaitingAction(*node) == -1) {
      reason = platform::formatText("File's filename templatete (%s) does not contain any wait actions", node->name);
    }
    if (!reason.isEmpty()) entry->activate(&reason, false);
  }
}

namespace {

// A waiting file that carries status code changes is held in the active list and not as an entry;
// addOldWaitFiles moves such files over.
bool isOldWaitFile(const File& file) {
  return file.state() == fileWaiting && !file.extras().statusCodeChange.isEmpty();
}

}  // namespace

bool waitFilesType::hasOldWaitFiles() const {
  ActiveFiles& active = model_.activeFiles();
  auto files = active.lock();
  for (std::size_t i = 0; i < active.size(); ++i) {
    if (isOldWaitFile(active.at(i))) return true;
  }
  return false;
}

void waitFilesType::addOldWaitFiles() {
  debugLog("waitFilesType::addOldWaitFiles ()");
  std::vector<std::unique_ptr<File>> taken;
  {
    ActiveFiles& active = model_.activeFiles();
    auto files = active.lock();
    // Backwards, because take removes the file from the active list.
    for (std::size_t i = active.size(); i-- > 0;) {
      File& file = active.at(i);
      if (!isOldWaitFile(file)) continue;
      // With replaceNone, files that share an item code all become entries; just a match in
      // project, name and folder still counts as a duplicate.
      addWaitFile(file, replaceNone);
      debugLog("waitFilesType::addOldWaitFiles imported %s%s", file.folder, file.name);
      taken.push_back(active.take(file));
    }
  }
  // Run once for all imported files, after the active-files lock is released, since it deletes and
  // copies files.
  finishFileWork();
  // Deleted outside the lock: a File removes its monitor row as it goes.
}

// Copies the files of all entries without a backup. They are marked busy under the lock, the
// copying runs without it, and the flags are settled under it again. Busy entries are left out, as
// another call is already copying them.
void waitFilesType::backUpAll() {
  std::vector<WaitFile*> pending;
  {
    std::lock_guard lock(mutex_);
    for (const auto& entry : entries_) {
      if (!entry->backedUp && !entry->busy) {
        entry->busy = true;
        pending.push_back(entry.get());
      }
    }
  }
  std::vector<WaitFile*> copied;
  for (WaitFile* entry : pending) {
    if (entry->copyToBackup()) copied.push_back(entry);
  }
  std::lock_guard lock(mutex_);
  // `backedUp` is part of the saved record, so the list has to be written again.
  if (!pending.empty()) setPending();
  for (WaitFile* entry : copied) entry->backedUp = true;
  // Cleared for the failed copies too; otherwise purgeRemoved could not free them and later calls
  // would pass them over.
  for (WaitFile* entry : pending) entry->busy = false;
}
