#include "engine/processing/Retry.h"

#include "app/Logs.h"
#include "engine/processing/FilesInWork.h"
#include "model/flow/ActionNodeBase.h"
#include "model/files/FileQueues.h"
#include "model/files/File.h"
#include "model/files/FileModel.h"
#include "model/flow/FolderNode.h"
#include "platform/Clock.h"

#include <QDateTime>

#include <cstdint>

namespace {

struct WallAnchor {
  qint64 wallMs;
  std::uint64_t tick;
};

const WallAnchor& anchor() {
  static const WallAnchor value{QDateTime::currentMSecsSinceEpoch(), platform::tickCount()};
  return value;
}

SystemTime toSystemTime(const QDateTime& utc) {
  SystemTime t;
  const QDate date = utc.date();
  const QTime time = utc.time();
  t.year = std::uint16_t(date.year());
  t.month = std::uint16_t(date.month());
  t.dayOfWeek = std::uint16_t(date.dayOfWeek() % 7);
  t.day = std::uint16_t(date.day());
  t.hour = std::uint16_t(time.hour());
  t.minute = std::uint16_t(time.minute());
  t.second = std::uint16_t(time.second());
  t.milliseconds = std::uint16_t(time.msec());
  return t;
}

QDateTime fromSystemTime(const SystemTime& t) {
  return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second, t.milliseconds), Qt::UTC);
}

std::uintptr_t record(const File& file) { return traceAddress(&file); }

}  // namespace

QDateTime retryClockNow() {
  const WallAnchor& a = anchor();
  const qint64 elapsed = qint64(platform::tickCount()) - qint64(a.tick);
  return QDateTime::fromMSecsSinceEpoch(a.wallMs + elapsed, Qt::UTC);
}

std::int64_t minutesSinceFirstFailure(const File& file) {
  const QDateTime first = fromSystemTime(file.failure().firstFailure);
  if (!first.isValid()) return 0;
  return first.msecsTo(retryClockNow()) / 60'000;
}

void setActionIndex(File& file, int index) {
  file.setActionIndex(index == -1 ? file.actionIndex() + 1 : index);
  if (!file.extras().uploadName.isEmpty()) file.editExtras().uploadName.clear();
  if (file.failure().retryCount != 0) file.editFailure().retryCount = 0;
  if (file.failure().firstFailure != SystemTime{}) file.editFailure().firstFailure = SystemTime{};
}

void switchToRetry(File& file) {
  const ProcessingSettings settings = processingSettingsOf(file);
  if (file.fileTemplate()) {
    const int next = file.actionIndex() + 1;
    const int count = file.actionCount();
    if (!file.extras().statusCodeChange.isEmpty()) {
      for (int i = next; i <= count - 2 && i < file.extras().statusCodeChange.size(); ++i) {
        if (file.extras().statusCodeChange.at(i) == 0) continue;
        debugLog("switching to copy action because of failure %s%s to retry queue because %s %x", file.folder,
                 file.name, file.failure().message, record(file));
        setActionIndex(file, i);
        file.setState(fileReady);
        wakeFileQueue(file, FileQueue::performAction);
        return;
      }
    } else if (file.mayTryOtherAction) {
      QByteArray& actionsDone = file.editFailure().actionsDone;
      if (actionsDone.isEmpty()) {
        actionsDone = QByteArray(count, '\0');
        for (int i = 0; i < next - 2 && i < count; ++i) actionsDone[i] = 1;
      }
      for (int i = next; i <= count - 1 && i < actionsDone.size(); ++i) {
        if (actionsDone.at(i) != 0) continue;
        debugLog("switching to other action (%lu) because (%lu failed : %s) %s%s to retry queue because %s %x",
                 static_cast<unsigned long>(i), static_cast<unsigned long>(file.actionIndex()), file.failure().message,
                 file.folder, file.name, file.failure().message, record(file));
        setActionIndex(file, i);
        file.queueForWorker();
        return;
      }
    }
    file.mayTryOtherAction = true;
  }

  file.sanitizeMessage();
  debugLog("moving %s%s to retry queue because %s %x", file.folder, file.name, file.failure().message, record(file));
  FileFailure& retry = file.editFailure();
  if (retry.retryCount == 0) retry.firstFailure = toSystemTime(retryClockNow());
  const std::uint32_t before = retry.retryCount++;
  if (before >= settings.minRetries && minutesSinceFirstFailure(file) > std::int64_t(settings.failTime)) {
    ActionNodeBase* action = file.getCurrentAction();
    if (action && action->waitsForStatusBeforeMove() && action->copies()) {
      retry.retryCount = 0;
      const FolderNode* destination = action->folderLinks().destination;
      writelog("%s%s could not be copied to %s, because %s", file.folder, file.name,
               destination ? destination->path() : QString(), file.failure().message);
      for (int i = 0; i <= file.actionIndex() && i < file.extras().statusCodeChange.size(); ++i) file.editExtras().statusCodeChange[i] = 0;
    } else {
      file.setFileTemplate(nullptr);
    }
    file.setState(fileReady);
    wakeFileQueue(file, FileQueue::performAction);
    return;
  }
  file.setState(fileRetryWait);
  file.setTimer(settings.retryTime, true, waitTimed);
  writelog("%s%s waits for its retry%s; retry %u is due at %s", file.folder, file.name,
           file.failure().message.isEmpty() ? QString() : QStringLiteral(": ") + file.failure().message, retry.retryCount,
           QDateTime::currentDateTime().addMSecs(settings.retryTime).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
  noteTimedFile(file, file.activationTick());
}
