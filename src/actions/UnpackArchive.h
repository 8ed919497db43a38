// Unpacking a zip archive into a distribution's target folder instead of
// delivering the archive itself, keeping the folders inside the archive.
//
// Every entry name is read and checked before anything is written: an
// archive with a damaged entry or an entry that would land outside the
// target (absolute, "..") is refused whole. Each file is written under a
// temporary name beside its place and renamed into it only when complete
// (the zip reader's rule); an existing file is handled by the action's
// overwrite rule.
#pragma once

#include "app/zip/UnpackLimits.h"
#include "engine/copy/TargetPreparation.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class OutputJournal;

namespace actions {

// One entry of the archive as it will be unpacked.
struct UnpackedEntry {
  int index = 0;
  QString path;  // relative to the target, "/" between levels; empty: nothing to do
  bool folder = false;
};

// The paths of the entries named `names` (in archive order) in an archive
// called `archiveName`: "\" counts as "/", the characters : * ? < > | "
// become "_", and when the first entry lies in a folder named like the
// archive (without ".zip", case ignored) that folder is stripped from every
// entry inside it. Throws (failing the file) when a name would leave the
// target folder.
std::vector<UnpackedEntry> unpackedEntries(const QStringList& names, const QString& archiveName);

struct UnpackRequest {
  QString archive;       // the file's temporary copy
  QString archiveName;   // the file's name
  QString targetFolder;  // where the entries land
  copyengine::TargetRule rule;
  // Asked before every entry; false stops the unpacking ("Action restarting").
  std::function<bool()> keepGoing;
  zip::UnpackLimits limits;
  // The job of the file in work (model/files/OutputJournal.h): the entries
  // are staged hidden and appear together, exactly once across a kill, and
  // the archive goes with them. Null: written one by one, the archive kept.
  OutputJournal* journal = nullptr;
  int action = 0;
};

// The limits of Vandrel.ini, section "Limits": "maxunzipmb" (megabytes) and
// "maxunzipratio", at least 1 each; read at each unpacking, so a changed
// limit applies to the next archive.
zip::UnpackLimits readUnpackLimits();

// Reads every entry; with `extract` writes them below the target folder.
// Throws CWException with the system's texts: an unreadable archive or entry,
// items that share their data, stated sizes past the limits and a failed
// entry fail the file; a target that cannot be reached, too little free space
// for the stated sizes and a stop send it to retry. Without a journal,
// entries unpacked before a failure stay; with one, none appears.
void unpackArchive(const UnpackRequest& request, bool extract);

}  // namespace actions
