/*
 * Makes the state names and status texts of the monitor's rows, along with its sizes and times.
 * getActiveStatusText() first settles failed files and files without an action, then takes the
 * name from a fixed table and the text from stateText(), which leaves waiting and finished
 * packages to helpers that look at the wait type or the kind of action. State names are handed out
 * as pointers to strings that last as long as the program, so callers can keep and compare them.
 * The functions hold no changing state of their own.
 */
#include "gui/monitor/MonitorTexts.h"

#include "actions/CheckContext.h"
#include "model/flow/ActionNodeBase.h"
#include "model/files/File.h"
#include "model/flow/FolderNode.h"
#include "model/flow/TemplateNode.h"
#include "model/quorvane/WaitFiles.h"
#include "platform/Format.h"

#include <QDateTime>
#include <QStringList>

#include <array>

namespace gui {
namespace {

// A state's number is its place here, so the order must follow the state values. "Waiting" stands
// at several places, each with its own address, so equal text does not mean equal state.
const std::array<QString, fileStateCount> stateNames = {
    QStringLiteral("Ready to process"),  QStringLiteral("Processing"),
    QStringLiteral("Calculating Hash"),  QStringLiteral("Upload"),
    QStringLiteral("Downloading"),       QStringLiteral("Download interrupted"),
    QStringLiteral("Package Ready"),     QStringLiteral("Waiting"),
    QStringLiteral("Upload Queue"),      QStringLiteral("Waiting"),
    QStringLiteral("Error"),             QStringLiteral("Convert"),
    QStringLiteral("Converting"),        QStringLiteral("Indesign waiting"),
    QStringLiteral("Indesign processing"), QStringLiteral("Photoshop waiting"),
    QStringLiteral("Photoshop processing"), QStringLiteral("Pitstop waiting"),
    QStringLiteral("Pitstop processing"), QStringLiteral("Waiting"),
    QStringLiteral("Sending email"),
};
// Kept outside the table because it belongs to no state number. rowTone() knows a failed row by
// this string's address, so a copy of the text would not do.
const QString failName = QStringLiteral("Fail");

// A file as a row shows it: its last record, its progress now and the tick
// the seconds of a timed wait count from.
struct Shown {
  // Held by reference: a Shown must not outlive the record it was made from.
  const FileStatus& file;
  std::uint64_t bytesDone;
  std::uint64_t nowTick;

