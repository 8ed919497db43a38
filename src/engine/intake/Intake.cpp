#include "engine/intake/Intake.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "app/MacResources.h"
#include "app/TraceBatch.h"
#include "engine/copy/CopyEngine.h"
#include "engine/copy/TargetNames.h"
#include "engine/intake/FontExtractionLanes.h"
#include "engine/intake/IntakeServices.h"
#include "engine/pdftext/PdfTextJobs.h"
#include "engine/upload/SimilarUpload.h"
#include "model/flow/ActionNodeBase.h"
#include "model/files/ActiveFiles.h"
#include "model/files/HeldQueueWakes.h"
#include "model/files/StoredItemCodes.h"
#include "model/flow/FilenameTemplate.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/scan/FoundFile.h"
#include "model/flow/ModelLookups.h"
#include "model/scan/SubFolder.h"
#include "model/flow/TemplateNode.h"
#include "platform/Clock.h"
#include "platform/GuiChannel.h"
#include "platform/Paths.h"
#include "platform/RegularFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace intake {
namespace {


std::vector<templateType*> templatesOf(const FolderNode& folder) {
  std::vector<templateType*> list;
  for (FlowNode* child : folder.children()) {
    if (auto* node = dynamic_cast<templateType*>(child)) list.push_back(node);
  }
  return list;
}

bool matches(const templateType& node, const QString& name) {
  return node.filenameTemplate && node.filenameTemplate->matchFileName(name);
}

// A rejected file is logged once while it stays unchanged in its folder (its
// model keeps the names logged).
void logRejectedOnce(FlowModel& model, const File& file) {
  const QString key = file.folder + file.name + QLatin1Char('\t') + QString::number(file.modified);
  if (!model.rejectedFilesLogged.first(key)) return;
  writelog("File %s%s not taken in: %s", file.folder, file.name, file.failure().message);
}

bool anyAction(const templateType& node, const std::function<bool(const ActionNodeBase&)>& test) {
  for (const ActionNodeBase* action : node.actions()) {
    if (action && test(*action)) return true;
  }
  return false;
}

// Holds a read lease on a file for as long as it lives: while it is held no
// other process has the file open for writing, and a writer that opens it
// meanwhile waits until the lease is released. The descriptor gives the
// file's status when it is asked for, so intake reads nothing more by name.
class ReadLease {
 public:
  explicit ReadLease(const QString& path) {
    static std::once_flag ignoreSigio;
    // A lease break is announced with SIGIO, whose default action ends the
    // process; we only hold leases for moments and need no notice.
    std::call_once(ignoreSigio, [] { std::signal(SIGIO, SIG_IGN); });
    // Never follows a symlink and never waits for a FIFO's writer; nothing is
    // read through this descriptor.
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
      error_ = errno;
      switch (error_) {
        case ENOENT: result_ = WriteCheck::gone; break;
        case EWOULDBLOCK: result_ = WriteCheck::busy; break;
        case ELOOP: result_ = WriteCheck::notRegular; break;
        default: result_ = WriteCheck::unknown;
      }
      return;
    }
    leased_ = ::fcntl(fd_, F_SETLEASE, F_RDLCK) == 0;
    const int leaseError = errno;
    if (leased_) {
      // The kernel leases regular files only (EINVAL for anything else), and
      // only when no writer is left: nothing more to ask before the move.
      result_ = WriteCheck::free;
      return;
    }
    if (!readStatus()) {
      error_ = errno;
      result_ = WriteCheck::unknown;
    } else if (!S_ISREG(status_.st_mode)) {
      error_ = platform::notRegularFileError;
      result_ = WriteCheck::notRegular;
    } else {
      result_ = leaseError == EAGAIN ? WriteCheck::busy : WriteCheck::unknown;
    }
  }
  // Closing the only descriptor of the open file ends the lease with it.
  ~ReadLease() {
    if (fd_ >= 0) ::close(fd_);
  }
  ReadLease(const ReadLease&) = delete;
  ReadLease& operator=(const ReadLease&) = delete;
  WriteCheck result() const { return result_; }
  int error() const { return error_; }
  // The open file (-1 when it could not be opened).
  int fd() const { return fd_; }
  // The open file's status, read when first asked (after the lease, so with
  // no writer left size and mode are final); zero when it cannot be read.
  const struct stat& status() {
    if (!statusRead_) readStatus();
    return status_;
  }
  bool leased() const { return leased_; }

