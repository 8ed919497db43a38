// The first steps of a start with "-crash": zip the last dump with the logs
// and data files, upload it, and count the crash. What the crash-recovery
// dialog shows arrives as list lines; without a window they go to the trace.
// The GUI runs run() on its upload thread and sets stopEvent() from its
// "Close (skip upload)" button.
#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>

#include "app/crash/CrashReport.h"
#include "app/crash/CrashReportScrubber.h"
#include "platform/Event.h"

namespace platform {
class IniProfile;
}

class CrashRecovery {
 public:
  static constexpr qint64 fullDumpLimit = 300'000'000;
  static constexpr qint64 traceTail = 2'000'000;
  static constexpr qint64 logTail = 100'000;

  CrashRecovery(QString programFolder, platform::IniProfile& profile, CrashReportUploader& uploader,
                DumpServerSettings server, CrashReportUploader::ListLine list);

  // True when start-up goes on; false at the fourth crash within 10 minutes.
  bool run(const QDateTime& now = QDateTime::currentDateTime());

  platform::Event& stopEvent() { return stop_; }
  // Where the list lines go from now on (the recovery dialog's list).
  void setListLine(CrashReportUploader::ListLine list) { list_ = std::move(list); }
  // Where the upload's share sent goes (the dialog's progress bar); unset: nowhere.
  void setProgress(CrashReportUploader::Progress progress) { progress_ = std::move(progress); }

 private:
  // The file to upload, or empty when there is none.
  QString packDump(const QString& base);
  // Settings and profile leave their password attributes and keys behind;
  // every file loses every known secret (CrashReportScrubber).
  enum class ZipContent { asIs, settings, profile };
  static QByteArray readWhole(const QString& path);
  void learnSecrets(const QString& base);
  void addToZip(const QString& name, qint64 tailLimit, bool& zipOk, ZipContent content = ZipContent::asIs);
  // The file's last `tailLimit` bytes (0: all) scrubbed in a stream.
  CrashReportUploader::AddResult addScrubbed(QFile& file, const QString& name, qint64 tailLimit);
  void uploadDump(const QString& path);
  QString inFolder(const QString& name) const;

  QString folder_;
  platform::IniProfile& profile_;
  CrashReportUploader& uploader_;
  DumpServerSettings server_;
  CrashReportUploader::ListLine list_;
  CrashReportUploader::Progress progress_;
  CrashReportScrubber scrubber_;
  platform::Event stop_;
};
