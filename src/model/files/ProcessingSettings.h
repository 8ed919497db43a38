// The settings the processing workers, the retry path and the logs read.
// The engine fills them from the settings file when a configuration is loaded
// (FlowModel::setProcessingSettings); readers take a copy when they need them.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

struct ProcessingSettings {
  // "minretries": retries before the fail time is looked at.
  std::uint32_t minRetries = 10;
  // "retrytime": milliseconds between retries (see retryTimeFromSetting).
  std::uint64_t retryTime = 300'000;
  // "failtime": minutes since the first failure after which a file fails for good.
  std::uint64_t failTime = 1440;
  // "tempfolder": the base of the temporary folders of files in work.
  QString tempFolder;
  // "flowanimation": finished files are animated on the diagram.
  bool flowAnimation = true;
  // -noads: no user.VandrelHash on copies.
  bool noads = false;
  // The fail folders of all templates, cleaned by the scheduler's passes
  // with the fail-folder limits.
  QStringList failFolders;
  // The limits of that clean-up: bytes (from "failmaxsize", stored in
  // megabytes) and days ("failmaxage"); 0: no limit.
  std::uint64_t failMaxSize = 0;
  std::uint32_t failMaxAge = 0;
  // The same for the backup folders the copy engine fills (".VandrelBackup"
  // beside a target): "backupmaxsize" and "backupmaxage".
  std::uint64_t backupMaxSize = 0;
  std::uint32_t backupMaxAge = 0;

  // The reader's rule for "retrytime": a value under 20 (also an absent one) is 60,000.
  static std::uint64_t retryTimeFromSetting(qint64 value) { return value < 20 ? 60'000 : std::uint64_t(value); }
};