 private:
  bool readStatus() {
    statusRead_ = true;
    if (::fstat(fd_, &status_) == 0) return true;
    status_ = {};
    return false;
  }

  int fd_ = -1;
  int error_ = 0;
  bool leased_ = false;
  bool statusRead_ = false;
  struct stat status_ {};
  WriteCheck result_ = WriteCheck::unknown;
};

// The older file that a new one replaces: marked for abort while a worker
// may hold it, else removed with its temporary copy (under the active-files lock).
std::unique_ptr<File> removeReplacedFile(ActiveFiles& list, File& old) {
  if (old.state() >= fileReady && old.state() <= fileDownloading) {
    old.abort = true;
    return nullptr;
  }
  if (!old.tempName.isEmpty()) QFile::remove(old.tempName);
  return list.take(old);
}

void replaceOlderFiles(const File& file, const FolderNode& folder) {
  const ReplaceMode mode = folder.settings.replaceexisting;
  if (mode != replaceSameName && mode != replaceSameItemCode) return;
  std::unique_ptr<File> removed;
  {
    ActiveFiles& list = folder.ownModel().activeFiles();
    auto lock = list.lock();
    for (const auto& record : list.records()) {
      File& old = *record;
      if (&old == &file) continue;
      if (mode == replaceSameItemCode) {
        if (old.projectCode.isEmpty() || old.projectCode.compare(file.projectCode, Qt::CaseInsensitive) != 0 ||
            !old.matchesUpload(file) || old.fileTemplate() != file.fileTemplate()) {
          continue;
        }
        writelog("File %s%s removed from temporary folder because a new file (%s) with the same project and item code has appeared",
                 old.folder, old.name, file.name);
      } else {
        if (old.name.compare(file.name, Qt::CaseInsensitive) != 0 || old.folder != file.folder) continue;
        writelog("File %s%s removed from temporary folder because a new file with the same name has appeared",
                 old.folder, old.name);
      }
      removed = removeReplacedFile(list, old);
      break;
    }
  }
  // Deleted outside the lock: the record's destructor removes its monitor row.
  removed.reset();
}

// The file's owner may always read and write its copy in work (one call on
// the open file, and only when a bit is missing).
void grantOwnerAccess(const ReadLease& lease, mode_t found) {
  const mode_t mode = found & 07777;
  if ((mode & (S_IRUSR | S_IWUSR)) != (S_IRUSR | S_IWUSR)) ::fchmod(lease.fd(), mode | S_IRUSR | S_IWUSR);
}

// A numbered name in the temporary copy's folder that was checked to be free.
QString freeTempName(IntakeServices& intake, const File& file) {
  return copyengine::makeUniqueName(QFileInfo(file.tempName).path(), file.name, intake.tempFolder.nextNumber());
}

// Moves the source into the temporary folder by rename under its numbered
// name. The name is not looked up first: the rename refuses to replace, and
// only a clash takes a name that was checked to be free. Each name is
// journaled before its rename. A source the lease holds open as a regular
// file is not looked up again by name; `arrived` receives the status of the
// file at its temporary name (st_mode 0 when that could not be read).
bool renameIntoTemp(IntakeServices& intake, File& file, const QString& source, bool sourceOpenAndRegular,
                    struct stat& arrived) {
  for (int attempt = 0;; ++attempt) {
    intake.journal.record(file.tempName, source);
    arrived = {};
    // The journal names the rename; the trace lines go out with the round's next write.
    constexpr auto keep = copyengine::HeldTraceAtRename::keep;
    const bool renamed = sourceOpenAndRegular
                             ? copyengine::renameOpenedRegularFile(source, file.tempName, false, &arrived, keep)
                             : copyengine::renameRegularFile(source, file.tempName, false, keep);
    if (renamed) return true;
    const int error = errno;
    if (error == EEXIST && attempt == 0) {
      file.tempName = freeTempName(intake, file);
      continue;
    }
    if (error == ENOENT && attempt == 0 && QFileInfo::exists(source)) {
      // The dated folder vanished under us: made again once.
      intake.tempFolder.forgetReadyFolder();
      platform::ensureFolder(QFileInfo(file.tempName).path());
      continue;
    }
    errno = error;
    return false;
  }
}

