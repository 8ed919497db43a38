// The ten action kinds. Each adds its own settings and attributes; the
// processing of each kind (doAction) comes with the kind's own work.
#pragma once

#include "actions/ActionNode.h"
#include "actions/distribute/DistributeTargets.h"
#include "actions/korvenda/KorvendaPublication.h"
#include "actions/korvenda/KorvendaSettings.h"
#include "actions/StyleSheet.h"
#include "model/flow/ActionEnvironment.h"
#include "model/settings/PitstopSettings.h"

#include <QStringList>

struct _xmlNode;
class ProjectType;
struct ModelServices;

namespace actions {

// Kind 0: upload to Quorvane.
class AMoveCopyQuorvane : public ActionNode {
 public:
  explicit AMoveCopyQuorvane(bool copyFlag = true);
  std::unique_ptr<ActionNode> create() const override { return std::make_unique<AMoveCopyQuorvane>(); }
  void copy(const ActionNode& other) override { copyAs<AMoveCopyQuorvane>(other); }
  bool doAction(File& file, ActionEnvironment& environment) override;
  int getCommandId() const override { return isCopy ? 32791 : 32790; }
  void check(CErrorCheck& check) override;
  QString getInfoText() const override;
  QString getListText(const File& file) const override;

  int timeout = 0;  // milliseconds (stored in seconds)
  bool toFail = false;
  int uploadType = 2;

 protected:
  void readKindAttributes(ElementAttributes& a, const ActionElementContext& context) override;
  unsigned writeAttributes(CSave& out) const override;
};

// Kind 1: publish to Korvenda.
class AKorvendaPublish : public ActionNode {
 public:
  AKorvendaPublish();
  std::unique_ptr<ActionNode> create() const override { return std::make_unique<AKorvendaPublish>(); }
  void copy(const ActionNode& other) override { copyAs<AKorvendaPublish>(other); }
  bool doAction(File& file, ActionEnvironment& environment) override;
  int getCommandId() const override { return 32961; }
  void check(CErrorCheck& check) override;
  QString getListText(const File& file) const override;

  KeptAttributes korvenda;  // the page-flip settings record's attributes, as read

  // The publication for a file: the settings of the matching prefix entry or
  // the action's own, with title, language, pages and times worked out.
  // Throws CWException with the action's errors.
  KorvendaPublication publication(const File& file, const QDateTime& now) const;

 protected:
  korvendaStruct settingsFor(const File& file) const;
  void readKindAttributes(ElementAttributes& a, const ActionElementContext& context) override;
  unsigned writeAttributes(CSave& out) const override;
};

// Kind 2: XML to Quorvane.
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

// Kind 3: move or copy to a folder, optionally waiting for a status code.
class AMoveCopyFolder : public ActionNode {
 public:
  explicit AMoveCopyFolder(bool copyFlag = true, bool waitForStatusVariant = false);
  std::unique_ptr<ActionNode> create() const override { return std::make_unique<AMoveCopyFolder>(true, waitForStatus); }
  void copy(const ActionNode& other) override { copyAs<AMoveCopyFolder>(other); }
  bool doAction(File& file, ActionEnvironment& environment) override;
  int getCommandId() const override;
  void check(CErrorCheck& check) override;
  QString getInfoText() const override;
  QString getListText(const File& file) const override;
  void getGroupText(QString& text) const override;
  // With `enablestatuswait`: files wait until `statuswaitid` is stored for their item.
  bool waitsForInternalStatus(int statusId) const override;

  int waitStatusId = -1;  // its index is ActionNodeBase::waitStatusIndex
  int waitActivate = 0;
  bool processActivated = false;
  int activateStatusId = -1;
  int activateStatusIndex = -1;  // resolved by the check
  int waitActivateSelect = 0;
  KeptAttributes email;  // the e-mail settings record's attributes, as read

 protected:
  void readKindAttributes(ElementAttributes& a, const ActionElementContext& context) override;
  unsigned writeAttributes(CSave& out) const override;
  void linkKind(FlowModel& model) override;
};

// Kind 4: split a PDF into pages.
class ASplit : public ActionNode {
 public:
  ASplit();
  std::unique_ptr<ActionNode> create() const override { return std::make_unique<ASplit>(); }
  void copy(const ActionNode& other) override { copyAs<ASplit>(other); }
  bool doAction(File& file, ActionEnvironment& environment) override;
  int getCommandId() const override { return 32794; }
  void check(CErrorCheck& check) override;
  QString getInfoText() const override;
  QString getListText(const File& file) const override;

  bool replacePageNumber = true;
  QChar pageSeparator = QLatin1Char('-');
  bool multiPageAll = true;
  bool renameSingle = true;
  int splitter = 0;

