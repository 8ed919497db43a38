// Vandrel.XML: the settings document, its writer, its reader and the save
// that writes it with its backups together with the data files.
//
// One SettingsFile serves one flow model (the engine's services hold the
// program's; flow commands and tests build their own). The writer walks the model under the folder and
// template list locks, so workers may read the model meanwhile; the reader
// fills the model while no worker runs (at start-up, or with processing
// stopped), as the loader guarantees.
//
// Parts of the document that belong to records this program does not build
// yet (the dialog monitor, unknown root elements, unknown attributes of the
// root and the folders) are kept and written back unchanged. Subsystems built
// later plug in through SettingsHooks: actions, files in work, the temporary
// folder and the data files a save writes.
#pragma once

#include "model/xml/KeptXml.h"
#include "model/settings/MonitorDialogs.h"
#include "model/settings/RootSettings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class ActionNodeBase;
class CSave;
class FlowModel;
class FlowNode;
class FolderNode;
class MetaFieldList;
class filenameTemplateType;
class templateType;
struct ElementWriteContext;
using _xmlDoc = struct _xmlDoc;

// The elements of settings and flow files, by the code the reader gives them
// (the reader's results share the numbering, see SettingsReadResult).
enum SettingsElement : int {
  elementUnknown = -1,
  elementVandrel = 0,
  elementGroup = 1,
  elementFolder = 2,
  elementTemplate = 3,
  elementAction = 4,
  elementQuorvane = 5,
  elementStatusCode = 6,
  elementSubFolder = 9,
  elementProject = 10,
  elementProjectGroup = 11,
  elementPage = 12,
  elementPackages = 13,
  elementPackage = 14,
  elementFile = 16,
  elementDrive = 17,
  elementPackageReceipt = 18,
  elementSchema = 20,
  elementRenameRule = 21,
  elementVirtualAction = 22,
  elementFlowFile = 28,
  elementReplacement = 33,
  elementMonitorDialogs = 34,
  elementPrefix = 37,
  elementStatusPrefixes = 38,
  elementPrefixes = 39,
  elementCustomMeta = 40,
  elementItem = 42,
  elementItemProperty = 43,
};

// Results of reading a document.
enum SettingsReadResult : int {
  settingsReadSettings = elementVandrel,
  settingsReadFlowFile = elementFlowFile,
  settingsReadFailed = 29,
  settingsReadNotAFlowFile = 30,
  settingsReadNoImportFolder = 31,
};

// What an action reader gets to know about the element's surroundings.
struct ActionElementContext {
  int templateStatusId = -1;  // `statusid` of the enclosing template node
  int positionOffset = 0;     // added to every diagram position read
  int folderCount = -1;       // hot folders read so far; -1: not known, every positive id is kept
  // Where metadata-field ids the action names but the list lacks are
  // registered; none: they are not registered.
  MetaFieldList* fields = nullptr;
};

struct SettingsHooks {
  // Builds the action an `action` element describes (its children included);
  // null for an unknown type. Start-up installs it (actions::installActionReader);
  // without it actions cannot be read, and saving is switched off so that a
  // save does not drop them.
  std::function<std::unique_ptr<ActionNodeBase>(const _xmlNode*, const ActionElementContext&)> readAction;
  // A `file` element of files.xml (a file in work).
  std::function<void(const _xmlNode*)> readFile;
  // The `file` elements of the files in work; unset: files.xml is not written.
  std::function<void(QString&)> writeFilesInWork;
  // files.xml on disk now lists every file that writeFilesInWork wrote.
  std::function<void()> filesInWorkSaved;
  // A `DRIVE` element: its `currenttempfolder` (with a trailing separator)
  // is to become the current temporary folder; empty: start a new one.
  std::function<void(const QString& currentTempFolder)> driveTempFolder;
  // The data files a save writes before Vandrel.XML, in order (receipts,
  // waiting files, item-code lists, statistics, queued packages). Each gets
  // whether this is the crash save; a false result is traced.
  struct DataFile {
    QString name;
    std::function<bool(bool crashSave)> save;
    // Set for a file whose records are in the model the window edits: they
    // are taken on the model's own thread (SettingsFile::prepareSave) and
    // the job returned writes them on any thread.
    std::function<std::function<bool()>()> take = {};
  };
  std::vector<DataFile> dataFiles;
  // The folder databases (subfolders.dat, and per folder while closing),
  // written after Vandrel.XML and files.xml.
  std::function<bool(bool crashSave)> saveFolderDatabases;
  // The same taken in two halves: which folders and their numbers, on the
  // model's own thread; the job returned writes their trees under each
  // tree's own lock.
  std::function<std::function<bool(bool crashSave)>()> takeFolderDatabases;
  // While closing and in the crash save the item-code lists are written even
  // when unchanged; called before the data files.
  std::function<void()> markListsChanged;
  // Tells whether processing runs: Vandrel.XML is rewritten only while it is stopped.
  std::function<bool()> processingRunning;
  // Tells whether the program is closing.
  std::function<bool()> closing;
  // The three values the save writes to the profile ("Data" section).
  std::function<void()> writeProfileValues;
};