// The size (and the owner's access) of a file renamed into the temporary
// folder: under a lease from the check after the rename, which read the file
// at its temporary name; otherwise from the descriptor, read again after the
// rename, as a writer may still have added to it.
void keepRenamedSize(File& file, ReadLease& lease, const struct stat& arrived) {
  if (lease.fd() < 0) {
    // Not even open for reading (the owner lacks the read bit): by name.
    QFile::setPermissions(file.tempName, QFile::permissions(file.tempName) | QFile::ReadOwner | QFile::WriteOwner);
    file.size = std::uint64_t(QFileInfo(file.tempName).size());
    return;
  }
  const bool arrivedRegular = lease.leased() && S_ISREG(arrived.st_mode);
  const struct stat& found = arrivedRegular ? arrived : lease.status();
  grantOwnerAccess(lease, found.st_mode);
  struct stat moved {};
  const bool reread = !lease.leased() && ::fstat(lease.fd(), &moved) == 0;
  file.size = std::uint64_t(reread ? moved.st_size : found.st_size);
}

// Moves (or copies) the source into the temporary folder and sets the file's
// size. False when the file stays where it is (busy, gone, or an error that
// was logged). `waitForWriters` is asked once when the lease cannot vouch that
// no writer is left; when it waited, the lease is taken again.
bool bringIn(IntakeServices& intake, File& file, const FolderNode& folder, const QString& source,
             const std::function<bool()>& waitForWriters) {
  const MirrorMode mirror = folder.settings.mirror;
  std::optional<ReadLease> lease(std::in_place, source);
  if ((lease->result() == WriteCheck::busy || lease->result() == WriteCheck::unknown) && waitForWriters &&
      waitForWriters()) {
    lease.emplace(source);
  }
  if (lease->result() == WriteCheck::busy || lease->result() == WriteCheck::gone) {
    // Still being written (or already gone): the next scan looks again.
    debugLog("processfile could not open file %s%s", file.folder, file.name);
    return false;
  }
  if (lease->result() == WriteCheck::notRegular) {
    // Swapped in after the scan: never followed, never delivered.
    writelog("File %s%s not taken in: %s", file.folder, file.name, platform::openRegularFileErrorText(lease->error()));
    return false;
  }
  if (mirror == mirrorInPlace) {
    file.tempName = source;
    if (lease->fd() >= 0) {
      // Every action checks that the name still holds this very file.
      file.editExtras().inPlace = InPlaceIdentity::of(lease->status());
      file.size = std::uint64_t(lease->status().st_size);
    } else {
      file.size = std::uint64_t(QFileInfo(file.tempName).size());
    }
    return true;
  }
  const long long tempDevice = intake.tempFolder.readyDeviceFor(file.tempName);
  // Under a lease the file's device is not asked for: the rename itself
  // says whether it is on another file system (EXDEV, nothing changed).
  const bool sameVolume = lease->leased()                     ? true
                          : lease->fd() >= 0 && tempDevice >= 0 ? static_cast<long long>(lease->status().st_dev) == tempDevice
                                                                : platform::sameVolume(source, file.tempName);
  if (mirror == mirrorOff && sameVolume) {
    struct stat arrived {};
    const bool openAndRegular = lease->fd() >= 0 && (lease->leased() || S_ISREG(lease->status().st_mode));
    if (renameIntoTemp(intake, file, source, openAndRegular, arrived)) {
      keepRenamedSize(file, *lease, arrived);
      debugLog("RENAME OK file %s to tempfolder %s", source, file.tempName);
      return true;
    }
    const int error = errno;
    if (error != EXDEV) {
      writelog("Could not move file %s%s to temporary folder Error (%i) : %s", folder.path(), file.tempName, error,
               platform::openRegularFileErrorText(error));
      return false;
    }
    // On another file system: copied.
  }
  // A copy may take long: the files taken in before it go to work now.
  giveHeldQueueWakes();
  if (mirror == mirrorOff) {
    // The numbered name was not looked up (a rename checks it itself).
    if (QFileInfo::exists(file.tempName) || QFileInfo(file.tempName).isSymLink()) file.tempName = freeTempName(intake, file);
    // Only this temporary copy will be left once the hot folder's file is moved.
    intake.journal.record(file.tempName, source);
  }
  copyengine::CopyRequest request;
  request.source = source;
  request.target = file.tempName;
  request.replaceExisting = false;
  request.move = mirror == mirrorOff;
  request.fromTempFolder = false;
  request.modified = file.modified;
  try {
    const copyengine::CopyResult done = copyengine::copyFile(request);
    if (!done.md5.isEmpty() && file.hash.isEmpty()) {
      file.hash = done.md5;
      file.crc32 = done.crc32;
    }
  } catch (const CWException& e) {
    file.setFailure(e, false);
    file.abort = true;
    return false;
  }
  intake.tempFolder.bytesInWork += file.size;
  file.size = std::uint64_t(QFileInfo(file.tempName).size());
  debugLog("copy local mirror OK file to tempfolder %s", file.tempName);
  return true;
}