 protected:
  void readKindAttributes(ElementAttributes& a, const ActionElementContext& context) override;
  unsigned writeAttributes(CSave& out) const override;
};

// Kind 5: add a new Quorvane project.
class AAddProject : public ActionNode {
 public:
  AAddProject();
  std::unique_ptr<ActionNode> create() const override { return std::make_unique<AAddProject>(); }
  void copy(const ActionNode& other) override { copyAs<AAddProject>(other); }
  bool doAction(File& file, ActionEnvironment& environment) override;
  int getCommandId() const override { return 32795; }
  QString getListText(const File& file) const override;

  // `pagerange`: where the custom view's pages come from.
  enum PageRange : int { pageRangeFromPdf = 0, pageRangeFromWaitingFiles = 1, pageRangeToMaxPage = 2 };

  bool checkProjectGroup = true;
  int pageRange = 0;
  int customViewId = 5;
  int areaId = 5;
  int maxPage = 100;
  int waitTime = 1;
  bool useCustomView = false;

 protected:
  void readKindAttributes(ElementAttributes& a, const ActionElementContext& context) override;
  unsigned writeAttributes(CSave& out) const override;

 private:
  // The project is not known yet: one file of the project asks Quorvane for
  // it (a NEWPROJECT package entry, or the custom-view document), every file
  // of it waits for it (wait type 5).
  bool requestProject(File& file, const serverFolderType& group);
};

// Kind 6: Creo file-name add-on.
class ACreo : public ActionNode {
 public:
  ACreo();
  std::unique_ptr<ActionNode> create() const override { return std::make_unique<ACreo>(); }
  void copy(const ActionNode& other) override { copyAs<ACreo>(other); }
  bool doAction(File& file, ActionEnvironment& environment) override;
  int getCommandId() const override { return 32797; }
  void check(CErrorCheck& check) override;
  QString getListText(const File& file) const override;
};

// Kind 7: distribute to folders.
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
  bool unpack(File& file, const FolderNode& target);
  // The copy of a duplicate under `name` in `target`.
  void copyTo(File& file, const FolderNode& target, const QString& name);
  void dropTempCopy(File& file) const;
};

// Kind 8: hand the file to a conversion worker.
class AConvert : public ActionNode {
 public:
  static constexpr int convertTypeCount = 20;
  static constexpr int jpegSaveFormat = 1246774599;  // the four-character code "JPEG"

  AConvert();
  std::unique_ptr<ActionNode> create() const override { return std::make_unique<AConvert>(); }
  void copy(const ActionNode& other) override { copyAs<AConvert>(other); }
  bool doAction(File& file, ActionEnvironment& environment) override;
  int getCommandId() const override { return 32911; }
  void check(CErrorCheck& check) override;
  QString getInfoText() const override;
  QString getListText(const File& file) const override;
  // The Distiller profile the file is converted with: `filepath`, or with the
  // destination list in use the profile of the entry that matches the file.
  QString distillerProfileFor(const File& file) const;
  static QString convertTypeName(int type);

  // The convert type is ActionNodeBase::convertType.
  int downsampleType = 1;
  int quality = 85;
  int dpi = 72;
  QString newExtension;
  QString filePath;
  QString commandLine;
  // `commandLine` split into arguments when the settings are read (CommandWords.h).
  QStringList commandArguments;
  bool saveWarningLog = false;
  int zipDelay = 300000;
  bool useClippingPath = false, useBackground = false, writeMetadata = false;
  int renderType = 0, renderTo = 0;
  int splitType = 2;
  int compareType = 0, compareCopyType = 0;
  int imCmpThreshold = 10, imCmpArea = 10, imCmpPercent = 10, imCmpMarkupMode = 3, imCmpOpacity = 50;
  int xmlType = 0;
  bool enableStyling = false;
  bool alwaysRenderEps = false;
  int acrobatSaveAsType = 0;
  int maxSize = 5000;
  bool convertAltSpace = false;
  int mergeType = 0;
  bool mergeUseWholeFileName = false;
  bool zipFolders = true, bypassZip = false;
  bool insertOnTop = false, stretch = false;
  int insertPosition = 4;
  int indesignItemCode = 0;
  int indesignPageNumLength = 4;
  bool enableMultiLanguage = false;
  KeptAttributes languageIdPosition;  // the "indlngid" text position, as read
  QString pdfProfile;
  bool errorOutput = false;
  int zoom = 100, framePct = 90, singleFrameDelay = 3000;
  int scriptType = 0;
  QString script;
  bool usePsAction = false;
  int psSaveFormat = jpegSaveFormat;
  pitstopSettingsType pitstop;
  // The zip archive the conversion worker wrote last (zip type).
  QString lastZipName;
  // Not stored: set for a new action, cleared by the conversion worker after
  // every conversion of this action (the Render type reads it).
  bool firstConversion = true;

 protected:
  void readKindAttributes(ElementAttributes& a, const ActionElementContext& context) override;
  unsigned writeAttributes(CSave& out) const override;
};

// Kind 9: import order lists, deliveries, activations and fonts.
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
  int indesignItemCode = 0;
  int indesignPageNumLength = 4;
  bool enableMultiLanguage = false;
  KeptAttributes languageIdPosition;  // the "indlngid" text position, as read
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