// What a save writes from the model the window edits, taken on the model's
// own thread (SettingsFile::prepareSave), so that writing it on another
// thread walks nothing the operator changes meanwhile.
struct PreparedSave {
  QByteArray document;  // Vandrel.XML's text; null: it is not written
  // By the hooks' data files; an unset job: that file's own save.
  std::vector<std::function<bool()>> dataFiles;
  std::function<bool(bool crashSave)> folderDatabases;  // unset: the hook's save
};

class SettingsFile {
 public:
  // A read that takes longer stops writing to the user log until it ends.
  static constexpr std::uint64_t muteUserLogAfterMs = 10'000;

  // `programFolder` holds Vandrel.XML; `dbFolder` files.xml.
  // `writer` is the model's data-file writer: the save holds its lock while it
  // writes every data file.
  SettingsFile(FlowModel& model, MetaFieldList& fields, CSave& writer, QString programFolder, QString dbFolder,
               QString profilePath = {});
  ~SettingsFile();
  SettingsFile(const SettingsFile&) = delete;
  SettingsFile& operator=(const SettingsFile&) = delete;

  // The folders and the work and temporary folders of the root settings, set
  // at start-up (the constructor's folders stay until then).
  void configure(const QString& programFolder, const QString& dbFolder, const QString& profilePath,
                 const QString& workFolder, const QString& tempFolder);

  SettingsHooks& hooks() { return hooks_; }
  // The folder that holds Vandrel.XML.
  const QString& programFolder() const { return programFolder_; }
  // The data-file writer the save orders its data files with.
  CSave& dataFileWriter() const { return writer_; }
  FlowModel& model() { return model_; }
  // The metadata field list the settings' custom fields go into.
  MetaFieldList& metaFields() { return fields_; }

  // The root settings are a published value. The draft is the one copy that
  // changes: the reader fills it and the window's sheets edit it, on one
  // thread (the loader's, then the window's); commitSettings publishes it
  // whole. Every other thread (the engine, the save) reads the published
  // snapshot, which never changes once published.
  RootSettings& draft() { return draft_; }
  const RootSettings& draft() const { return draft_; }
  void commitSettings();
  // The settings last committed; never null.
  std::shared_ptr<const RootSettings> snapshot() const;
  // Held while a flow's own attributes change: the save reads them under it.
  std::mutex& settingsLock() { return settingsMutex_; }

  // --- writing ---
  // Appends the XML of a node by its type: the whole document for the root,
  // a `group` for a flow, the full `folder` element, the template node's
  // element, an action's element. `exportBases`: a flow export's base folders.
  bool writeSettingsXML(const FlowNode& node, QString& text, const QStringList& exportBases = {});
  // The template definition element.
  static void writeTemplateDefinition(QString& text, const filenameTemplateType& definition);
  // The whole settings document as saved (renumbered, repaired, UTF-8).
  QByteArray documentBytes();

  // --- saving ---
  // Writes Vandrel.XML when its text changed and processing is stopped
  // (with the rotation of VandrelOLD.XML and the backup copies), files.xml
  // when changed, and the data files of the hooks. False only when writing
  // Vandrel.XML failed. `prepared`: what the model's own thread took
  // (prepareSave); none: taken here, on the model's thread.
  bool saveSettings(bool crashSave = false, const PreparedSave* prepared = nullptr);
  // On the model's own thread: Vandrel.XML's text (`withDocument`; building
  // it renumbers the model) and the records of the data files that have a
  // `take`, for a saveSettings on another thread.
  std::shared_ptr<const PreparedSave> prepareSave(bool withDocument);
  const QString& lastSettingsDigest() const { return settingsDigest_; }

