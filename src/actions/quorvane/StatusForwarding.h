// The hand-on of a status that Quorvane sent for one file to the other files
// of the same upload, by the settings of the wait-for-status action that the
// status activated (`waitactivate`, `activatestatusid`, `waitactivateselect`,
// `processactivated`).
#pragma once

#include <memory>
#include <vector>

class File;
struct ModelServices;

namespace actions {

// `file` was activated at its action number `actionIndex` by the status
// `status`. Under the active-files lock (taken again here). Files that leave
// the files in work go to `leaving`; the document for Quorvane becomes the
// post buffer of `file`.
void forwardStatus(File& file, ModelServices& services, int actionIndex, int status,
                   std::vector<std::unique_ptr<File>>& leaving);

}  // namespace actions
