// The uploads' use of the transfer journal ("upload.journal" in the DB files
// folder): a record per upload begun, named by server, folder, remote name,
// size and md5. A record stays while its upload is not through and a day
// after it went through: a file that comes again after a hard kill (from
// files.xml, or put back by the intake journal) finds what stands under its
// name on the server as its own.
#pragma once

#include "engine/upload/TransferJournal.h"

#include <cstdint>
#include <functional>
#include <optional>

struct FolderSettings;

// The record's identity: the target folder's server, account and `ftpfolder`,
// the remote name, the size and the md5 (hexadecimal, any case).
QString uploadJournalId(const FolderSettings& target, const QString& remoteName, std::uint64_t size,
                        const QString& md5);

// Reads the journal of the last run and keeps what may still be needed:
// uploads not through for a week, uploads through for a day.
void openUploadJournal(TransferJournal& journal, const QString& path);

// Whose file stands under the name on the server, as far as the journal and
// the server can show it.
enum class RemoteCopy {
  notOurs,  // the overwrite rule decides
  ourWhole,  // our bytes, whole: not sent again
  ourPart,   // the part a cut upload of ours left: resumed or replaced
};

// `record`: the journal's record for the file under that name (none: not
// ours). `remoteMd5`: the server's XMD5 of the remote file, when it has one.
// `ourPrefixMd5(n)`: the md5 of our first n bytes. A finished upload's record
// vouches for the remote file only when its md5 is ours; a cut upload's
// record for a remote file no longer than ours whose md5 (where the server
// tells it) is that of as many of our bytes.
RemoteCopy judgeRemoteCopy(const std::optional<TransferJournal::Record>& record, std::uint64_t ourSize,
                           const QString& ourMd5, std::uint64_t remoteSize, const std::optional<QString>& remoteMd5,
                           const std::function<QString(std::uint64_t)>& ourPrefixMd5);