// A folder whose files start their item afresh forgets the internal statuses
// stored for it: every one of the file's project code, or the item's own.
void resetStoredStatusCodes(FolderNode& hot, const File& file) {
  storedItemCodesType& codes = hot.ownModel().statusCodeList();
  if (hot.settings.resetstoredstatuscodespc) {
    codes.deleteAllEntriesWPC(file.projectCode);
  } else if (hot.settings.resetstoredstatuscodes) {
    const int index = codes.remove(file.itemCode, file.projectCode);
    debugLog(index >= 0 ? "reset status code removing %s %s from stored status codes %s%s %x index %i"
                        : "reset status code entry not found %s %s from stored status codes %s%s %x index %i",
             file.itemCode, file.projectCode, file.folder, file.name, traceAddress(&file), index);
  }
}

}  // namespace

WriteCheck checkNotBeingWritten(const QString& path) { return ReadLease(path).result(); }

bool checkfile(File& file, const QString& fullName, subFolderType* sub, const filenameTemplateType* definition) {
  file.project = &FlowModel::nullProject;
  if (!file.fileTemplate()) return true;
  try {
    templateType& node = *file.fileTemplate();
    FlowModel& model = node.ownModel();
    file.itemCode.clear();
    const filenameTemplateType* rules = definition ? definition : node.filenameTemplate;
    file.projectCode.clear();
    if (!file.extras().projectGroupCode.isEmpty()) file.editExtras().projectGroupCode.clear();
    file.name = fullName.left(500);
    file.failFile = node.failFileFor(file.name);
    if (fullName.size() > maxFileNameLength) throwW("Maximum filename length in Vandrel is %i", maxFileNameLength);
    if (file.folder.isEmpty()) {
      const auto* hot = dynamic_cast<FolderNode*>(node.parent);
      file.folder = sub ? sub->pathText() : platform::withTrailingSeparator(hot ? hot->path() : QString());
    }
    const QString name = fullName.mid(fullName.lastIndexOf(QLatin1Char('/')) + 1);
    if (!rules) throwW("Error 3: Filename template is invalid");
    FileNameParts parts = rules->cutFileName(name);
    if (!parts.error.isEmpty()) throwW("%s", parts.error);
    file.projectCode = parts.projectCode;
    if (!parts.projectGroupCode.isEmpty()) file.editExtras().projectGroupCode = parts.projectGroupCode;
    file.itemCode = parts.itemCode;
    file.itemCodeStart = parts.itemStart;
    file.itemCodeEnd = parts.itemEnd;
    const bool usesStatus = anyAction(node, [](const ActionNodeBase& a) {
      return a.enableStatusWait || a.waitsForStatusBeforeMove() || a.setStatus != 0;
    });
    if (file.itemCode.isEmpty() && usesStatus) throwW("Error 13: Itemcode/pagenumber cannot be empty");
    if (anyAction(node, [](const ActionNodeBase& a) { return a.kind() == actionXmlToQuorvane; })) {
      file.project = &model.xmlPackageProject;
    } else if (!rules->settings.nopccheck) {
      file.project = &findProjectByCode(model, file.projectCode);
    } else {
      file.project = &model.noProject;
    }
    if (file.project->hasPages()) {
      const bool strict = anyAction(node, [](const ActionNodeBase& a) { return a.setStatus != 0; });
      parts = rules->cutFileName(name, true, strict);
      if (!parts.error.isEmpty()) throwW("%s", parts.error);
      file.itemCode = parts.itemCode;
    }
    return true;
  } catch (const CWException& e) {
    file.setFailure(e, true);
    return false;
  }
}

