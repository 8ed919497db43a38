// The flow model a file in work belongs to, found through its template (or,
// before it has one, its hot folder): the way to what the model owns (item
// codes, status codes, run flags, processing settings, queue wakes) for code
// that holds a file but no model. Declared here for the file's record and
// the code below the flow; defined with the model in model/flow/FileModel.cpp.
#pragma once

#include "model/files/ProcessingSettings.h"

class File;
class FileQueueWakes;
class FlowModel;
class storedItemCodesType;

// Null when the file belongs to no flow of any model.
FlowModel* flowModelOf(const File& file);
// As flowModelOf; throws CWException when the file belongs to no model.
FlowModel& ownModelOf(const File& file);
// The processing settings of the file's engine (the defaults without one).
ProcessingSettings processingSettingsOf(const File& file);
// The wake hooks of the file's engine; null for a file of no model.
const FileQueueWakes* fileQueueWakesOf(const File& file);
// The item-code list of the file's model; null for a file of no model.
storedItemCodesType* itemCodesOf(const File& file);
