// An action element kept as read, for a program built without the action
// classes: it keeps its place in its template and is written back unchanged,
// so a configuration loads and saves without loss. It delivers nothing.
#pragma once

#include "model/ActionNodeBase.h"
#include "model/KeptXml.h"

class KeptActionNode : public ActionNodeBase {
 public:
  explicit KeptActionNode(KeptElement element);

  int kind() const override { return kind_; }
  int capabilities() const override { return 0; }
  bool copies() const override { return false; }
  bool waitsForStatusBeforeMove() const override { return waits_; }
  ActionFolderLinks folderLinks() const override { return {}; }
  void replaceFolder(const FolderNode&, FolderNode&) override {}
  void writeElement(QString& text) const override { element_.write(text); }
  NodeCopy duplicate(FlowModel& model, const DuplicateOptions& options) const override;

  // The kind of a settings-file type name (ignoring case); -1 when none.
  static int kindOfTypeName(const QString& typeName);

 private:
  KeptActionNode(const KeptActionNode&) = default;

  KeptElement element_;
  int kind_ = -1;
  bool waits_ = false;
};
