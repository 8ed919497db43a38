/*
 * Keeps a file in work consistent for three parties: the worker that holds it, the list that
 * indexes it, and the threads that read its published status. The setters of state, action and
 * timer hand the change to the list while the record is on one, write the member directly
 * otherwise, and then publish a fresh FileStatus. Rarely used fields live in two nested heap parts
 * that are made by the first edit call and read as shared empty parts until then. A due timer
 * enters through activateFromTimer, which clears it and passes the file to a worker queue. A
 * failure enters through setText, which can first strip the template.
 */
#include "model/files/File.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "model/files/ActiveFiles.h"
#include "model/files/FileFlowLinks.h"
#include "model/files/FileQueues.h"
#include "platform/Clock.h"
#include "platform/GuiChannel.h"
#include "platform/LocalClock.h"

#include <QDateTime>
#include <QtEndian>

#include <algorithm>

#include <atomic>

namespace {

// Ids are unique in the process, so that a window row never takes a new file
// for one that went.
std::atomic<FileId> lastFileId{0};

QStringView extensionOf(const QString& name) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QStringView() : QStringView(name).mid(dot + 1);
}

// Only the last dot counts: "a.b.pdf" gives "a.b", and ".pdf" gives an empty text. The result is a
// view into `name`, so it must not outlive that string.
QStringView withoutExtension(const QString& name) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QStringView(name) : QStringView(name).left(dot);
}

bool sameText(QStringView a, QStringView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The part in `slot`, made on the first write.
template <class Part>
Part& madeOnFirstWrite(std::atomic<Part*>& slot) {
  // The acquire pairs with the release in the exchange below, so a non-null pointer leads to a
  // fully constructed part.
  Part* made = slot.load(std::memory_order_acquire);
  if (made) return *made;
  auto fresh = std::make_unique<Part>();
  // Two first writers on two threads: one part is kept, the other dropped, so
  // neither leaks nor replaces what the other wrote.
  if (slot.compare_exchange_strong(made, fresh.get(), std::memory_order_acq_rel, std::memory_order_acquire)) {
    return *fresh.release();
  }
  // The failed exchange has put the other thread's pointer into `made`; `fresh` frees the losing
  // part on return.
  return *made;
}

// The part in `slot`, or one left empty while the file has none.
template <class Part>
const Part& readPart(const std::atomic<Part*>& slot) {
  // One constant empty part serves all files without their own. A reference to it does not follow
  // a later first write, so read the part again after an edit call.
  static const Part none;
  const Part* made = slot.load(std::memory_order_acquire);
  return made ? *made : none;
}

}  // namespace

int fileTypeIconIndex(const QString& name) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return otherFileTypeImage;
  static constexpr std::pair<const char*, int> table[] = {
      {"pdf", 27}, {"zip", 28}, {"swf", 29}, {"txt", 30}, {"log", 31}, {"xml", 32}, {"ps", 33}, {"eps", 34},
      {"jpg", 35}, {"jpeg", 35}, {"pdx", 36}, {"png", 37}, {"tif", 38}, {"tiff", 38}, {"bmp", 39}, {"doc", 40},
      {"fdf", 41}, {"indd", 42}, {"gif", 43}, {"psd", 44}, {"tga", 45}, {"html", 46}, {"htm", 46}, {"rgb", 47},
      {"csv", 48}};
  // A name that ends in a dot gives an empty extension, which matches no entry and falls through
  // to the default picture.
  const QStringView extension = QStringView(name).mid(dot + 1);
  for (const auto& [text, index] : table) {
    if (extension.compare(QLatin1String(text), Qt::CaseInsensitive) == 0) return index;
  }
  return otherFileTypeImage;
}

SystemTime SystemTime::nowLocal() {
  // Date and time come from one clock reading, so they cannot fall on different sides of midnight.
  const QDateTime now = platform::currentLocalDateTime();
  const QDate d = now.date();
  const QTime t = now.time();
  SystemTime s;
  s.year = std::uint16_t(d.year());
  s.month = std::uint16_t(d.month());
  // Qt counts Monday 1 to Sunday 7, so the remainder changes only Sunday.
  s.dayOfWeek = std::uint16_t(d.dayOfWeek() % 7);  // Sunday 0
  s.day = std::uint16_t(d.day());
  s.hour = std::uint16_t(t.hour());
  s.minute = std::uint16_t(t.minute());
  s.second = std::uint16_t(t.second());
  s.milliseconds = std::uint16_t(t.msec());
  return s;
}

