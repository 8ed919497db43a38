// Taking files from the queues of the workers that perform Convert actions
// (the conversion worker, the PitStop worker).
#pragma once

class ActiveFiles;
class CWException;
class File;
class FileLogs;

namespace actions {
class AConvert;
}

// The next file of `list` in state `queueState`, set to `workState` under
// the list's lock; null when none waits.
File* takeQueuedFile(ActiveFiles& list, int queueState, int workState);
// The file's current action as a Convert action. When the template changed
// under the queued file it has none: the file starts over with the action
// worker and the result is null.
actions::AConvert* queuedConvertAction(File& file);
// The worker finished the file's Convert action: its finished line, then
// the file's next action, or, when no later action needs its temporary
// copy, the copy deleted and the file gone from the list.
void passOnConvertedFile(File& file, FileLogs& logs);
// The same without the finished-file log line.
void passOnFile(File& file);
// The worker's Convert action failed with `failure`: the message becomes the
// file's text; with the fail-now flag the file leaves its template and goes back
// to the action worker (its fail folder), otherwise to the retry path.
void handBackFailedFile(File& file, const CWException& failure);
