// The body of the Merge PDFs convert type (ConvertTypes.h): the PDFs in work
// that belong together (same flow, folder, action and project code) wait for
// each other and are then joined into one PDF, pages in page-number order.
// `mergetype` says when a group is complete: 0 when no member arrived for
// `zipdelay` ms, 1 when it holds as many files as the project has stored
// item codes, 2 when it holds as many as the project has pages.
#include "actions/AConvert.h"
#include "app/CWException.h"
#include "app/Logs.h"
#include "app/PathFailures.h"
#include "convert/ConvertJob.h"
#include "convert/ConvertTypes.h"
#include "engine/processing/FilesInWork.h"
#include "model/files/ActiveFiles.h"
#include "model/files/FileModel.h"
#include "model/files/FileNameText.h"
#include "model/files/FileQueues.h"
#include "model/files/StoredItemCodes.h"
#include "model/flow/FilenameTemplate.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/flow/QuorvaneRecords.h"
#include "model/flow/TemplateNode.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfError.h"
#include "pdf/PdfWriter.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/Paths.h"

#include <QDateTime>

#include <algorithm>
#include <list>
#include <cstdint>
#include <vector>

namespace {

enum MergeType { byTime = 0, byItemCodes = 1, byPages = 2 };
constexpr std::uint64_t busyRetryMs = 1000;

// The name without its project-code and item-code parts (the later one cut
// first, so that the earlier one's position still holds).
const actions::MergePdfsSettings& mergeOf(const actions::AConvert& action) {
  return action.typeSettings<actions::MergePdfsSettings>();
}

QString mergeKey(const File& file) {
  const templateType* node = file.fileTemplate();
  if (!node || !node->filenameTemplate) return file.name;
  const FileNameParts parts = node->filenameTemplate->cutFileName(file.name);
  std::vector<std::pair<int, int>> cuts{{parts.projectStart, parts.projectEnd}, {parts.itemStart, parts.itemEnd}};
  std::sort(cuts.begin(), cuts.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  QString key = file.name;
  for (const auto& [start, end] : cuts) {
    if (start >= 0 && end >= start && end < key.size()) key.remove(start, end - start + 1);
  }
  return key;
}

qint64 arrivalSeconds(const File& file) {
  const SystemTime& t = file.created;
  const QDateTime arrival(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
  return arrival.isValid() ? arrival.toSecsSinceEpoch() : QDateTime::currentSecsSinceEpoch();
}

// Page numbers compare as numbers ("9" before "10"); other texts without
// regard to case.
bool pageTextBefore(const File* a, const File* b) {
  bool aNumber = false, bNumber = false;
  const qulonglong aValue = a->itemCode.toULongLong(&aNumber);
  const qulonglong bValue = b->itemCode.toULongLong(&bNumber);
  if (aNumber && bNumber) return aValue < bValue;
  return a->itemCode.compare(b->itemCode, Qt::CaseInsensitive) < 0;
}

// Under the active-files lock. A member another worker holds (reading,
// uploading, moving it) cannot be taken from under it: only files that wait,
// are queued for a worker, or are queued for this one join.
bool isFree(const File& other) {
  return other.state() == fileWaiting || other.state() == fileReady || other.state() == fileConvertQueue;
}

// Under the active-files lock: this file and the candidates that belong with it.
// `busy`: a candidate is held by another worker just now.
std::vector<File*> collectGroup(const ActiveFiles& active, File& file, const actions::AConvert& action, qint64& oldest,
                                bool& busy) {
  std::vector<File*> group;
  busy = false;
  const QString key = mergeKey(file);
  oldest = arrivalSeconds(file);
  for (const auto& record : active.records()) {
    File& other = *record;
    if (&other == &file || other.fileTemplate() != file.fileTemplate() || other.actionIndex() != file.actionIndex() ||
        other.folder.compare(file.folder, Qt::CaseInsensitive) != 0 ||
        other.projectCode.compare(file.projectCode, Qt::CaseInsensitive) != 0) {
      continue;
    }
    if (mergeOf(action).useWholeFileName && mergeKey(other) != key) continue;
    if (!isFree(other)) {
      busy = busy || other.state() == fileProcessing;
      continue;
    }
    if (mergeOf(action).type != byTime) {
      if (other.state() != fileWaiting || other.waitType != waitRemainingPages) continue;
      if (other.name.compare(file.name, Qt::CaseInsensitive) == 0) {
        // Replaced by a newer file of its name: it fails (the action worker
        // moves it to its fail folder) instead of waiting for nothing.
        other.setText(QStringLiteral("New file with same name has appeared"), true);
        other.setState(fileReady);
        wakeFileQueue(other, FileQueue::performAction);
        continue;
      }
    }
    oldest = std::min(oldest, arrivalSeconds(other));
    group.push_back(&other);
  }
  group.push_back(&file);
  return group;
}

// Under the active-files lock: the group waits, or is complete (true).
bool groupComplete(File& file, const actions::AConvert& action, const std::vector<File*>& group, qint64 oldest) {
  if (mergeOf(action).type == byTime) {
    qint64 elapsedMs = std::max<qint64>(0, QDateTime::currentSecsSinceEpoch() - oldest) * 1000;
    // Files that arrived before this start of processing (a restart) wait
    // for their delay again, counted from the start.
    const std::uint64_t started = ownModelOf(file).runState().processingStartTick.load();
    if (started != 0) elapsedMs = std::min(elapsedMs, qint64(platform::tickCount() - started));
    if (action.zipDelay < elapsedMs) return true;
    debugLog("CConvert::mergePDFs %s%s %i files wait %lli ms before merging files", file.folder, file.name,
             int(group.size()), action.zipDelay - elapsedMs);
    for (File* member : group) {
      member->setTimer(std::uint64_t(action.zipDelay - elapsedMs), true, waitTimed);
      member->setText(QStringLiteral("before merging files"), false);
      member->setState(fileWaiting);
      noteTimedFile(*member, member->activationTick());
    }
    return false;
  }
  const int expected = mergeOf(action).type == byItemCodes
                           ? ownModelOf(file).itemCodeList().count(file.projectCode)
                           : file.project->countPages();
  if (int(group.size()) >= expected) return true;
  file.waitType = waitRemainingPages;
  file.setState(fileWaiting);
  return false;
}

// Under the active-files lock: members taken for a merge that did not happen
// go back to the action worker and gather again.
void releaseMembers(const std::vector<File*>& group, const File& file) {
  for (File* member : group) {
    if (member != &file) member->setState(fileReady);
  }
  wakeFileQueue(file, FileQueue::performAction);
}

}  // namespace

void mergePdfs(ConvertJob& job) {
  File& file = job.file;
  const actions::AConvert& action = job.action;
  ActiveFiles& active = action.ownModel().activeFiles();
  if (mergeOf(action).type == byPages && file.project->countPages() <= 0) {
    throwFail("Merge type project only supports projects with pagenumbers");
  }
  const FolderNode* destination = action.destinationFolder;
  if (!destination) throwFail("The action has no destination folder");
  std::vector<File*> group;
  {
    ActiveFilesLock lock = active.lock();
    qint64 oldest = 0;
    bool busy = false;
    group = collectGroup(active, file, action, oldest, busy);
    if (busy) {
      // A member on its way here (members woken by one timer come one by
      // one): this file looks again in a moment instead of merging without it.
      file.setTimer(busyRetryMs, true, waitTimed);
      file.setState(fileWaiting);
      noteTimedFile(file, file.activationTick());
      return;
    }
    if (!groupComplete(file, action, group, oldest)) return;
    std::stable_sort(group.begin(), group.end(), pageTextBefore);
    // The members are this worker's until they are merged and removed.
    for (File* member : group) {
      if (member != &file) member->setState(fileConverting);
    }
  }
  const QString output =
      platform::joinPath(destination->path(), changeExtension(group.front()->name, QStringLiteral("PDF"), true));
  debugLog("CConvert::mergePDFs %s%s %i files into %s", file.folder, file.name, int(group.size()), output);
  const pdf::WarningSink warnings = [&](const QString& warning) { debugLog("PDF %s : %s", output, warning); };
  std::list<pdf::PdfDocument> documents;  // open until the output is written
  pdf::PdfWriter writer(warnings);
  // The members that do not open, with the text they fail with.
  std::vector<std::pair<File*, const char*>> unreadable;
  for (File* member : group) {
    try {
      const pdf::PdfDocument& document = documents.emplace_back(pdf::PdfDocument::open(member->tempName, warnings));
      if (document.pageCount() > 0) writer.appendPages(document, 1, document.pageCount());
    } catch (const pdf::PdfError& e) {
      debugLog("CConvert::mergePDFs %s%s : %s", member->folder, member->name, e.text());
      unreadable.emplace_back(member, pdf::unreadablePdfText(e.kind()));
    }
  }
  if (!unreadable.empty()) {
    ActiveFilesLock lock = active.lock();
    releaseMembers(group, file);
    const auto own = std::find_if(unreadable.begin(), unreadable.end(), [&](const auto& u) { return u.first == &file; });
    if (own != unreadable.end()) throwFail(own->second, file.name);
    // The unreadable members fail; the rest, this file too, gather again.
    for (const auto& [member, text] : unreadable) member->setText(platform::formatText(text, member->name), true);
    file.setTimer(0, true, waitTimed);
    file.setState(fileWaiting);
    noteTimedFile(file, file.activationTick());
    return;
  }
  try {
    writer.write(output);
  } catch (const pdf::PdfError& e) {
    debugLog("CConvert::mergePDFs %s : %s", output, e.text());
    ActiveFilesLock lock = active.lock();
    releaseMembers(group, file);
    throwAt(output, "Could not open %s", output);
  }
  for (File* member : group) {
    if (member == &file) continue;
    deleteTempFile(*member);
    File* record = member;
    removeActiveFile(active, record);
  }
}