bool checkProject(File& file) {
  if (!file.fileTemplate()) return true;
  try {
    templateType& node = *file.fileTemplate();
    FlowModel& model = node.ownModel();
    const ProjectType& project = *file.project;
    if (project.hasPages() && node.filenameTemplate && node.filenameTemplate->settings.checkpagenumber &&
        !anyAction(node, [](const ActionNodeBase& a) { return a.kind() == actionSplitFile; })) {
      bool numeric = false;
      const int page = file.itemCode.toInt(&numeric);
      bool inside = false;
      for (std::size_t i = 0; numeric && i < project.pagefrom.size() && i < project.pageto.size(); ++i) {
        inside = inside || (page >= project.pagefrom[i] && page <= project.pageto[i]);
      }
      if (!inside) throwW("Error 2: the page number '%i' is not valid in this project", page);
    }
    if (node.errorMark) throwW("Error 3: Filename template is invalid");
    if (const ActionNodeBase* action = file.getCurrentAction()) {
      if (action->kind() == actionAddProject || file.waitType == waitProjectCode) {
        const bool arrived = !model.isPlaceholder(project);
        if (arrived && (file.state() == filePackageReady || file.state() == fileWaiting)) {
          // The project has arrived: the file goes on.
          file.waitType = waitNone;
          file.setState(fileReady);
        } else {
          debugLog("checkfile file waiting for project %s%s itemtype %i", file.folder, file.name, file.state());
        }
      } else if (&project == &model.nullProject) {
        throwW("Error 4: The file does not match any existing project");
      }
      auto allowed = [&](int index) { return project.allowsStatus(index); };
      auto statusName = [&](int index) {
        std::lock_guard guard(model.quorvaneListsLock);
        return index >= 0 && std::size_t(index) < model.statusCodes.size() ? model.statusCodes[std::size_t(index)]->name
                                                                             : QString::number(index);
      };
      const bool placeholderExempt = &project == &model.xmlPackageProject || &project == &model.nullProject;
      for (const ActionNodeBase* a : node.actions()) {
        if (a->waitStatusIndex >= 0 && !allowed(a->waitStatusIndex)) {
          throwW("Error 5: the statuscode %s (set in wait for status action) is not valid in this project",
                 statusName(a->waitStatusIndex));
        }
        if (a->setStatus == 1 && !placeholderExempt && !allowed(a->statusIndex)) {
          throwW("Error 6: the statuscode %s is not valid in this project", statusName(a->statusIndex));
        }
      }
    }
    if (!file.extras().projectGroupCode.isEmpty()) {
      const int group = findServerFolderByName(model, file.extras().projectGroupCode);
      if (group < 0) throwW("Error 7: The file does not match any project group (Project Group text %s)", file.extras().projectGroupCode);
      std::lock_guard guard(model.quorvaneListsLock);
      if (std::size_t(group) < model.projectGroups.size()) file.editExtras().projectGroup = model.projectGroups[std::size_t(group)].get();
    }
    const auto* hot = file.hotFolder;
    if (hot && hot->settings.vandrelmaxage != 0) {
      const QDateTime created(QDate(file.created.year, file.created.month, file.created.day),
                              QTime(file.created.hour, file.created.minute, file.created.second));
      const qint64 days = created.isValid() ? created.daysTo(QDateTime::currentDateTime()) : 0;
      if (days > hot->settings.vandrelmaxage) {
        if (hot->settings.maxagedelete) file.abort = true;
        throwW("Error 11: File is to old (%lli days)", days);
      }
    }
    if (hot && !hot->settings.recursive && file.folder != platform::withTrailingSeparator(hot->path())) {
      throwW("Error 8: The file's folder has been changed from %s to %s", file.folder, hot->path());
    }
    return true;
  } catch (const CWException& e) {
    file.setFailure(e, true);
    debugLog("checkfile %s%s %x file NOT OK : error %s", file.folder, file.name, traceAddress(&file), file.failure().message);
    return false;
  }
}

