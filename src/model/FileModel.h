// The flow model a file in work belongs to, found through its template (or,
// before it has one, its hot folder): the way to the lists the model owns
// (item codes, status codes) for code that holds a file but no model.
#pragma once

class File;
class FlowModel;

// Null when the file belongs to no flow of any model.
FlowModel* flowModelOf(const File& file);
// As flowModelOf; throws CWException when the file belongs to no model.
FlowModel& ownModelOf(const File& file);