QByteArray SystemTime::toBytes() const {
  QByteArray bytes(16, '\0');
  const std::uint16_t fields[8] = {year, month, dayOfWeek, day, hour, minute, second, milliseconds};
  // Field i takes bytes 2i and 2i+1, low byte first on every host: the year 2024 (0x07E8) is
  // stored as E8 07. fromBytes relies on the same field order.
  for (int i = 0; i < 8; ++i) qToLittleEndian(fields[i], bytes.data() + 2 * i);
  return bytes;
}

SystemTime SystemTime::fromBytes(const QByteArray& bytes) {
  SystemTime s;
  // Too short an array gives a default SystemTime instead of a partly filled one; bytes after the
  // sixteenth are ignored.
  if (bytes.size() < 16) return s;
  std::uint16_t* fields[8] = {&s.year, &s.month, &s.dayOfWeek, &s.day, &s.hour, &s.minute, &s.second, &s.milliseconds};
  for (int i = 0; i < 8; ++i) *fields[i] = qFromLittleEndian<std::uint16_t>(bytes.constData() + 2 * i);
  return s;
}

std::uint32_t secondsToActivation(std::uint64_t activationTick, std::uint64_t nowTick) {
  // Tested before the subtraction, which is unsigned and would wrap for a tick already past. The
  // division rounds down: 1,999 ms left gives 1, and 999 ms left gives 0 although the file is not
  // yet due.
  if (activationTick == FileStatus::noActivation || activationTick <= nowTick) return 0;
  return std::uint32_t(std::min<std::uint64_t>((activationTick - nowTick) / 1000, 0xFFFFFFFFu));
}

File::File() : File(lastFileId.fetch_add(1, std::memory_order_relaxed) + 1) {}

File::File(FileId id)
    : published_(platform::guiChannel().readsFileRecords() ? std::make_shared<PublishedFile>(id) : nullptr),
      project(placeholderProject()),
      id_(id) {}

File::~File() {
  if (hasRow) {
    // Posted: the row holds the file's published side, not the file, so the
    // record need not wait for the window.
    debugLog("delete file1 %x %s%s", reinterpret_cast<std::uintptr_t>(this), folder, name);
    platform::guiChannel().post(platform::GuiMessage::removeRow, platform::GuiObject::file(id()));
    debugLog("delete file2 %x %s%s", reinterpret_cast<std::uintptr_t>(this), folder, name);
  }
  // The failure part's destructor deletes the extras that hang from it, so this frees both; a file
  // that never made either deletes null, which does nothing.
  delete failure_.load(std::memory_order_acquire);
}

void File::publishStatus() {
  if (!published_) return;
  // Each call builds a new record rather than changing the last one, so a reader that still holds
  // an older record keeps a consistent picture.
  auto status = std::make_shared<FileStatus>();
  status->id = id();
  status->state = std::int16_t(state_);
  status->waitType = waitType;
  status->fileTemplate = fileTemplate_;
  status->action = getCurrentAction();
  status->activationTick = activationTick_;
  status->size = size;
  const FileExtras& more = extras();
  status->message = failure().message;
  status->hasPostData = !more.postData.isEmpty();
  status->name = name;
  status->folder = folder;
  status->projectCode = projectCode;
  if (project) status->projectName = projectNameOf(*project);
  status->tempName = tempName;
  status->failFile = failFile;
  status->movedToFail = movedToFail;
  status->hotFolder = hotFolder;
  // The diagram knows a distribution's sub folder node by the folder it was made below.
  status->uploadTarget = shownFolderOf(more.uploadTarget);
  status->created = created;
  published_->publish(std::move(status));
}

void File::publishUnderListLock() {
  // Off a list the guard is empty and locks nothing. The mutex is recursive, so a caller that
  // already holds it may come through here.
  ActiveFilesLock lock = list_ ? list_->lock() : ActiveFilesLock();
  publishStatus();
}

const FileExtras& File::extras() const { return readPart(failure().extras); }

// The slot for the extras is inside the failure part, so the first write of an extra may make both
// parts.
FileExtras& File::editExtras() { return madeOnFirstWrite(editFailure().extras); }

const FileFailure& File::failure() const { return readPart(failure_); }

