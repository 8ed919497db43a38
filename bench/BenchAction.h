// A move/copy action that does nothing, for benchmarks that need files with
// a current action.
#pragma once

#include "model/flow/ActionNodeBase.h"

class BenchAction : public ActionNodeBase {
 public:
  explicit BenchAction(int priority = 0) { this->priority = priority; }
  int kind() const override { return actionMoveCopyFolder; }
  int capabilities() const override { return 0; }
  bool copies() const override { return true; }
  bool waitsForStatusBeforeMove() const override { return false; }
  ActionFolderLinks folderLinks() const override { return {}; }
  void replaceFolder(const FolderNode&, FolderNode&) override {}
  NodeCopy duplicate(FlowModel&, const DuplicateOptions&) const override { return {}; }
  void writeElement(QString&) const override {}
};
