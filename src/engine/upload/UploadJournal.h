// The uploads' use of the transfer journal ("upload.journal" in the DB files
// folder): a record per upload begun, named by server, folder, remote name,
// size and md5. A record stays while its upload is not through and a day
// after it went through: a file that comes again after a hard kill (from
// files.xml, or put back by the intake journal) finds what stands under its
// name on the server as its own.
#pragma once

#include "engine/upload/TransferJournal.h"

#include <cstdint>

struct FolderSettings;

// The record's identity: the target folder's server, account and `ftpfolder`,
// the remote name, the size and the md5 (hexadecimal, any case).
QString uploadJournalId(const FolderSettings& target, const QString& remoteName, std::uint64_t size,
                        const QString& md5);

// Reads the journal of the last run and keeps what may still be needed:
// uploads not through for a week, uploads through for a day.
void openUploadJournal(TransferJournal& journal, const QString& path);
