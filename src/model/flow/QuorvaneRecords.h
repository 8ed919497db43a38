// The records received from Quorvane: project groups (a tree), projects with
// their page ranges and allowed status codes, and status codes.
#pragma once

#include "model/flow/FlowNode.h"

#include <vector>

// A project group. Groups are no part of any flow tree: copying answers the group itself.
class serverFolderType : public FlowNode {
 public:
  serverFolderType() : FlowNode(nodeTypeProjectGroup) {}
  NodeCopy duplicate(FlowModel&, const DuplicateOptions&) const override {
    return {nullptr, const_cast<serverFolderType*>(this)};
  }

  int id = 0;
  std::vector<serverFolderType*> childGroups;
  serverFolderType* parentGroup = nullptr;
};

class ProjectType : public TypedObject {
 public:
  ProjectType() : TypedObject(nodeTypeProject) {}

  // The sum over the page ranges of to - from + 1.
  int countPages() const;
  bool hasPages() const { return !pagefrom.empty(); }
  // Whether the status code at that index of the status-code list is allowed.
  bool allowsStatus(int index) const;

  QString name;
  QString filename_text;
  // The indexes of the allowed entries of the status-code list, ascending,
  // each once: a list's size, not projects times status codes.
  std::vector<int> allowedStatusCodes;
  std::vector<int> pagefrom;
  std::vector<int> pageto;
  int id = 0;
  int project_group_id = -1;
};

struct statusCodeType {
  QString name;
  QString description;
  int bgcolor = 0;
  int textcolor = 0;
  QString filename_text;
  int id = 0;
  bool used = false;  // during a flow export
};

// The flow file's entries: a newline, then the element (texts raw; the
// finished document is repaired as a whole).
void writeStatusCodeXML(const statusCodeType& code, QString& text);
void writeProjectGroupXML(const serverFolderType& group, QString& text);
