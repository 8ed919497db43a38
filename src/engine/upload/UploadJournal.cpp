#include "engine/upload/UploadJournal.h"

#include "model/flow/FolderNode.h"

namespace {
constexpr qint64 day = 24 * 3600;
}

void openUploadJournal(TransferJournal& journal, const QString& path) {
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  journal.open(path, [now](const QString&, const TransferJournal::Record& record) {
    return record.ended == 0 ? now - record.begun < 7 * day : now - record.ended < day;
  });
}

QString uploadJournalId(const FolderSettings& target, const QString& remoteName, std::uint64_t size,
                        const QString& md5) {
  return QStringList{target.ftphostname.toLower(), QString::number(target.ftpport), target.ftpusername,
                     target.ftpfolder, remoteName, QString::number(size), md5.toLower()}
      .join(QLatin1Char('|'));
}
