// What the window does with the files in work an element's removal would
// leave without their template, once the operator answered the file list
// (or, with none listed, the question).
#pragma once

class FlowModel;
class FlowNode;
struct AffectedFiles;

namespace gui {

class FrameBackend;

// Acts on the answer of the file list dialog: "To Fail" sends the files to
// their fail folder, "Delete temporary Files" deletes them through the
// engine, "Keep Files" leaves them; true when the removal of `removed` may
// go on (false for "Cancel Delete").
bool removalMayGoOn(int answer, const AffectedFiles& listed, const FlowNode& removed, FlowModel& model,
                    FrameBackend& backend);

}  // namespace gui
