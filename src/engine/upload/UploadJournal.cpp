/*
 * Applies the transfer journal to uploads: it builds the identity of an upload, decides how long
 * records are kept over a restart, and judges from a record whether a remote file is an earlier
 * upload of the same file.
 */
#include "engine/upload/UploadJournal.h"

#include "model/flow/FolderNode.h"

namespace {
constexpr qint64 day = 24 * 3600;
}

void openUploadJournal(TransferJournal& journal, const QString& path) {
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  // An upload begun three days ago and not ended stays; one that ended 25 hours ago goes.
  journal.open(path, [now](const QString&, const TransferJournal::Record& record) {
    return record.ended == 0 ? now - record.begun < 7 * day : now - record.ended < day;
  });
}

QString uploadJournalId(const FolderSettings& target, const QString& remoteName, std::uint64_t size,
                        const QString& md5) {
  // Host and md5 are lowered so that their spelling does not make two records of one upload.
  // Account, folder and remote name keep their case.
  return QStringList{target.ftphostname.toLower(), QString::number(target.ftpport), target.ftpusername,
                     target.ftpfolder, remoteName, QString::number(size), md5.toLower()}
      .join(QLatin1Char('|'));
}

RemoteCopy judgeRemoteCopy(const std::optional<TransferJournal::Record>& record, std::uint64_t ourSize,
                           const QString& ourMd5, std::uint64_t remoteSize, const std::optional<QString>& remoteMd5,
                           const std::function<QString(std::uint64_t)>& ourPrefixMd5) {
  // A remote file longer than ours cannot be a part of it.
  if (!record || remoteSize > ourSize) return RemoteCopy::notOurs;
  const auto sameMd5 = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; };
  if (record->ended != 0) {
    // Someone may have put a file of the name there since: only its md5 can tell.
    return remoteSize == ourSize && remoteMd5 && sameMd5(*remoteMd5, ourMd5) ? RemoteCopy::ourWhole : RemoteCopy::notOurs;
  }
  if (remoteSize == ourSize) {
    // For an upload that was not ended the equal size is enough when the server gives no md5.
    return !remoteMd5 || sameMd5(*remoteMd5, ourMd5) ? RemoteCopy::ourWhole : RemoteCopy::notOurs;
  }
  if (remoteSize == 0 || !remoteMd5) return RemoteCopy::ourPart;
  // With 400 of 1000 bytes on the server, the md5 of our first 400 must match. The callback is
  // called here alone, so our file is read just when a part has to be checked.
  return sameMd5(*remoteMd5, ourPrefixMd5(remoteSize)) ? RemoteCopy::ourPart : RemoteCopy::notOurs;
}
