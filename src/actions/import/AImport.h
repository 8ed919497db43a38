// The action of kind 9: import order lists, deliveries, activations and fonts.
#pragma once

#include "actions/ActionNode.h"
#include "actions/ConvertSettings.h"

namespace actions {

class AImport : public ActionNode {
 public:
  static constexpr int importTypeCount = 9;

  AImport();
  std::unique_ptr<ActionNode> create() const override { return std::make_unique<AImport>(); }
  void copy(const ActionNode& other) override { copyAs<AImport>(other); }
  bool doAction(File& file, ActionEnvironment& environment) override;
  int getCommandId() const override { return 32916; }
  void check(CErrorCheck& check) override;
  QString getInfoText() const override;
  QString getListText(const File& file) const override;
  static QString importTypeName(int type);
  // The import type, held in ActionNodeBase::convertType where the workers look for it.
  int importType() const { return convertType; }

  bool deleteImported = false;
  bool useAlternate = false;
  int storeId = -1;
  bool findFile = true;
  bool createXml = false;
  QString link, searchText, replaceText, regex, importFileName, originalOutputFileName;
  bool outputOriginal = false;
  QString separator;
  bool onlyList = false;  // the destination prefix list's only-the-list flag
  InDesignPageNames pageNames;
  KeptAttributes insertPosition;      // the "at" insert rule, as read

  // The folders the import types search for the file: its own hot folder;
  // with use alternative folder, the alternative destination folder, or the
  // folders of the destination prefix list (all of them with only list, else
  // the matching entry's).
  std::vector<FolderNode*> searchFolders(const File& file) const;

 protected:
  void readKindAttributes(ElementAttributes& a, const ActionElementContext& context) override;
  unsigned writeAttributes(CSave& out) const override;
};

}  // namespace actions
