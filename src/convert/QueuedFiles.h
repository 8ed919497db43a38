// Taking files from the queues of the workers that perform Convert actions
// (the conversion worker, the PitStop worker).
#pragma once

class ActiveFiles;
class File;

namespace actions {
class AConvert;
}

// The next file of `list` in state `queueState`, set to `workState` under
// the list's lock; null when none waits.
File* takeQueuedFile(ActiveFiles& list, int queueState, int workState);
// The file's current action as a Convert action. When the template changed
// under the queued file it has none: the file starts over with the action
// worker and the result is null.
actions::AConvert* queuedConvertAction(ActiveFiles& list, File& file);
