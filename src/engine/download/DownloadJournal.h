// The downloads' use of the transfer journal ("download.journal" in the DB
// files folder): one record per remote file being downloaded (server and
// remote path) with its partial file in the temporary folder and the size and
// time the listing gave, from the first byte until the file has left the
// temporary folder. A start after a hard kill resumes such a part when the
// same file is listed again, and removes parts that cannot be resumed. A
// file that was downloaded whole but had not reached files.xml when the
// program was killed (its source already deleted on the server) is put back
// on the server, as the intake journal puts local files back into their hot
// folders, and taken in again.
#pragma once

#include "engine/upload/TransferJournal.h"

#include <cstdint>
#include <functional>
#include <optional>

class FolderNode;

namespace ftp {
class FtpClient;
}

struct DownloadPart {
  QString tempName;
  std::uint64_t size = 0;  // of the remote file, as listed
  std::int64_t time = 0;
};

// The record's identity: the folder's server and account, and the remote path.
QString downloadPartId(const FolderNode& folder, const QString& remotePath);
void recordDownloadPart(TransferJournal& journal, const QString& id, const DownloadPart& part);
std::optional<DownloadPart> findDownloadPart(const TransferJournal& journal, const QString& id);

// The file is whole and handed to intake.
void markDownloaded(TransferJournal& journal, const QString& id);

// Start-up: reads the last run's journal. Regular files directly in a dated
// folder of `tempBase`, spelled as the program writes them, that are not in
// work (`inWork`, asked with the clean name) stay: parts younger than a day
// for a resume (older ones are removed), whole files to be put back. Any
// other record is dropped and its file left alone. Returns the number of
// parts removed.
int openDownloadJournal(TransferJournal& journal, const QString& path, const QString& tempBase,
                        const std::function<bool(const QString& tempName)>& inWork);

// Before `folder` is read on `client`: the whole files of the last run from
// its server go back to their remote paths (when nothing of that name is
// there), and the records of this run's files that have left the temporary
// folder are dropped.
void putBackDownloads(TransferJournal& journal, ftp::FtpClient& client, const FolderNode& folder);
