// Look-ups over the Quorvane lists of the model by number and by name. The
// lists are searched from their end, so the newest record of a number wins.
#pragma once

#include <QString>

class FlowGroup;
class FlowModel;
class ProjectType;
class serverFolderType;

// -1 for id -1, -2 when no status code has the id.
int findStatusCodeIndex(FlowModel& model, int id);
// -1 when missing.
int findServerFolderIndex(FlowModel& model, int id);
// By name ignoring case; with a flow only the groups placed in that flow count.
int findServerFolderByName(FlowModel& model, const QString& name, const FlowGroup* flow = nullptr);
// The null project when nothing fits.
ProjectType& findProjectByCode(FlowModel& model, const QString& code);
ProjectType& findProjectById(FlowModel& model, int id);
// The project's group; null when its group id matches no group.
serverFolderType* getServerFolder(FlowModel& model, const ProjectType& project);
