#include "engine/download/DownloadJournal.h"

#include "app/Logs.h"
#include "engine/ftp/FtpClient.h"
#include "engine/intake/TempFolder.h"
#include "model/flow/FolderNode.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

constexpr qint64 day = 24 * 3600;

// Only the program's own parts are ever kept, resumed, put back or
// removed: a regular file directly in a dated folder of the temporary
// folder (no link on the way), spelled as the program names it (the base as
// configured, then the folder and the name). A record spelled otherwise
// ("TEMP//...", "/./") is not one it wrote. Returns the clean name, by
// which the files in work are known; empty for anything else.
QString ownPart(const QString& tempName, const QString& tempBase) {
  const QString cleaned = intake::confinedTempName(tempName, tempBase);
  if (cleaned.isEmpty()) return {};
  const QString asWritten = platform::withTrailingSeparator(tempBase) + cleaned.mid(QDir::cleanPath(tempBase).size() + 1);
  if (tempName != asWritten) return {};
  struct stat folder {};
  struct stat file {};
  const bool regular = ::lstat(QFile::encodeName(QFileInfo(cleaned).path()).constData(), &folder) == 0 &&
                       S_ISDIR(folder.st_mode) && ::lstat(QFile::encodeName(cleaned).constData(), &file) == 0 &&
                       S_ISREG(file.st_mode);
  return regular ? cleaned : QString();
}

QString serverPrefix(const FolderNode& folder) {
  const FolderSettings& s = folder.settings;
  return QStringList{s.ftphostname.toLower(), QString::number(s.ftpport), s.ftpusername, QString()}.join(
      QLatin1Char('|'));
}

}  // namespace

QString downloadPartId(const FolderNode& folder, const QString& remotePath) { return serverPrefix(folder) + remotePath; }

void recordDownloadPart(TransferJournal& journal, const QString& id, const DownloadPart& part) {
  journal.begin(id, {part.tempName, QString::number(part.size), QString::number(part.time)});
}

void markDownloaded(TransferJournal& journal, const QString& id) { journal.end(id); }

std::optional<DownloadPart> findDownloadPart(const TransferJournal& journal, const QString& id) {
  const std::optional<TransferJournal::Record> record = journal.find(id);
  if (!record || record->fields.size() != 3) return std::nullopt;
  return DownloadPart{record->fields[0], record->fields[1].toULongLong(), record->fields[2].toLongLong()};
}

int openDownloadJournal(TransferJournal& journal, const QString& path, const QString& tempBase,
                        const std::function<bool(const QString&)>& inWork) {
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  int removed = 0;
  journal.open(path, [&](const QString&, const TransferJournal::Record& record) {
    if (record.fields.size() != 3) return false;
    const QString& tempName = record.fields[0];
    const QString cleaned = ownPart(tempName, tempBase);
    if (cleaned.isEmpty()) {
      if (QFileInfo::exists(tempName) || QFileInfo(tempName).isSymLink()) {
        writelog("The download journal names %s, which is no file of the temporary folder %s: left alone", tempName,
                 tempBase);
      }
      return false;
    }
    if (inWork(cleaned)) return false;
    const QFileInfo part(tempName);
    if (record.ended != 0) return true;
    if (now - part.lastModified().toSecsSinceEpoch() < day) return true;
    if (QFile::remove(tempName)) {
      ++removed;
      writelog("The partial download %s was not resumed for a day: removed", tempName);
    }
    return false;
  });
  return removed;
}

void putBackDownloads(TransferJournal& journal, ftp::FtpClient& client, const FolderNode& folder) {
  const QString prefix = serverPrefix(folder);
  for (const QString& id : journal.finished()) {
    if (!id.startsWith(prefix)) continue;
    const std::optional<TransferJournal::Record> record = journal.find(id);
    const std::optional<DownloadPart> file = findDownloadPart(journal, id);
    if (!record || !file) continue;
    if (!record->lastRun) {
      // This run's file: its record goes once the file has left the temporary folder.
      if (!QFileInfo::exists(file->tempName)) journal.forget(id);
      continue;
    }
    const QString remote = id.mid(prefix.size());
    if (client.getFileSize(remote) == ftp::FtpResult::Ok) {
      // The source is still there (a mirror folder keeps it): the listing decides.
      QFile::remove(file->tempName);
    } else if (client.uploadFile(file->tempName, remote) == ftp::FtpResult::Ok) {
      writelog("File %s was downloaded from %s when Vandrel stopped unexpectedly: put back on the server to be taken "
               "in again",
               remote, folder.name);
      QFile::remove(file->tempName);
    } else {
      writelog("File %s downloaded from %s before Vandrel stopped unexpectedly could not be put back (%s): it stays "
               "in %s",
               remote, folder.name, client.lastReason(), file->tempName);
    }
    journal.forget(id);
  }
}
