// The Quorvane_Import documents that the actions post to Quorvane's import
// page: the status of an item, its metadata, and a new project with a custom
// view over a page range. Each is one text; the caller posts it as UTF-8.
// Names and codes are XML-escaped, tab, line feed and carriage return as
// character references.
#pragma once

#include <QString>

#include <utility>
#include <vector>

class File;
class FlowModel;

namespace actions {

// The item a status or metadata document is about.
struct ImportItem {
  int groupId = -1;
  QString groupName;
  QString projectName;
  QString projectCode;
  QString itemCode;
  int status = 0;
};

// The item of a file in work: its project's group and name, its codes.
ImportItem importItemOf(FlowModel& model, const File& file, int status);

// The declaration and the root's start tag with the service's namespace
// `importNamespace` and the XML Schema instance namespace.
QString importDocumentStart(const QString& importNamespace);

// `<project_groups>` with the item and its status, in one line after the
// line end that follows `<project_groups>`.
QString statusDocument(const QString& importNamespace, const ImportItem& item);

// The status of each item as Quorvane is to pass it on (rawstatuschange):
// one project group per item, one line each.
QString forwardedStatusDocument(const QString& importNamespace, const std::vector<ImportItem>& items);

// The item with its properties (field id, stored text); the texts keep their
// control characters as "_<57344 + code>_".
QString metadataDocument(const QString& importNamespace, const ImportItem& item,
                         const std::vector<std::pair<int, QString>>& properties);

// A new project (its name and identity are the project code) in a project
// group, with a custom view whose area covers the pages `firstPage` to
// `lastPage`.
struct CustomViewProject {
  int groupId = -1;
  QString groupName;
  QString projectCode;
  int customViewId = 0;
  int areaId = 0;
  int firstPage = 0;
  int lastPage = 0;
};
QString customViewProjectDocument(const QString& importNamespace, const CustomViewProject& project);

}  // namespace actions
