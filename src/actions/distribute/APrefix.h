// The action of kind 7: distribute to folders.
#pragma once

#include "actions/ActionNode.h"
#include "actions/distribute/DistributeTargets.h"

class OutputJournal;

namespace actions {

class APrefix : public ActionNode {
 public:
  APrefix();
  std::unique_ptr<ActionNode> create() const override { return std::make_unique<APrefix>(); }
  void copy(const ActionNode& other) override { copyAs<APrefix>(other); }
  bool doAction(File& file, ActionEnvironment& environment) override;
  int getCommandId() const override { return 32856; }
  void check(CErrorCheck& check) override;
  QString getInfoText() const override;
  QString getListText(const File& file) const override;
  static QString distributeTypeName(int type);

  int distributeType = 0;
  int duplicateType = 0;
  bool createFolder = false;
  bool noPrefixFail = false;
  bool allPrefix = false;
  bool duplicateNumberForwards = true;
  int duplicateFrom = -1, duplicateTo = -1;
  QString duplicateFromText, duplicateToText;
  bool duplicateForward = true;
  QString duplicateSeparator;
  bool insertLeft = true;
  QString distributeText;
  bool unzip = false;
  bool renameFirst = false;
  // The destination list's only-the-list flag: set by the check for round
  // robin (type 5).
  bool onlyList = false;

  bool createsFolders() const override { return createFolder; }

  // Points `target` at the node of `subFolder` below it (relative, final
  // "/"); an empty text leaves it as it is.
  void addFolder1(const QString& subFolder, File& file, FolderNode*& target);
  // Removes the sub folder nodes: all, or those unused since the last call
  // (the configuration check).
  void clearUsedFolders(bool all) { usedFolders.clear(all); }
  // The sub folder nodes and the round-robin position (not settings).
  DistributeTargets usedFolders;

 protected:
  void readBeforeCommon(ElementAttributes& a) override;
  void readKindAttributes(ElementAttributes& a, const ActionElementContext& context) override;
  unsigned writeAttributes(CSave& out) const override;

 private:
  FolderNode* baseTarget(File& file, QString& newName);
  void addTypeSubFolder(File& file, const QString& newName, FolderNode*& target);
  void prepareTargetFolder(const File& file, const FolderNode& target);
  bool duplicateFile(File& file, FolderNode& target);
  bool duplicateByProject(File& file, FolderNode& target);
  bool unpack(File& file, const FolderNode& target, OutputJournal& journal);
  // The copy of a duplicate under `name` in `target`.
  void copyTo(File& file, const FolderNode& target, const QString& name);
  void dropTempCopy(File& file) const;
};

}  // namespace actions