File& addFile(ActiveFiles& list, std::unique_ptr<File> file, bool addRow) {
  debugLog("G_ADD_FILE from addFile %s%s  %x", file->folder, file->name, traceAddress(file.get()));
  // The workers trace on from here: the lines that led here come before
  // theirs, in the next write of any thread.
  handOverHeldTrace();
  if (addRow && platform::guiChannel().hasWindow()) {
    file->publishStatus();
    platform::guiChannel().send(platform::GuiMessage::addFile, platform::GuiObject::file(file->id(), file->published()));
    // The window has the row now (or never shows it): the destructor has it taken away.
    file->hasRow = true;
  }
  FolderNode* hot = file->hotFolder;
  if (file->fileTemplate() && hot) resetStoredStatusCodes(*hot, *file);
  // Several workers may take files from one folder (download threads).
  auto lock = list.lock();
  if (file->fileTemplate() && hot) {
    hot->addLastFile(file->name);
    ++hot->filesPassed;
  }
  if (hot && (hot->settings.monitor || hot->settings.monitortarget)) hot->removeMonitorFile(file->folder, file->name);
  File& added = list.append(std::move(file));
  added.waitStart = platform::tickCount();
  const ActionNodeBase* action = added.getCurrentAction();
  const bool waitsForStatus = (added.state() == filePackageReady || added.state() == fileWaiting) && action &&
                              (action->waitsForStatusBeforeMove() || action->enableStatusWait);
  if (!waitsForStatus) added.queueForWorker();
  return added;
}

std::unique_ptr<File> makeFileRecord(FoundFile& found, FolderNode& folder, subFolderType* sub, QString* failureText) {
  const QString sourceFolder = sub ? sub->pathText() : platform::withTrailingSeparator(folder.path());
  std::unique_ptr<File> linked = found.releaseFile();
  const std::vector<templateType*> templates = templatesOf(folder);
  std::unique_ptr<File> file;
  std::size_t index = found.templateIndex;
  while (index < templates.size()) {
    std::size_t next = index + 1;
    while (next < templates.size() && !matches(*templates[next], found.name)) ++next;
    file = linked ? std::move(linked) : std::make_unique<File>();
    file->size = found.size;
    file->modified = found.time;
    file->icon = fileTypeIconIndex(found.name);
    file->setFileTemplate(templates[index]);
    file->hotFolder = &folder;
    file->created = SystemTime::nowLocal();
    if (file->folder.isEmpty()) file->folder = sourceFolder;
    const bool checked = checkfile(*file, found.name, sub);
    const bool accepted = (checked && (checkProject(*file) || folder.settings.movefail)) ||
                          (!checked && folder.settings.movefail && next >= templates.size());
    if (accepted) return file;
    debugLog("extractfileinfo failed %s%s %x", file->folder, file->name, traceAddress(file.get()));
    logRejectedOnce(folder.ownModel(), *file);
    if (failureText) *failureText = file->failure().message;
    file.reset();
    index = next;
  }
  debugLog("folder->filesInFolder++ folder %s file %s %i %u", folder.path(), found.name, int(index),
           unsigned(templates.size()));
  ++folder.filesThisScan;
  return nullptr;
}

