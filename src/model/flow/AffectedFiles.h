// The files in work that removing an element of the flow tree would leave
// without their template (or fail element), and what the operator may do
// with them before the element goes: send them to their fail folder or
// delete their temporary files. Both take the files-in-work lock; a file a
// worker holds is never changed under it.
#pragma once

#include "model/files/FileStatus.h"

#include <QString>

#include <vector>

class FlowGroup;
class FlowModel;
class FlowNode;
class templateType;

struct AffectedFile {
  FileId id = 0;
  QString shownName;  // folder and name
  QString reason;     // "Error 3x: ..."
};

struct AffectedFiles {
  std::vector<AffectedFile> files;
  // A worker has one of them in hand: the removal must wait.
  bool heldByWorker = false;
};

// The files in work whose template or fail element lies within `node` when
// it leaves `flow` (a folder leaving a flow that is not its own keeps its
// templates), in list order, with the reason of the removed kind: a folder
// (also within a flow) "Error 31", a template "Error 30".
AffectedFiles listAffectedFiles(FlowModel& model, const FlowNode& node, const FlowGroup* flow);
// The files in work of `fileTemplate` whose current action is the one at
// `index` ("Error 29").
AffectedFiles listActionFiles(FlowModel& model, const templateType& fileTemplate, int index);
// Each listed file still in work and not held by a worker gets its reason as
// its message, loses its template and is queued, so the engine moves it to
// its fail folder; a fail element within `removed` is dropped (the default
// fail folder takes the file). The number of files sent.
int failAffectedFiles(FlowModel& model, const AffectedFiles& listed, const FlowNode* removed);
