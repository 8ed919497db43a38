// An action element kept as read, for a program built without the action
// classes: it keeps its place in its template and is written back unchanged,
// so a configuration loads and saves without loss. It delivers nothing.
//
// Its folder references (destination, alternative, notification, own target,
// folder prefix entries) are followed as links, so that the folders stay in
// use, follow a deleted or exchanged folder, and are written with the
// folders' current numbers.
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
  ActionFolderLinks folderLinks() const override;
  void replaceFolder(const FolderNode& gone, FolderNode& replacement) override;
  void writeElement(QString& text) const override { element_.write(text); }
  void linkAfterRead(FlowModel& model) override;
  void refreshStoredIds() override;
  NodeCopy duplicate(FlowModel& model, const DuplicateOptions& options) const override;

  // The kind of a settings-file type name (ignoring case); -1 when none.
  static int kindOfTypeName(const QString& typeName);

 private:
  // One folder reference of the element: the n-th reference site in
  // element order (see forEachReference) and the folder it resolved to.
  struct FolderLink {
    int site = 0;
    QString attributeName;
    bool prefixEntry = false;
    bool defaultEntry = false;
    FolderNode* folder = nullptr;
  };

  KeptActionNode(const KeptActionNode&) = default;
  bool usesPrefixList() const;

  KeptElement element_;
  int kind_ = -1;
  bool waits_ = false;
  std::vector<FolderLink> links_;
};