FileFailure& File::editFailure() { return madeOnFirstWrite(failure_); }

void File::setState(int state) {
  if (list_) {
    // Called while `state_` still holds the old state, so the list can see both the old and the
    // new one.
    list_->stateChanging(*this, state);
  } else {
    state_ = state;
  }
  publishStatus();
}

void File::setCurrentAction(templateType* newTemplate, int newIndex) {
  // An unchanged pair returns before the lock is taken and publishes nothing.
  if (newTemplate == fileTemplate_ && newIndex == actionIndex_) return;
  if (!list_) {
    fileTemplate_ = newTemplate;
    actionIndex_ = newIndex;
    publishStatus();
    return;
  }
  const ActiveFilesLock lock = list_->lock();
  list_->actionChanging(*this, newTemplate, newIndex);
  publishStatus();
}

// The action index stays as it was, so until setActionIndex follows, the file may pair the new
// template with an index meant for the old one.
void File::setFileTemplate(templateType* newTemplate) { setCurrentAction(newTemplate, actionIndex_); }

void File::setActionIndex(int newIndex) { setCurrentAction(fileTemplate_, newIndex); }

int File::actionCount() const { return fileTemplate_ ? actionCountOf(*fileTemplate_) : 0; }

ActionNodeBase* File::getCurrentAction() const {
  return fileTemplate_ ? actionAt(*fileTemplate_, actionIndex_) : nullptr;
}

void File::queueForWorker() {
  const ActionWork work = actionWorkOf(getCurrentAction());
  // The state is set before the wake below, so a woken worker finds the file already in the state
  // it serves.
  setState(work.state);
  // The action worker takes its next file itself.
  if (work.queue == FileQueue::performAction && runsOnQueueThread(FileQueue::performAction)) return;
  wakeFileQueue(*this, work.queue);
}

void File::setTimer(std::uint64_t delayMs, bool restart, int type) {
  // Set before setActivationTick, which publishes, so that the new wait type and tick appear in
  // the same record.
  waitType = type;
  const std::uint64_t now = platform::tickCount();
  if (restart) waitStart = now;
  // Compared by subtraction so that now + delayMs cannot overflow. At tick 5,000 a delay of 60,000
  // gives 65,000; a delay that would reach noActivation stops one tick short, so a very long wait
  // is not taken for no timer.
  const std::uint64_t tick = delayMs >= noActivation - now ? noActivation - 1 : now + delayMs;
  setActivationTick(tick);
}

void File::setActivationTick(std::uint64_t tick) {
  if (list_) {
    list_->timerChanging(*this, tick);
  } else {
    activationTick_ = tick;
  }
  publishStatus();
}

std::uint32_t File::secondsToActivation() const {
  return ::secondsToActivation(activationTick_, platform::tickCount());
}

void File::activateFromTimer() {
  setActivationTick(noActivation);
  timerActivated = true;
  waitType = waitNone;
  const ActionNodeBase* action = getCurrentAction();
  // Retries, files without a current action and actions that do not upload to Quorvane take the
  // ordinary route; only a waiting upload goes on to the timeout handling below.
  if (state_ != fileWaiting || !action || !uploadsToQuorvane(*action)) {
    queueForWorker();
    return;
  }
  const FolderNode* target = destinationOf(*action);
  if (list_) {
    for (const auto& record : list_->records()) {
      File& other = *record;
      if (&other == this || other.waitType != waitNone || !other.fileTemplate_) continue;
      const ActionNodeBase* otherAction = other.getCurrentAction();
      if (!otherAction || !uploadsToQuorvane(*otherAction) || destinationOf(*otherAction) != target ||
          !other.matchesUpload(*this)) {
        continue;
      }
      debugLog("moved a waiting file %s%s (move/copy to Quorvane) from timer queue to file queue %x", other.folder,
               other.name, reinterpret_cast<std::uintptr_t>(&other));
      break;
    }
  }
  waitType = waitSimilarUploadTimedOut;
  setState(fileReady);
  debugLog("timeout on a waiting file %s%s (move/copy to Quorvane) %x", folder, name,
           reinterpret_cast<std::uintptr_t>(this));
  if (const QString* message = timeoutMessageOf(*action)) {
    const QString path = folderPathOf(target);
    // The true detaches the file: its fail node is chosen and its template cleared before the wake
    // below, so it goes on as a failed file. `target` was read from the action beforehand.
    logError(true, message->toUtf8().constData(), projectCode, itemCode, path, 1);
  }
  wakeFileQueue(*this, FileQueue::performAction);
}

