// How files leave the system, and small helpers of the active-files list.
//
// A record leaves only through removeActiveFile (or clearActiveFiles when the
// monitor list is cleared): it is taken off the list under the active-files
// lock and deleted after the lock is left, because its destructor removes the
// monitor row with a sent GUI message.
#pragma once

#include <QString>

#include <cstdint>

class ActiveFiles;
class File;
class FlowModel;

// Takes the file off `list` and deletes it; deletes its
// temporary copy first when the file is marked to be dropped (`abort`).
// `file` is cleared.
void removeActiveFile(ActiveFiles& list, File*& file);
// Deletes every record; with `copiesOf`, also their temporary copies (those
// in the temporary folder of that model's engine).
void clearActiveFiles(ActiveFiles& list, const FlowModel* copiesOf);

// True when the path lies in the base temporary folder `tempFolder` ("tempfolder").
bool isInTempFolder(const QString& tempFolder, const QString& path);
// Deletes a file of the temporary folder of the model's engine; anything
// else is left alone.
void deleteTempFile(const FlowModel& model, const QString& path);
// Deletes the temporary copy of a file in work (the same rule, with the
// file's engine; nothing without one).
void deleteTempFile(const File& file);
// True when a file in work is this path (its temporary copy, or the file in
// its hot folder). Takes the active-files lock.
bool isPathInWork(const ActiveFiles& list, const QString& path);
// Sum of the sizes of all files in work (under the active-files lock).
std::uint64_t bytesOfFilesInWork(const ActiveFiles& list);