  // --- reading ---
  // Reads a file whole; fills `digest` with the md5 of its bytes. A file that
  // cannot be opened shows "Could not open %s" and gives 29.
  int loadXMLFile(const QString& path, QString* digest = nullptr);
  int loadXMLData(const QByteArray& bytes, FlowNode* parent = nullptr);
  // The action an `action` element describes (the action reader of the
  // hooks, else the element kept as read); null for an unknown type.
  std::unique_ptr<ActionNodeBase> makeAction(const _xmlNode* element, const ActionElementContext& context);
  // The loader's choice of file: Vandrel.XML, else VandrelOld.XML; an
  // unreadable Vandrel.XML is copied aside and the backup is read. False
  // when the program must end without saving (saving is then switched off).
  bool loadSettingsFile(const QString& path);

  // Reader state.
  int positionOffset() const { return positionOffset_; }
  bool subFoldersRead() const { return subFoldersRead_; }
  const std::vector<QString>& failFolders() const { return failFolders_; }
  const std::vector<templateType*>& templatesRead() const { return templatesRead_; }
  // The dialog monitor's settings (a copy, taken under the settings lock).
  monitorDialogsType monitorDialogs();
  void setMonitorDialogs(const monitorDialogsType& settings);

 private:
  struct ReadLinks;
  int readSettingsXML(FlowNode* parent, const _xmlNode* element, ReadLinks& links);
  void readChildren(FlowNode* parent, const _xmlNode* element, ReadLinks& links);
  FlowNode* readFolder(FlowNode* parent, const _xmlNode* element, ReadLinks& links);
  FlowNode* readTemplate(FlowNode* parent, const _xmlNode* element);
  void readAction(FlowNode* parent, const _xmlNode* element, ReadLinks& links);
  void linkAfterRead(ReadLinks& links, bool flowFile);
  void writeDocument(QString& text);
  void writeTemplateNode(QString& text, const templateType& node, const ElementWriteContext& context) const;
  ElementWriteContext writeContext(const QStringList& exportBases) const;
  bool writeSettingsFile(const QByteArray& bytes);
  void saveFilesInWork();

  FlowModel& model_;
  MetaFieldList& fields_;
  CSave& writer_;
  QString programFolder_;
  QString dbFolder_;
  QString profilePath_;
  SettingsHooks hooks_;

  mutable std::mutex settingsMutex_;
  RootSettings draft_;
  std::shared_ptr<const RootSettings> published_;  // guarded by settingsMutex_
  // The dialog monitor's element as read, written back as it was while the
  // settings read from it are unchanged; guarded by settingsMutex_.
  KeptElement monitorDialogsAsRead_;
  monitorDialogsType monitorDialogsRead_;
  monitorDialogsType monitorDialogs_;
  std::vector<KeptElement> keptElements_;  // unknown elements of the root

  // Reader state, kept between documents.
  int positionOffset_ = 16;
  // Tick at which the current read began (the user log is muted after 10 s).
  std::uint64_t readStartTick_ = 0;
  bool legacyVirtualActions_ = true;
  bool subFoldersRead_ = false;
  std::vector<QString> failFolders_;
  std::vector<templateType*> templatesRead_;

  // Save state.
  bool savingAllowed_ = true;
  bool backupActive_ = false;
  QString settingsDigest_;
  QString filesDigest_;
  // Vandrel.XML could not be read and the backup was: it is overwritten
  // without becoming the backup.
  bool replaceBrokenFile_ = false;
  // Why the last document could not be parsed (libxml2's message and line).
  QString lastReadError_;
};

// Makes every attribute value of an XML text well-formed in place: walking
// back from the end, what lies inside a value is escaped (& that starts no
// entity, quotes, < >, TAB, LF, CR) and other control characters dropped.
// Text that is already well-formed is left byte-identical.
void repairAttributeValues(QString& text);
// The code of an element name, ignoring case; elementUnknown for any other name.
SettingsElement nodeTypeOf(QStringView name);
// Parses a settings text with the repairs for a byte-order mark, text before
// the first "<" or after the last ">", control characters and ANSI text.
// Null when it does not parse; `error` then holds the log line.
std::unique_ptr<_xmlDoc, void (*)(_xmlDoc*)> loadXMLFromBuffer(const QByteArray& bytes, QString* error);