void File::chooseFailNode() {
  FlowNode* node = failNodeOf(getCurrentAction(), hotFolder);
  // A null node is stored only to replace an earlier one; otherwise a file without extras would
  // get them just to hold null.
  if (node || extras().failNode) editExtras().failNode = node;
}

void File::setText(const QString& text, bool detach) {
  if (detach) {
    // Must come before the template is cleared: the fail node is found through the current action,
    // which is null without a template.
    chooseFailNode();
    setFileTemplate(nullptr);
  }
  // Cut before sharing, so the buffer shared between files is the shortened text.
  QString cut = text.left(maxMessage);
  ActiveFilesLock lock = list_ ? list_->lock() : ActiveFilesLock();
  // The files of a burst that fail alike (a system error's text) share one message.
  if (list_) list_->shareMessage(cut);
  // A file that never had a message gets no failure part for an empty one.
  if (!cut.isEmpty() || !failure().message.isEmpty()) editFailure().message = cut;
  publishStatus();
}

void File::setFailure(const CWException& failure, bool detach) {
  // `folder` ends with a separator, so this is the file's full original path. A failure about that
  // very path keeps its plain message; any other is worded relative to the temporary name.
  const QString original = folder + name;
  setText(failure.path() == original ? failure.message() : failure.textAbout(tempName.path()), detach);
}

void File::sanitizeMessage() {
  // The message may share its buffer with the text of an exception another
  // thread still holds: a clean copy is made and swapped in, never written
  // in place through a detach.
  const QString& message = failure().message;
  const auto unsafe = [](QChar c) { return c == QLatin1Char('"') || c.unicode() < 32; };
  // A clean or empty message ends here, with no copy, no new failure part and nothing published.
  if (std::none_of(message.cbegin(), message.cend(), unsafe)) return;
  QString clean(message.size(), Qt::Uninitialized);
  std::transform(message.cbegin(), message.cend(), clean.begin(), [](QChar c) {
    if (c == QLatin1Char('"')) return QChar(QLatin1Char('\''));
    return c.unicode() < 32 ? QChar(QLatin1Char(' ')) : c;
  });
  editFailure().message = std::move(clean);
  publishUnderListLock();
}

// The names themselves may differ: with equal project and item codes, "a.pdf" matches "b.PDF". Two
// empty codes count as equal. Only `other` is required to have a template.
bool File::matchesUpload(const File& other) const {
  return other.fileTemplate_ && sameText(projectCode, other.projectCode) && sameText(itemCode, other.itemCode) &&
         sameText(extensionOf(name), extensionOf(other.name));
}

bool File::isSameUpload(const File& other, int keyKind, bool sameTemplate) const {
  if (&other == this || (sameTemplate && fileTemplate_ != other.fileTemplate_)) return false;
  // The kind picks the key: item code, project code, both, or the name without its extension,
  // where "Page1.pdf" equals "page1.eps". An unknown kind matches nothing.
  switch (keyKind) {
    case 0: return sameText(itemCode, other.itemCode);
    case 1: return sameText(projectCode, other.projectCode);
    case 2: return sameText(itemCode, other.itemCode) && sameText(projectCode, other.projectCode);
    case 3: return sameText(withoutExtension(name), withoutExtension(other.name));
    default: return false;
  }
}

bool File::hasActionsLeft() const {
  if (!fileTemplate_) return false;
  const QByteArray& actionsDone = failure().actionsDone;
  // Without marks the answer rests on the current action alone: there must be one, and it must not
  // be a copying action.
  if (actionsDone.isEmpty()) {
    const ActionNodeBase* action = getCurrentAction();
    return action && !actionCopies(*action);
  }
  const auto notDone = std::count(actionsDone.begin(), actionsDone.end(), '\0');
  // True only when a single action is unmarked and the template's last action moves: marks 1,1,0
  // can pass, while 1,0,0 and 1,1,1 cannot.
  return notDone == 1 && lastActionMoves(*fileTemplate_);
}

bool File::isWritable() const {
  // An index equal to the action count means the list is finished. A failed file has no template
  // and passes whatever its index.
  return state_ != fileDownloading && (!fileTemplate_ || actionIndex_ < actionCount());
}