namespace {

// The file in work a found file becomes; null for an empty file or one every
// template rejects.
std::unique_ptr<File> recordOf(FoundFile& found, FolderNode& folder, subFolderType* sub, QString* failureText) {
  const QString sourceFolder = sub ? sub->pathText() : platform::withTrailingSeparator(folder.path());
  debugLog("processFile, file %s : %s : %s (size %llu) time %llu", QString(), sourceFolder, found.name, found.size,
           found.time);
  if (found.size == 0) return nullptr;
  if (sub) sub->mirror.toDelete = false;
  return makeFileRecord(found, folder, sub, failureText);
}

// A found file is changed under the lock of the sub folder that lists it:
// workers read its state there (zip groups). Empty for an entry of no scan.
std::unique_lock<std::recursive_mutex> intakeEntryLock(subFolderType* sub) {
  return sub ? std::unique_lock(sub->lock()) : std::unique_lock<std::recursive_mutex>();
}

bool extractsFonts(FolderNode& folder) { return folder.flowModel() && folder.settings.extractfonts && !folder.isFtp(); }

// The file, in the temporary folder, joins the files in work once its fonts
// are extracted (when its folder asks for that). Null when `stopRequested`
// cut the extraction short: the file stays where it is (see admit).
File* enterWork(std::unique_ptr<File> file, FolderNode& folder, const std::function<bool()>& stopRequested = {}) {
  FlowModel* model = folder.flowModel();
  if (extractsFonts(folder)) {
    giveHeldQueueWakes();  // the fonts of a large PDF take a while
    bool stopped = false;
    // A decompression bomb is not passed on to the actions: it fails at once.
    const QString failure = pdftext::extractFonts(model->pdfFonts, file->tempName, file->folder + file->name, stopRequested,
                                                  &stopped);
    if (stopped) return nullptr;
    if (!failure.isEmpty()) file->logError(true, "%s", failure);
  }
  if (model) folder.stats.add(file->size, 0, model->statistics);

  ActiveFiles& list = folder.ownModel().activeFiles();
  replaceOlderFiles(*file, folder);
  checkSimilarUpload(list, *file);
  return &addFile(list, std::move(file), true);
}

// The file, in the temporary folder now, joins the files in work: at once,
// or on its folder's font lane when there is one (null then). A file moved
// in stays journaled while it waits on the lane; when a stop cuts its
// extraction short it stays in the temporary folder, still journaled, and
// the next start puts it back into its hot folder.
// A mirror folder's copy that a stop cut short was dropped: the folder's
// list no longer counts its file as handled, so the next scan takes it again
// though its content did not change.
void offerAgain(FolderNode& folder, const QString& directory, const QString& name) {
  const std::lock_guard tree(folder.treeLock());
  subFolderType* sub = folder.findTargetFolder(directory, false);
  if (!sub) return;
  const std::lock_guard entries(sub->lock());
  if (FoundFile* entry = sub->findByName(name)) entry->scanState = scanOfferedAgain;
}

File* admit(std::unique_ptr<File> file, FoundFile& found, FolderNode& folder, subFolderType* sub,
            FontExtractionLanes* fontLanes, IntakeJournal* journal) {
  {
    const auto entries = intakeEntryLock(sub);
    found.scanState = scanHandled;
  }
  if (!fontLanes || !extractsFonts(folder)) return enterWork(std::move(file), folder);
  debugLog("processfile %s%s extracting fonts on its folder's lane %x", file->folder, file->name,
           traceAddress(file.get()));
  handOverHeldTrace();  // the lane traces on from here
  const QString tempName = file->tempName;
  const QString directory = file->folder;
  const QString name = file->name;
  const QString source = directory + name;
  // A mirror folder copies: its file stays in the hot folder.
  const bool moved = folder.settings.mirror == mirrorOff;
  if (journal && moved) journal->hold(tempName, source);
  auto held = std::make_shared<std::unique_ptr<File>>(std::move(file));
  fontLanes->add(&folder, [held, &folder, fontLanes, journal, tempName, directory, name, source, moved] {
    if (!enterWork(std::move(*held), folder, [fontLanes] { return fontLanes->stopRequested(); })) {
      if (moved) {
        writelog("Font extraction of %s stopped by the stop of processing: the file goes back to %s at the next start",
                 tempName, source);
      } else {
        QFile::remove(tempName);
        offerAgain(folder, directory, name);
        writelog("Font extraction of %s stopped by the stop of processing: the copy is dropped, %s stays in its folder",
                 tempName, source);
      }
      return;
    }
    if (journal) journal->release(tempName);
  });
  return nullptr;
}

}  // namespace

