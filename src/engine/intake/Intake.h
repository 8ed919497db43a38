// File intake: a complete file found in a hot folder becomes a file in work.
// `processfile` offers it to the folder's filename templates (`checkfile`
// cuts project code, project group and item code out of the name,
// `checkProject` validates them), brings it into the temporary folder
// (moved, copied or left in place by the folder's mirror type) and `addFile`
// appends it to the active-files list and queues it for the worker of its
// current action.
//
// Runs on the folder monitor's thread (and on any thread that takes files in);
// it holds no lock while it checks, moves or copies, and takes the
// active-files lock only for the replacement of older files and in addFile.
#pragma once

#include <QString>

#include <functional>
#include <memory>

class ActiveFiles;
class File;
class FolderNode;
class FoundFile;
class filenameTemplateType;
class subFolderType;

namespace intake {

class FontExtractionLanes;
struct IntakeServices;

// The longest file name taken in.
inline constexpr int maxFileNameLength = 400;

// Takes a file found in a hot folder in, through the engine's temporary
// folder. Returns the new file (owned by the active-files list), or null when
// the file was not taken: not complete yet, busy, rejected by every template
// (`failureText` then gets the last rejection's message) or not movable.
// `waitForWriters` is asked, before the move, when the read lease cannot
// vouch that every writer has closed the file; it returns true when it
// waited, and the file is then looked at again. With `fontLanes`, a file of a
// folder that extracts fonts joins the files in work on the folder's lane
// once its fonts are out, and null is returned for it too.
File* processfile(IntakeServices& intake, FoundFile& found, FolderNode& folder, subFolderType* sub,
                  QString* failureText = nullptr, const std::function<bool()>& waitForWriters = {},
                  FontExtractionLanes* fontLanes = nullptr);
// The same for a file in the system already (a Move action's hand-over, an
// activation): `tempName` becomes its temporary name, nothing is moved.
File* handOverFile(FoundFile& found, FolderNode& folder, const QString& tempName, QString* failureText = nullptr);

// The file in work a found file becomes, made by the first of the folder's
// templates (from the entry's template on) whose checks it passes; nothing is
// moved or copied. An interrupted transfer's File held by the entry is taken
// over. Null when every template rejects it (`failureText` then gets the last
// rejection's message).
std::unique_ptr<File> makeFileRecord(FoundFile& found, FolderNode& folder, subFolderType* sub,
                                     QString* failureText = nullptr);

// True when the name satisfies the template (the argument, else the file's
// own template's definition). On failure the file's message holds the
// numbered error and the file has lost its template.
bool checkfile(File& file, const QString& name, subFolderType* sub, const filenameTemplateType* definition = nullptr);
// True when the extracted values suit the project, the folder and the file's age.
bool checkProject(File& file);

// Appends the file to `list` (after adding its monitor row when
// `addRow`) and queues it for the worker of its current action.
File& addFile(ActiveFiles& list, std::unique_ptr<File> file, bool addRow);

// Is another process still writing the file? `busy` when it is open for
// writing somewhere; `unknown` when the file system cannot tell (the
// stability rule alone decides then); `notRegular` for a symlink, FIFO or
// device found at the name (never followed, never opened for reading).
enum class WriteCheck { free, busy, unknown, gone, notRegular };
WriteCheck checkNotBeingWritten(const QString& path);

}  // namespace intake
