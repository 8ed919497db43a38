// The action of kind 2: XML to Quorvane.
#pragma once

#include "actions/ActionNode.h"

#include <array>
#include <memory>
#include <vector>

struct _xmlNode;
class ProjectType;
struct ModelServices;

namespace actions {

class StyleSheet;

class AXMLQuorvane : public ActionNode {
 public:
  static constexpr int optionCount = 6;
  enum Option { storeItemCode, checkExistingStatus, setStatusWhenExists, moveWhenExists, noXmlUpload, ignoreEmptyXslOutput };

  AXMLQuorvane();
  std::unique_ptr<ActionNode> create() const override { return std::make_unique<AXMLQuorvane>(); }
  // The copy keeps its own loaded style sheet.
  void copy(const ActionNode& other) override;
  bool doAction(File& file, ActionEnvironment& environment) override;
  int getCommandId() const override { return 32796; }
  void check(CErrorCheck& check) override;
  QString getListText(const File& file) const override;

  std::array<bool, optionCount> options{false, true, false, false, false, false};
  int setPc = 0;
  int setItemCode = 0;
  int styleSheetType = 0;
  QString styleSheetFile;
  unsigned styleId = 0;
  int oldStatusId = -1;
  int oldDestFolderId = noFolderId;
  FolderNode* oldDestFolder = nullptr;  // where a file whose item code exists goes
  std::vector<int> storeIds;
  std::vector<int> uploadIds;
  bool createProjectGroup = false;
  // Resolved by the check: the index of `oldstatusid`, and the loaded style
  // sheet of `stylesheetfile` (style-sheet types 1 and 2).
  int oldStatusIndex = -1;
  std::shared_ptr<const StyleSheet> styleSheet;

  ActionFolderLinks folderLinks() const override;
  std::vector<int> metadataFieldIds() const override;

  // xml.log: one line per item of `groups` (the project_group elements), or
  // the single no-groups line when `groups` is null, with `text` (empty on
  // success). A failure is logged once per file (File::xmlLogged).
  void writeXmlLog(const std::vector<_xmlNode*>* groups, File& file, const QString& text) const;
  // Project mode 4: the project of another file with the same item code
  // (the item-code list first, then the files in work, then the waiting
  // files). Throws "Error 154: No matching existing file with itemcode %s".
  ProjectType& findProjectOfExistingItem(File& file, const QString& itemCode, ModelServices& services) const;

 protected:
  void readKindAttributes(ElementAttributes& a, const ActionElementContext& context) override;
  unsigned writeAttributes(CSave& out) const override;
  void linkKind(FlowModel& model) override;
  void refreshKindIds() override;
  void replaceKindFolder(const FolderNode& gone, FolderNode& replacement) override;
};

}  // namespace actions