  std::uint32_t secondsToActivation() const { return ::secondsToActivation(file.activationTick, nowTick); }
};

int percentDone(const Shown& shown) {
  // A size of 0 gives 0 instead of a division by zero. The division cuts off: 999 of 1000 bytes is
  // 99, and 100 appears only when the count reaches the size.
  return shown.file.size == 0 ? 0 : int(shown.bytesDone * 100 / shown.file.size);
}

QString progressText(const Shown& shown, double kbPerSecond) {
  return platform::formatText("%i%% processed (%.0f kb/s)", percentDone(shown), kbPerSecond);
}

// Either number is enough: a known size with nothing done yet still shows 0%.
bool hasCounters(const Shown& shown) { return shown.bytesDone != 0 || shown.file.size != 0; }

// The names of the statuses the template's actions wait for, ", " apart.
QString awaitedStatusNames(const FileStatus& file, FlowModel& model) {
  QString names = QStringLiteral("Waiting for status : ");
  // The template must be set. getActiveStatusText() sees to that, as without one it lets only a
  // downloading file through, and this is reached only for a waiting one.
  for (const ActionNodeBase* action : file.fileTemplate->actions()) {
    if (action->enableStatusWait && action->waitStatusIndex >= 0) {
      names += actions::statusNameAt(model, action->waitStatusIndex) + QStringLiteral(", ");
    }
  }
  // Takes off the last ", "; if no action waits for a status, it takes the ": " of the opening
  // words instead.
  names.chop(2);
  return names;
}

QString projectCodeWait(const FileStatus& file) {
  return file.projectCode.isEmpty() ? QStringLiteral("Waiting for XML package with projectcode")
                                    : platform::formatText("Waiting for Project Code : \"%s\"", file.projectCode);
}

QString waitingText(const Shown& shown, const ActionNodeBase& action) {
  const FileStatus& file = shown.file;
  // The wait type is asked first and the action's kind only when the type has no text of its own,
  // so a timed wait reads the same under every action.
  switch (file.waitType) {
    case waitTimed:
      // noActivation marks a wait without an end, for which counting seconds would mean nothing.
      if (file.activationTick == File::noActivation) return platform::formatText("Waiting indefinitely %s", file.message);
      return platform::formatText("Waiting (%lu seconds) %s", shown.secondsToActivation(), file.message);
    case waitProjectCode:
      return projectCodeWait(file);
    case waitRenameRuleData:
      return QStringLiteral("Waiting for XML package with ID for rename rule insert stored data");
    case waitInternalStatus:
      if (action.statusIndex < 0) return {};
      return platform::formatText("Waiting for other file with same itemcode and projectcode to set status %s",
                                  actions::statusNameAt(action.ownModel(), action.statusIndex));
    case waitRemainingPages:
      return QStringLiteral("Waiting for remaining pages");
    case waitOwnText:
      return file.message;
    case waitCustomProject:
      return platform::formatText("Waiting %i too collect files before creating custom project",
                                  int(shown.secondsToActivation()));
    default:
      break;
  }
  switch (action.kind()) {
    case actionMoveCopyFolder:
      return awaitedStatusNames(file, action.ownModel());
    case actionAddProject:
      return platform::formatText("Waiting for Project Code : \"%s\"", file.projectCode);
    case actionUploadQuorvane:
      // These two wait types are known only under an upload action; with another kind of action
      // they fall to that kind's text or to none.
      if (file.waitType == waitSimilarUpload) {
        const FolderNode* folder = action.folderLinks().destination;
        return platform::formatText("Waiting for upload from folder %s of similar file to finish",
                                    folder ? folder->name : QString());
      }
      if (file.waitType == waitUploadConfirmation) return QStringLiteral("Awaiting uploadconfirmation");
      return {};
    default:
      return {};
  }
}

QString packageReadyText(const FileStatus& file, const ActionNodeBase& action) {
  switch (action.kind()) {
    case actionUploadQuorvane:
      return QStringLiteral("FILE");
    case actionXmlToQuorvane:
      return QStringLiteral("XML2Quorvane");
    case actionMoveCopyFolder:
      // Without a status wait the row says STATUS; with one, STATUS_RECEIPT once there is post
      // data and WAIT until then.
      if (!action.enableStatusWait) return QStringLiteral("STATUS");
      return file.hasPostData ? QStringLiteral("STATUS_RECEIPT") : QStringLiteral("WAIT");
    case actionAddProject:
      return QStringLiteral("NEWPROJECT");
    default:
      return {};
  }
}

QString stateText(const Shown& shown, const ActionNodeBase& action, double kbPerSecond, const QString& storedText) {
  const FileStatus& file = shown.file;
  // Thousands of bytes, cut off: 2,500,000 of 10,000,000 bytes at 400 kb/s reads "25% processed
  // (400 kb/s) 2500 KB of 10000 KB" while uploading.
  const std::uint64_t doneKb = shown.bytesDone / 1000;
  const std::uint64_t sizeKb = file.size / 1000;
  switch (file.state) {
    case fileReady:
    case fileProcessing:
      return action.name;
    case fileUploading:
      if (!hasCounters(shown)) return {};
      return progressText(shown, kbPerSecond) + platform::formatText(" %llu KB of %llu KB", doneKb, sizeKb);
    case fileDownloading:
      if (!hasCounters(shown)) return {};
      return progressText(shown, kbPerSecond) + platform::formatText(" %llu of %llu", doneKb, sizeKb);
    case fileDownloadInterrupted:
      // Unlike a running download, this is shown even without counters, then as 0%, so the promise
      // to resume is not lost.
      return QStringLiteral("Will try to resume download. ") + progressText(shown, kbPerSecond) +
             platform::formatText(" %llu of %llu", doneKb, sizeKb);
    case filePackageReady:
      return packageReadyText(file, action);
    case fileWaiting:
      return waitingText(shown, action);
    case fileUploadQueue:
      // The record has no text for this state; the caller supplies it.
      return storedText;
    case fileAwaitingReceipt:
      return QStringLiteral("Awaiting packagereciept");
    case fileRetryWait:
      return platform::formatText("Waiting (%lu seconds) to retry action, last error:\"%s\"", shown.secondsToActivation(),
                                  file.message);
    case fileConvertQueue:
      return QStringLiteral("Convert queue");
    case fileInDesignQueue:
      return QStringLiteral("Indesign queue");
    case filePhotoshopQueue:
      return QStringLiteral("Photoshop queue");
    case filePitstopQueue:
      return QStringLiteral("Pitstop queue");
    case fileSendMailQueue:
      return QStringLiteral("Send mail queue");
    case fileConverting:
    case fileInDesignProcessing:
    case filePhotoshopProcessing:
    case filePitstopProcessing:
      return hasCounters(shown) ? progressText(shown, kbPerSecond) : QString();
    case fileSendingMail:
      return progressText(shown, kbPerSecond);
    default:
      // The remaining states have no text, and the row shows the state's name alone.
      return {};
  }
}

}  // namespace

const QString* monitorStateName(int state) {
  // Null for a number outside the table, so callers must test before reading the name.
  return state >= 0 && state < fileStateCount ? &stateNames[std::size_t(state)] : nullptr;
}

const QString* failStateName() { return &failName; }

ActiveStatus getActiveStatusText(const FileStatus& file, std::uint64_t bytesDone, std::uint64_t nowTick,
                                 double kbPerSecond, const QString& storedText) {
  // A downloading file may lack a template and goes on below; in any other state a missing
  // template means failure. arg() fills both marks in one pass, so a "%2" within the path stays as
  // it is.
  if (!file.fileTemplate && file.state != fileDownloading) {
    // Moved, a failed file waits only until its failure is reported to
    // Quorvane: its row says where it went.
    if (file.movedToFail) return {&failName, QStringLiteral("In fail folder as %1: %2").arg(file.failFile.path(), file.message)};
    return {&failName, file.message};
  }
  const ActionNodeBase* action = file.action;
  // Without an action there is neither name nor text: the state name is null.
  if (!action) return {};
  const Shown shown{file, bytesDone, nowTick};
  ActiveStatus status{monitorStateName(file.state), stateText(shown, *action, kbPerSecond, storedText)};
  // Only the text is replaced; the state's name stays, so the row still tells where the file
  // stopped.
  if (action->isFlowStopped() && action->getFlow()) status.text = QStringLiteral("Flow stopped");
  return status;
}

ActiveStatus getActiveStatusText(const PublishedFile& file, std::uint64_t nowTick, double kbPerSecond,
                                 const QString& storedText) {
  // The progress is read apart from the record, so it can be newer than the rest of what the row
  // shows.
  return getActiveStatusText(*file.status(), file.bytesDone.load(), nowTick, kbPerSecond, storedText);
}

QString uploadProgressText(std::uint64_t transferred, std::uint64_t total, std::uint64_t elapsedMs) {
  const double percent = total == 0 ? 0.0 : double(transferred) * 100.0 / double(total);
  // Bytes per millisecond equal thousands of bytes per second: 1,500,000 bytes in 3000 ms are 500
  // kb/s. No elapsed time gives 0.
  const double rate = elapsedMs == 0 ? 0.0 : double(transferred) / double(elapsedMs);
  return platform::formatText("%.0f%% processed of %llu bytes (%.0f kb/s)", percent, total, rate);
}

QString waitCodesText(const WaitFile& file, FlowModel& model) {
  const templateType* node = file.findTemplate();
  if (!node) return QStringLiteral("Error 51: Cannot find a valid filename template on folder that matches filename");
  QStringList names;
  for (const ActionNodeBase* action : node->actions()) {
    // Both are needed: the wait switched on and a status chosen, a negative index meaning none.
    if (!action->enableStatusWait || action->waitStatusIndex < 0) continue;
    // The mark sets apart the actions that do not copy, as in "Approved, Printed (move)".
    names << actions::statusNameAt(model, action->waitStatusIndex) + (action->copies() ? QString() : QStringLiteral(" (move)"));
  }
  return names.join(QStringLiteral(", "));
}

QString formatByteSize(std::uint64_t size) {
  // Steps of a thousand, cut off and not rounded: 999 is "999 bytes", 1,000 is "1 kb", 999,999 is
  // still "999 kb" and 1,000,000 is "1 mb".
  if (size < 1'000) return platform::formatText("%llu bytes", size);
  if (size <= 999'999) return platform::formatText("%llu kb", size / 1'000);
  if (size > 999'999'999) return platform::formatText("%llu gb", size / 1'000'000'000);
  return platform::formatText("%llu mb", size / 1'000'000);
}

QString monitorTimeText(const SystemTime& time) {
  // Largest unit first and padded, so texts with four-digit years sort by time. The space at the
  // end is part of the text.
  return platform::formatText("%4d %02d/%02d %02d:%02d:%02d ", int(time.year), int(time.month), int(time.day),
                              int(time.hour), int(time.minute), int(time.second));
}

QString waitTimeText(std::int64_t seconds) {
  // Shown in local time and to the second, so files that began waiting within one second share a
  // text. The search writes it as a waiting row's first column.
  return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yy MM/dd HH:mm:ss"));
}

}  // namespace gui
