// The FTP listing of one sub folder of an FTP hot folder: the directory the
// connection is in is listed and merged into the sub folder's list of found
// files (the FTP side of subFolderType::readDir). New files get their md5
// (or CRC-32) from the server when it offers one; mirror folders read or
// give the directory its identity and create its counterparts in their
// synchronised folders.
//
// Names from the server are outside input: only names that can safely become
// local file names (plain, no control characters) are taken.
#pragma once

#include "engine/ftp/FtpClient.h"

#include <cstdint>
#include <functional>
#include <vector>

class FolderAccess;
class FoundFile;
class FtpFolderAccess;
class subFolderType;
struct ScanHooks;

// Lists the connection's current directory (which must be `sub`'s) and merges
// it. On a failed listing nothing of `sub` changes and the result is returned.
ftp::FtpResult readFtpDirectory(subFolderType& sub, ftp::FtpClient& client, FtpFolderAccess& access,
                                const ScanHooks& hooks);

// Merges `listing`, the entries of `sub`'s directory as the server listed
// them when asked at `askedTick`, into `sub`; a file a download worker took
// since then is left out. `checksumOf` gives a file new to the list the
// server's checksum (when the server offers one). Mirror folders identify the
// directory through `access`.
void mergeFtpListing(subFolderType& sub, const std::vector<ftp::FtpListEntry>& listing, std::uint64_t askedTick,
                     FolderAccess& access, const ScanHooks& hooks,
                     const std::function<void(FoundFile& entry)>& checksumOf);