File* processfile(IntakeServices& intake, FoundFile& found, FolderNode& folder, subFolderType* sub,
                  QString* failureText, const std::function<bool()>& waitForWriters,
                  FontExtractionLanes* fontLanes) {
  std::unique_ptr<File> file = recordOf(found, folder, sub, failureText);
  if (!file) return nullptr;
  // The diagram shows the name on the template's box for a few seconds.
  if (templateType* fileTemplate = file->fileTemplate()) {
    auto caption = std::make_unique<logEntryType>();
    caption->node = fileTemplate;
    caption->text = file->name;
    platform::guiChannel().postRecord(platform::GuiRecord::nodeCaption, std::move(caption));
  }

  TempFolder& temp = intake.tempFolder;
  const QString source = file->folder + file->name;
  if (file->tempName.isEmpty()) {
    const QString current = temp.readyFolder();
    // A moved file checks its name by the rename itself (see renameIntoTemp).
    file->tempName = folder.settings.mirror == mirrorOff
                         ? copyengine::targetPathIn(current, copyengine::insertBeforeExtension(
                                                                 file->name, QStringLiteral(".%1").arg(temp.nextNumber())))
                         : copyengine::makeUniqueName(current, file->name, temp.nextNumber());
  }
  if (!bringIn(intake, *file, folder, source, waitForWriters)) return nullptr;
  // The listing that found the file tells whether its folder holds companions.
  const bool macInfoRead = folder.settings.macinfoconvert == 1 && (!sub || sub->scan.listedCompanion) &&
                           readMacOSXResource(source, file->tempName);
  // A copy that intake gave no Mac information has no companion in work until
  // an action writes one: its delivery need not look.
  file->noCompanionInWork = !macInfoRead && !folder.isFtp() && file->tempName != source;
  if (sub) sub->raiseChangeStamp(platform::tickCount());
  if (folder.settings.mirror != mirrorOff) {
    // A mirror folder passes a rewritten file on only when its content changed.
    const QString copy = file->tempName;
    const std::uint64_t size = file->size;
    bool unchanged = false;
    {
      const auto entries = intakeEntryLock(sub);
      unchanged = found.attachFile(std::move(file), true);
      if (!unchanged) file = found.releaseFile();
    }
    if (unchanged) {
      if (copy != source) {
        QFile::remove(copy);
        temp.bytesInWork -= std::min<std::uint64_t>(temp.bytesInWork.load(), size);
      }
      debugLog("processfile %s%s unchanged content, not passed on", source, QString());
      return nullptr;
    }
  }
  File* added = admit(std::move(file), found, folder, sub, fontLanes, &intake.journal);
  temp.countIntake([&folder] { return folder.listModel && folder.listModel->runState().processingRunning.load(); });
  return added;
}

File* handOverFile(FoundFile& found, FolderNode& folder, const QString& tempName, QString* failureText) {
  std::unique_ptr<File> file = recordOf(found, folder, nullptr, failureText);
  if (!file) return nullptr;
  file->tempName = tempName;
  debugLog("renaming file %s%s to tempfolder %s file was allready in system (this sourcefolder is also a Vandrel destination folder) %x",
           file->folder, file->name, file->tempName, traceAddress(file.get()));
  return admit(std::move(file), found, folder, nullptr, nullptr, nullptr);
}

}  // namespace intake
