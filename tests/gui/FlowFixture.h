// Program folders for the flow view's tests and pictures: the demo
// configuration and a large flow (source folders, each with a template whose
// action moves to a folder of its own, so four diagram elements per pair).
#pragma once

#include <QString>

class FlowModel;
class FolderNode;
class QTemporaryDir;

namespace guitest {

// The demo configuration in `folder` (what ./run.sh uses).
QString demoProgramFolder(const QTemporaryDir& folder);
// `pairs` source folders with a template and a move action to one
// destination folder each, in one flow "Large flow", none placed.
QString largeFlowProgramFolder(const QTemporaryDir& folder, int pairs);
// The folder of the list with that path (ending with "/"); null when none has it.
FolderNode* folderWithPath(FlowModel& model, const QString& path);

}  // namespace guitest
