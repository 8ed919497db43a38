// The project list that Quorvane sends (a document of type "Quorvane_UPDATE",
// also the content of Projects.XML): status codes, project groups (a tree
// under a root group made anew by every list: FlowModel::projectGroupRoot) and projects with their pages
// and allowed status codes. Applying a list replaces the three lists of the
// model completely, under the model's Quorvane-lists lock.
#pragma once

#include "model/quorvane/QuorvaneReply.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class CSave;
class FlowModel;
class ProjectType;
class serverFolderType;
struct statusCodeType;

// The records a new list replaced. They are kept until every file in work and
// every waiting file points at the new records (the caller drops them after
// the checks that follow a new list), so no reader is left with a dangling
// project or group.
struct RetiredProjectList {
  std::vector<std::unique_ptr<statusCodeType>> statusCodes;
  std::vector<std::unique_ptr<serverFolderType>> projectGroups;
  std::vector<std::unique_ptr<ProjectType>> projects;
  std::unique_ptr<serverFolderType> root;
};

// Rebuilds the status codes, project groups and projects of `model` from the
// kept elements of an update document. Unknown status-code references are
// written to the user log and ignored.
RetiredProjectList applyProjectList(FlowModel& model, const QuorvaneReply& update);

// Writes the received bytes as Projects.XML (through the text builder when
// they are UTF-8, as received otherwise); false when it could not be written.
// `writer` is the model's data-file writer.
bool writeProjectsFile(CSave& writer, const QString& path, const QByteArray& bytes);
