/*
 * Reads a flow file into a model of its own and then moves the flow into the target configuration.
 * The constructor expands relative paths, checks them, and proposes an existing status code,
 * project group or folder for each one in the file. These proposals stay in statusCodes_,
 * projectGroups_ and folders_, and reach(), validate() and finish() work on them as they stand
 * when called. finish() validates once more, stops a flow that reaches outside the program's
 * folders, creates the directories, puts in the chosen ids and joins the scratch model to the
 * target; it succeeds once per object.
 */
#include "model/settings/FlowImport.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "app/PathFailures.h"
#include "model/flow/ActionNodeBase.h"
#include "model/flow/ActionReferences.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FlowTree.h"
#include "model/flow/FolderRoles.h"
#include "model/flow/LocalPathRule.h"
#include "model/settings/FlowExport.h"
#include "model/settings/FlowReach.h"
#include "model/settings/MetaFields.h"
#include "model/settings/SettingsFile.h"
#include "model/flow/VirtualAction.h"
#include "platform/Format.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>

#include <libxml/tree.h>

#include <map>

namespace {

const QString basepathMark = QStringLiteral("?basepath?");

QString nameOf(const xmlNode* node) { return QString::fromUtf8(reinterpret_cast<const char*>(node->name)); }

// The type is tested first, so text and comment nodes between the elements never match. Element
// names are compared without regard to case; attribute names are passed on as they are.
bool isNamed(const xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE && nameOf(node).compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// An absent attribute gives nullopt, which differs from an empty one: preparePaths decides by the
// mere presence of `orgid`, `name` and `ftpport`.
std::optional<QString> property(const xmlNode* node, const char* name) {
  return LibXmlAttributes(node).attribute(QLatin1String(name));
}

// xmlSetProp replaces an attribute of that name and keeps its own copy of the value, so the
// temporary UTF-8 bytes may go at the end of the statement.
void setProperty(xmlNode* node, const char* name, const QString& value) {
  xmlSetProp(node, reinterpret_cast<const xmlChar*>(name), reinterpret_cast<const xmlChar*>(value.toUtf8().constData()));
}

template <class Visit>
void forEachElement(xmlNode* node, const Visit& visit) {
  // Depth first in document order, without `node` itself. `child->next` is read after the visit,
  // so a visitor may change attributes but must not unlink or free the element it is given.
  for (xmlNode* child = node->children; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    visit(child);
    forEachElement(child, visit);
  }
}

bool hasControlCharacters(const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() < 32 || c.unicode() == 127) return true;
  }
  return false;
}

// A "?basepath?" path placed in the import folder. The rest must stay inside
// it; a flow exported on Windows separates with backslashes.
QString expandBasePath(const QString& value, const QString& importFolder) {
  if (importFolder.isEmpty()) throwW("Flow uses relative paths, please select flow import folder in options->temp");
  QString rest = value.mid(basepathMark.size());
  rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
  // Runs after the backslashes are turned, so "..\x" is caught like "../x". Only a whole component
  // ".." is refused; a name such as "a..b" passes.
  if (rest.startsWith(QLatin1Char('/')) || rest.split(QLatin1Char('/')).contains(QStringLiteral("..")) ||
      hasControlCharacters(rest)) {
    throwW("The path %s of the flow file leads out of the import folder", value);
  }
  // The import folder already ends with a separator, which the constructor sees to. With
  // "/data/in/" the value "?basepath?jobs\a" becomes "/data/in/jobs/a".
  return importFolder + rest;
}

// The path attributes of an action element written relative to a base folder.
void expandActionPaths(xmlNode* action, const QString& importFolder) {
  // The list is the one declared for the export, so an attribute added there is expanded here as
  // well. A value without the mark at its very start is left as it is.
  for (const char* name : flowActionPathAttributes) {
    const auto value = property(action, name);
    if (value && value->startsWith(basepathMark)) setProperty(action, name, expandBasePath(*value, importFolder));
  }
}

// Expands the relative paths of the file in place and counts its flows.
void preparePaths(xmlNode* root, const QString& importFolder) {
  // The root's flag lets a file with relative paths fail before anything is changed.
  // expandBasePath tests the folder again, for a file that uses the mark without setting the flag.
  if (property(root, "basepath") == QStringLiteral("1") && importFolder.isEmpty()) {
    throwW("Flow uses relative paths, please select flow import folder in options->temp");
  }
  int flows = 0;
  forEachElement(root, [&](xmlNode* element) {
    if (isNamed(element, "group")) ++flows;
    const auto expand = [&](const char* name) {
      const auto value = property(element, name);
      if (value && value->startsWith(basepathMark)) setProperty(element, name, expandBasePath(*value, importFolder));
    };
    if (isNamed(element, "folder") && !property(element, "orgid")) {
      expand("name");
      const auto ftpfolder = property(element, "ftpfolder");
      // With an `ftpport` the folder lies on a server, where a local import folder has no meaning,
      // so the mark is refused. Without one, `ftpfolder` is expanded like a local path; checkPaths
      // later tests it as such for a remote folder.
      if (ftpfolder && ftpfolder->startsWith(basepathMark) && property(element, "ftpport")) {
        throwW("The FTP folder %s of the flow file is given relative to a base folder", *ftpfolder);
      }
      expand("ftpfolder");
    }
    if (isNamed(element, "template") && !property(element, "name")) expand("failfolder");
    if (isNamed(element, "action")) expandActionPaths(element, importFolder);
  });
  // Groups are counted at any depth, and none is refused just as two are: the rest of the import
  // works with the single flow_.
  if (flows != 1) throwW("The flow file holds %i flows; a flow file holds one", flows);
}

// A prefix list's synchronize file is read by the check and written by the
// prefix dialog: a flow file may name one only inside the program's folders.
void checkSynchronizeFiles(xmlNode* root, const QStringList& programFolders) {
  forEachElement(root, [&](xmlNode* element) {
    const auto file = property(element, "synchronizelist");
    if (!file || file->isEmpty()) return;
    // pathInsideProblem answers with the tail of a sentence, which the message appends to the
    // file's name; an empty answer means there is no objection.
    if (const QString problem = pathInsideProblem(*file, programFolders); !problem.isEmpty()) {
      throwW("The prefix list file %s of the flow file %s", *file, problem);
    }
  });
}

// One entry as the file has it. `id` is the file's own number and only serves as the key under
// which remapQuorvaneIds finds the chosen one.
struct FileRecord {
  int id;
  QString name;
  std::optional<std::pair<int, int>> colors;
};

// The `statuscode` entries of `statuscodes` (or `projectgroup` of `projectgroups`).
std::vector<FileRecord> fileRecords(xmlNode* root, const char* listName, const char* entryName) {
  std::vector<FileRecord> records;
  for (xmlNode* list = root->children; list; list = list->next) {
    if (!isNamed(list, listName)) continue;
    for (xmlNode* entry = list->children; entry; entry = entry->next) {
      if (!isNamed(entry, entryName)) continue;
      // An entry without a readable id is logged and left out while the import goes on: no
      // reference could be mapped through it.
      const auto id = scanInteger(property(entry, "id").value_or(QString()));
      if (!id) {
        debugLog("flow import: %s without a number skipped", QString::fromLatin1(entryName));
        continue;
      }
      // A status code carries its colours; a project group has none.
      const auto background = scanInteger(property(entry, "bgcolor").value_or(QString()));
      const auto text = scanInteger(property(entry, "textcolor").value_or(QString()));
      std::optional<std::pair<int, int>> colors;
      // Colours count only as a pair; if one of the two is missing or unreadable, the other is
      // dropped too.
      if (background && text) colors = std::pair{int(*background), int(*text)};
      records.push_back({int(*id), property(entry, "name").value_or(QString()), colors});
    }
  }
  return records;
}

// Chooses for each record of the file the last existing one of the same name,
// else the first existing one.
template <class List, class Name>
std::vector<FlowImportChoice> chooseRecords(const std::vector<FileRecord>& records, const List& existing,
                                            const Name& recordName, const char* missingMessage) {
  std::vector<FlowImportChoice> choices;
  // Has to come before the test of the existing list: a file that refers to no such records can be
  // imported into a configuration that has none. Past the next line `existing.front()` is valid.
  if (records.empty()) return choices;
  if (existing.empty()) throwW("%s", QString::fromLatin1(missingMessage));
  for (const FileRecord& record : records) {
    // Starts with the first existing record as a stand-by. `sameName` stays false for it, which is
    // how allMatched() learns that the choice is only a proposal.
    FlowImportChoice choice{record.id, record.name, existing.front()->id, recordName(*existing.front()), false, record.colors};
    // Searched from the end, so the last match wins: with "Print" as 3 and "print" as 7, a record
    // "PRINT" gets 7.
    for (auto it = existing.rbegin(); it != existing.rend(); ++it) {
      if (recordName(**it).compare(record.name, Qt::CaseInsensitive) == 0) {
        choice.chosenId = (*it)->id;
        choice.chosenName = recordName(**it);
        choice.sameName = true;
        break;
      }
    }
    choices.push_back(choice);
  }
  return choices;
}

// True when the two records name the same folder: the same local path, or
// the same path on the same FTP server.
bool sameFolder(const FolderNode& a, const FolderNode& b) {
  if (a.isFtp() != b.isFtp()) return false;
  // "/in" and "/in/" count as the same folder. Apart from the separator the paths are compared
  // exactly, letter case included.
  if (!a.isFtp()) return platform::withTrailingSeparator(a.name) == platform::withTrailingSeparator(b.name);
  // Only the host name ignores case; port and folder must be equal. The same path on another port
  // is thus another folder.
  return a.settings.ftphostname.compare(b.settings.ftphostname, Qt::CaseInsensitive) == 0 &&
         a.settings.ftpport == b.settings.ftpport && a.settings.ftpfolder == b.settings.ftpfolder;
}

// For messages and log lines only. The port is left out, so two FTP folders that differ in nothing
// else read alike here, though sameFolder tells them apart.
QString describe(const FolderNode& folder) {
  return folder.isFtp() ? platform::formatText("ftp://%s%s", folder.settings.ftphostname, folder.settings.ftpfolder)
                        : folder.name;
}

bool sameDefinition(const filenameTemplateType& a, const filenameTemplateType& b) {
  // Works on copies, because the ids are cleared for the comparison and the templates themselves
  // must keep theirs.
  FilenameTemplateSettings left = a.settings;
  FilenameTemplateSettings right = b.settings;
  left.id = right.id = 0;  // numbers in a list, not settings
  return left == right;
}

// Returns a list of its own, so that adopt() can take template nodes out of the folder while it
// walks the result.
std::vector<templateType*> templatesOf(const FolderNode& folder) {
  std::vector<templateType*> nodes;
  for (FlowNode* child : folder.children()) {
    if (child->type == nodeTypeTemplate) nodes.push_back(static_cast<templateType*>(child));
  }
  return nodes;
}

// An id without an entry stays as it is. The lookup is made once and not chained: with 1 to 2 and
// 2 to 3 in the map, 1 gives 2 and not 3, so choices that swap two ids work.
int mapped(const std::map<int, int>& map, int id) {
  const auto it = map.find(id);
  return it == map.end() ? id : it->second;
}

// Alert attributes and the mail fetch settings are kept as read until their
// records exist; they are told apart by name as the writer does.
bool isAlertAttribute(const KeptAttribute& attribute) { return attribute.name.contains(QLatin1String("alert")); }

// The attributes of one group (alerts or not) that `to` takes from `from` when it has none of its own.
void takeKeptGroup(FolderNode& to, const FolderNode& from, bool alerts) {
  // All or nothing: a single attribute of the group in `to` keeps out the whole group of `from`,
  // so the settings of two folders are never mixed within a group. The other group is decided by a
  // call of its own.
  for (const KeptAttribute& attribute : to.keptAttributes) {
    if (isAlertAttribute(attribute) == alerts) return;
  }
  for (const KeptAttribute& attribute : from.keptAttributes) {
    if (isAlertAttribute(attribute) == alerts) to.keptAttributes.push_back(attribute);
  }
}

}  // namespace

FlowImport::FlowImport(SettingsFile& target, const QByteArray& bytes, FlowImportOptions options)
    : target_(target), options_(std::move(options)) {
  if (bytes.size() > maxFileBytes) throwW("The flow file is too large (%lli bytes)", static_cast<long long>(bytes.size()));
  // An empty import folder is accepted here; it becomes an error only when the file turns out to
  // use relative paths.
  if (!options_.importFolder.isEmpty()) {
    if (!localPathProblem(options_.importFolder).isEmpty()) {
      throwAt(options_.importFolder, "The flow import folder %s must be an absolute path", options_.importFolder);
    }
    // cleanPath drops a final separator, so the separator is added after it: "/data/x/../in/"
    // becomes "/data/in" and then "/data/in/". expandBasePath joins its text directly to this.
    options_.importFolder = platform::withTrailingSeparator(QDir::cleanPath(options_.importFolder));
  }

  QString error;
  auto document = loadXMLFromBuffer(bytes, &error);
  // A document that does not parse and one without a root element both end up with a null root and
  // the same error.
  xmlNode* root = document ? xmlDocGetRootElement(document.get()) : nullptr;
  if (!root) {
    debugLog("flow import: %s", error);
    throwW("Could not parse xml file");
  }
  if (!isNamed(root, "vandrel_flow")) throwW("XML file is not a Vandrel flow");
  // Changes the parsed document in place, so it has to run before the document is written out
  // again for the scratch model below.
  preparePaths(root, options_.importFolder);
  {
    // The program's own folders: its folder, the import folder and the
    // local folders the configuration already has (not those of the file).
    programFolders_ = QStringList{target_.programFolder(), options_.importFolder};
    FlowModel& model = target_.model();
    std::lock_guard lock(model.foldersLock);
    for (const auto& folder : model.folders()) {
      if (!folder->isFtp()) programFolders_.append(folder->path());
    }
    checkSynchronizeFiles(root, programFolders_);
    programFolder_ = target_.programFolder();
    // Drops the first entry, the program's own folder, which programFolder_ holds separately;
    // ReachPlaces is given the two apart. The program's folder must therefore stay first in the
    // list.
    ownFolders_ = programFolders_.mid(1);
  }
  {
    // In a block of its own, so foldersLock is released before quorvaneListsLock is taken and the
    // two are not held together here.
    FlowModel& model = target_.model();
    std::lock_guard lock(model.quorvaneListsLock);
    statusCodes_ = chooseRecords(fileRecords(root, "statuscodes", "statuscode"), model.statusCodes,
                                 [](const statusCodeType& code) { return code.name; },
                                 "Please create at least 1 statuscode in Quorvane (with permission for Vandrel)");
    projectGroups_ = chooseRecords(fileRecords(root, "projectgroups", "projectgroup"), model.projectGroups,
                                   [](const serverFolderType& group) { return group.name; },
                                   "Please create at least 1 project group in Quorvane (with permission for Vandrel)");
  }

  xmlChar* prepared = nullptr;
  int preparedSize = 0;
  // Writes out the changed document, so that loadXMLData reads the expanded paths and not the
  // bytes passed in.
  xmlDocDumpMemoryEnc(document.get(), &prepared, &preparedSize, "UTF-8");
  const QByteArray text(reinterpret_cast<const char*>(prepared), preparedSize);
  // The QByteArray above has copied the text, so libxml's buffer can be freed at once.
  xmlFree(prepared);

  // The file is read into a model of its own: its folder and template
  // numbers are those of the file, and the configuration stays untouched.
  scratch_ = std::make_unique<FlowModel>();
  scratchFields_ = std::make_unique<MetaFieldList>();
  scratchFields_->makeBuiltIns();
  scratchFile_ =
      std::make_unique<SettingsFile>(*scratch_, *scratchFields_, target_.dataFileWriter(), QString(), QString());
  // Lets the scratch file read action elements with the same hook as the target, so both build the
  // same kinds of action. makeAction in remapQuorvaneIds is called on this file too.
  scratchFile_->hooks().readAction = target_.hooks().readAction;
  scratchFile_->draft().importfolder = options_.importFolder;
  flow_ = std::make_unique<FlowGroup>();
  // A plain pointer that outlives the ownership: adopt() moves flow_ into the target's tree, and
  // finish() still returns the flow through this one.
  flowNode_ = flow_.get();
  // Set only for the length of the load and cleared before the result is looked at, so that it
  // does not remain when a bad result throws.
  scratch_->importFlow = flow_.get();
  const int result = scratchFile_->loadXMLData(text);
  scratch_->importFlow = nullptr;
  switch (result) {
    case settingsReadFlowFile:
      break;
    case settingsReadNotAFlowFile:
      throwW("XML file is not a Vandrel flow");
    case settingsReadNoImportFolder:
      throwW("Flow uses relative paths, please select flow import folder in options->temp");
    default:
      throwW("Could not parse xml file");
  }
  for (const QString& failFolder : scratchFile_->failFolders()) failFolders_.append(failFolder);

  for (const auto& folder : scratch_->folders()) {
    // Positions in other flows belong to the exporting configuration.
    folder->flowPoints.clear();
    if (!folder->isFtp()) folder->name = platform::withTrailingSeparator(folder->name);
  }
  // The paths are checked first, so judging and matching work on paths that passed. Everything
  // read so far is in the scratch model; an exception from here leaves the target's folders and
  // flows as they were.
  checkPaths();
  judgeActions();
  preselectFolders();
  debugLog("flow import: flow %s read with %i folders, %i status codes, %i project groups", flow_->name,
           int(folders_.size()), int(statusCodes_.size()), int(projectGroups_.size()));
}

FlowImport::~FlowImport() = default;

QByteArray readFlowFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throwAt(path, "Could not open %s", path);
  // Tested before the read, so that an oversized file is not brought into memory. The constructor
  // repeats the limit for bytes that come from elsewhere.
  if (file.size() > FlowImport::maxFileBytes) throwAt(path, "The flow file %s is too large", path);
  const qint64 size = file.size();
  const QByteArray bytes = file.read(size);
  // A short read counts as a failure; otherwise a truncated file would go on to the parser and
  // fail there with a less fitting message.
  if (bytes.size() != size) throwAt(path, "Could not read from file %s", path);
  return bytes;
}

void FlowImport::checkPaths() const {
  const auto& folders = scratch_->folders();
  for (const auto& folder : folders) {
    const FolderSettings& s = folder->settings;
    if (folder->isFtp()) {
      if (s.ftpfolder.isEmpty() || hasControlCharacters(s.ftpfolder) || hasControlCharacters(s.ftphostname)) {
        throwW("The FTP folder %s of the flow file is not a valid path", describe(*folder));
      }
    } else {
      if (const QString problem = localPathProblem(folder->name); !problem.isEmpty()) {
        throwW("The folder path %s of the flow file %s", folder->name, problem);
      }
      // A remote folder has a second local path in `ftpfolder`, which must pass the same rule as
      // its name.
      if (s.remote) {
        if (const QString problem = localPathProblem(s.ftpfolder); !problem.isEmpty()) {
          throwW("The folder path %s of the flow file %s", s.ftpfolder, problem);
        }
      }
    }
    for (const auto& other : folders) {
      // Stops at the folder itself, so each pair is compared once: of A, B and C, B is held
      // against A, and C against A and B.
      if (other.get() == folder.get()) break;
      if (sameFolder(*other, *folder)) throwW("The flow file holds the folder %s twice", describe(*folder));
    }
  }
  for (const QString& failFolder : failFolders_) {
    if (const QString problem = localPathProblem(failFolder); !problem.isEmpty()) {
      throwAt(failFolder, "The fail folder %s of the flow file %s", failFolder, problem);
    }
  }
}

// Judged on the actions the model made of the file, as the engine will run them.
void FlowImport::judgeActions() {
  // Fills actionReach_ once, from the constructor. The lines that depend on the chosen folders are
  // not stored but worked out by each call of reach().
  const ReachPlaces places(programFolder_, ownFolders_);
  for (const auto& folder : scratch_->folders()) {
    for (templateType* node : templatesOf(*folder)) {
      for (const ActionNodeBase* action : node->actions()) appendActionReach(*action, places, actionReach_);
    }
  }
}

void FlowImport::preselectFolders() {
  FlowModel& model = target_.model();
  std::lock_guard lock(model.foldersLock);
  for (const auto& imported : scratch_->folders()) {
    FlowImportFolder row;
    row.imported = imported.get();
    // The last match wins, as for the status codes. A row that finds none keeps no existing
    // folder, which the other methods take to mean that the imported folder is added as a new one.
    for (auto it = model.folders().rbegin(); it != model.folders().rend(); ++it) {
      if (sameFolder(**it, *imported)) {
        row.existing = it->get();
        break;
      }
    }
    folders_.push_back(row);
  }
}

QStringList FlowImport::reach() const {
  QStringList lines = actionReach_;
  QStringList folders;
  for (const FlowImportFolder& row : folders_) {
    const FolderNode& folder = *row.imported;
    // A row joined to an existing folder adds nothing, since that folder belongs to the
    // configuration already. The result therefore changes with the choices and has to be asked for
    // again after each change.
    if (row.existing) continue;
    for (const folderAlertStruct& alert : folder.alerts) {
      // A sound alert's `to` is not counted as a destination. A URL alert can give two lines, one
      // for `to` and one for its text, which is tested next.
      if (!alert.to.trimmed().isEmpty() && alert.kind != alertSound) {
        lines << QStringLiteral("destination %1 (alert of folder %2)").arg(alert.to.trimmed(), describe(folder));
      }
      if (alert.kind == alertUrl && !alert.text.trimmed().isEmpty()) {
        lines << QStringLiteral("destination %1 (alert of folder %2)").arg(alert.text.trimmed(), describe(folder));
      }
    }
    if (folder.isFtp()) {
      // Data the flow puts there leaves the machine.
      lines << QStringLiteral("FTP folder ftp://%1:%2%3")
                   .arg(folder.settings.ftphostname)
                   .arg(folder.settings.ftpport)
                   .arg(folder.settings.ftpfolder);
      continue;
    }
    folders << folder.name;
    if (folder.settings.remote) folders << folder.settings.ftpfolder;
  }
  // Fail folders belong to no row, so they are tested whichever existing folders are chosen.
  folders << failFolders_;
  const ReachPlaces places(programFolder_, ownFolders_);
  for (const QString& path : folders) {
    if (!path.isEmpty() && !places.inside(places.resolved(path))) {
      const QString line = QStringLiteral("folder ") + path;
      // A path can be both a folder and a fail folder; it is listed once.
      if (!lines.contains(line)) lines << line;
    }
  }
  return lines;
}

// With no records in the file the loops find nothing to object to and the answer is true.
bool FlowImport::allMatched() const {
  for (const auto* list : {&statusCodes_, &projectGroups_}) {
    for (const FlowImportChoice& choice : *list) {
      if (!choice.sameName) return false;
    }
  }
  return true;
}

void FlowImport::replaceInFolderPaths(const QString& search, const QString& replace) {
  if (search.isEmpty()) return;
  QString replacement = replace;
  // "\", "/" and ":" are left alone, since the replacement may itself be a piece of a path:
  // "D:/new?" becomes "D:/new_".
  for (const QChar c : {u'?', u'<', u'>', u'*', u'|', u'"'}) replacement.replace(c, QLatin1Char('_'));
  std::vector<std::pair<FolderNode*, QString>> changes;
  for (const FlowImportFolder& row : folders_) {
    FolderNode& folder = *row.imported;
    if (folder.isFtp()) continue;
    // Replaces the first occurrence only, whatever its case: "old" to "new" turns "/Old/old/" into
    // "/new/old/".
    const qsizetype at = folder.name.indexOf(search, 0, Qt::CaseInsensitive);
    if (at < 0) continue;
    const QString path = platform::withTrailingSeparator(QString(folder.name).replace(at, search.size(), replacement));
    if (const QString problem = localPathProblem(path); !problem.isEmpty()) throwAt(path, "The folder path %s %s", path, problem);
    // Changes are collected first and applied after the loop, so one bad path throws before any
    // folder is renamed. Whether a new path clashes with an existing folder is left to validate().
    changes.emplace_back(&folder, path);
  }
  for (const auto& [folder, path] : changes) {
    // A description that merely repeats the path follows it; one written by hand stays. The
    // comparison needs the old name, so it comes before the renaming.
    if (folder->settings.description.compare(folder->name, Qt::CaseInsensitive) == 0) folder->settings.description = path;
    folder->name = path;
  }
}

// Gives every row its own error text, or clears it, and does not stop at the first bad row, so
// that all problems can be shown together. The branches are ordered, and only the first that
// applies to a row is reported.
bool FlowImport::validate() {
  FlowModel& model = target_.model();
  std::lock_guard lock(model.foldersLock);
  bool valid = true;
  for (auto row = folders_.rbegin(); row != folders_.rend(); ++row) {
    row->error.clear();
    const FolderNode& imported = *row->imported;
    if (!row->existing) {
      // Can happen although preselectFolders pairs equal folders, for instance after
      // replaceInFolderPaths has given the row a path that is already in use.
      for (const auto& existing : model.folders()) {
        if (sameFolder(*existing, imported)) row->error = QStringLiteral("You cannot create a folder that allready exists in Vandrel");
      }
    } else if (imported.isSourceFolder() && row->existing->isSourceFolder()) {
      row->error = QStringLiteral("Both new and existing folder are source folders");
    } else if (imported.isSourceFolder() && !options_.joinSourceFolders) {
      row->error = QStringLiteral("The flow's filename templates would be added to the existing folder");
    } else if (imported.isSourceFolder() && !reach().isEmpty()) {
      // The existing folder runs in its own flow: the stop of the imported one would not hold them.
      row->error = QStringLiteral(
          "The flow reaches outside the program's folders: its filename templates cannot join an existing folder, "
          "whose flow would run them");
    } else {
      // Compares with the rows after this one only, so of two equal choices the earlier row gets
      // the error: if rows 1 and 3 name the same folder, row 1 is marked and row 3 stays clear.
      for (auto other = folders_.rbegin(); other != row; ++other) {
        if (other->existing == row->existing) row->error = QStringLiteral("The existing folder is chosen twice");
      }
    }
    valid = valid && row->error.isEmpty();
  }
  return valid;
}

FlowGroup& FlowImport::finish() {
  if (finished_) throwW("The flow %s has been imported already", flowNode_->name);
  // Repeated even if the caller has validated before, because choices, paths or the configuration
  // may have changed since.
  if (!validate()) {
    QStringList lines;
    for (const FlowImportFolder& row : folders_) {
      if (!row.error.isEmpty()) lines.append(describe(*row.imported) + QStringLiteral(": ") + row.error);
    }
    throwW("The flow cannot be imported as chosen:\n%s", lines.join(QLatin1Char('\n')));
  }
  // Decided before the new folders exist, on the paths as finally chosen.
  if (!reach().isEmpty()) flowNode_->stopped = true;
  // The order matters: creating directories can fail and comes while the target is still
  // untouched, the ids are changed while the actions are still in the scratch model, and adopt()
  // comes last. Directories made before a failure stay on disk.
  createFoldersOnDisk();
  remapQuorvaneIds();
  adopt();
  return *flowNode_;
}

void FlowImport::createFoldersOnDisk() const {
  if (!options_.createFolders) return;
  QStringList paths;
  for (const FlowImportFolder& row : folders_) {
    // Joined folders are left alone, and FTP folders have no local directory. The fail folders are
    // added below regardless of the choices.
    if (!row.existing && !row.imported->isFtp()) paths.append(row.imported->name);
  }
  paths.append(failFolders_);
  for (const QString& path : paths) {
    // Network paths are the network's business.
    if (path.startsWith(QStringLiteral("//"))) continue;
    // mkpath creates missing parents too and also succeeds when the directory is there already, so
    // repeated paths do no harm.
    if (!QDir().mkpath(path)) throwAt(path, "Could not create folder %s", path);
    debugLog("flow import: folder %s is there", path);
  }
}

// Status codes and project groups are ids inside the actions' elements: each
// action whose element refers to a remapped id is made anew from its element
// with the chosen ids, so every action class takes part alike.
void FlowImport::remapQuorvaneIds() {
  std::map<int, int> statusMap, groupMap;
  // If the file lists an id twice, the later record's choice replaces the earlier one.
  for (const FlowImportChoice& choice : statusCodes_) statusMap[choice.fileId] = choice.chosenId;
  for (const FlowImportChoice& choice : projectGroups_) groupMap[choice.fileId] = choice.chosenId;

  // The actions write the numbers of the file's folder list, which the
  // rebuilt actions resolve again.
  int number = 0;
  for (const auto& folder : scratch_->folders()) folder->id = ++number;
  for (const auto& folder : scratch_->folders()) {
    for (templateType* node : templatesOf(*folder)) {
      // Changed before the actions are handled, because a rebuilt action receives the template's
      // new status id through its context.
      node->statusid = mapped(statusMap, node->statusid);
      for (ActionNodeBase* action : node->actions()) {
        action->refreshStoredIds();
        QString text;
        action->writeElement(text);
        QString error;
        auto document = loadXMLFromBuffer(text.toUtf8(), &error);
        xmlNode* element = document ? xmlDocGetRootElement(document.get()) : nullptr;
        // An action that cannot be read back, or made anew further down, stays in place with the
        // file's ids; the import goes on and only the log tells.
        if (!element) {
          debugLog("flow import: the element of action %s could not be read back: %s", action->name, error);
          continue;
        }
        bool changed = false;
        // Returning nullopt leaves a reference as written. Kinds other than the two mapped here
        // have no map and are passed over, as are values that are no number or map to themselves.
        forEachReference(element, [&](const ActionReferenceSite& site, const QString& value) -> std::optional<QString> {
          const std::map<int, int>* map = site.kind == ActionReference::statusCode     ? &statusMap
                                          : site.kind == ActionReference::projectGroup ? &groupMap
                                                                                       : nullptr;
          const auto id = scanInteger(value);
          if (!map || !id || mapped(*map, int(*id)) == *id) return std::nullopt;
          changed = true;
          return QString::number(mapped(*map, int(*id)));
        });
        // Actions without a changed id keep their object; only the others are replaced.
        if (!changed) continue;
        ActionElementContext context;
        context.templateStatusId = node->statusid;
        context.folderCount = number;
        std::unique_ptr<ActionNodeBase> rebuilt = scratchFile_->makeAction(element, context);
        if (!rebuilt) {
          debugLog("flow import: action %s could not be made anew, its ids stay as in the file", action->name);
          continue;
        }
        // The new action holds folder numbers from its element and is linked against scratch_,
        // whose folders were numbered for this at the top.
        rebuilt->linkAfterRead(*scratch_);
        const auto& children = node->children();
        // The position is taken before the old action is removed, so the new one gets the same
        // place and the order of the template's actions is kept.
        const std::size_t position = std::size_t(std::find(children.begin(), children.end(), action) - children.begin());
        const std::unique_ptr<FlowNode> replaced = takeChild(*node, action);
        // The plain pointer must be fetched before the move, which leaves `rebuilt` empty.
        FlowNode* added = rebuilt.get();
        insertChild(*node, added, std::move(rebuilt), position);
      }
    }
  }
}

void FlowImport::adopt() {
  FlowModel& model = target_.model();
  // Takes both locks in one step, which avoids a deadlock with code that takes them in another
  // order, and holds them until the flow is fully joined.
  std::scoped_lock lists(model.foldersLock, model.filenameTemplatesLock);

  // Filename templates: a definition equal to an existing one is replaced by it.
  std::vector<filenameTemplateType*> definitions;
  // The pointers are gathered first because the loop below takes templates out of the list they
  // come from.
  for (const auto& definition : scratch_->filenameTemplates()) definitions.push_back(definition.get());
  for (filenameTemplateType* definition : definitions) {
    filenameTemplateType* existing = nullptr;
    for (const auto& candidate : model.filenameTemplates()) {
      // Looks at the target's list as it is by now, including templates appended in earlier
      // rounds, so two equal definitions within the file end up as one. Without a break, the last
      // equal one wins.
      if (sameDefinition(*candidate, *definition)) existing = candidate.get();
    }
    if (!existing) {
      model.appendFilenameTemplate(scratch_->takeFilenameTemplate(*definition));
      continue;
    }
    for (const auto& folder : scratch_->folders()) {
      for (templateType* node : templatesOf(*folder)) {
        if (node->filenameTemplate == definition) node->filenameTemplate = existing;
      }
    }
  }

  // Folder links: the chosen existing folders, and the configuration's own
  // placeholders for those of the import's model.
  std::vector<std::pair<FolderNode*, FolderNode*>> pairs{{&scratch_->noFolder(), &model.noFolder()},
                                                         {&scratch_->defaultFolder(), &model.defaultFolder()}};
  for (const FlowImportFolder& row : folders_) {
    // Only rows joined to an existing folder need a pair. New folders move over as the same
    // objects, so links to them stay as they are, and `paired` returns them unchanged.
    if (row.existing) pairs.emplace_back(row.imported, row.existing);
  }
  const auto paired = [&](FolderNode* folder) {
    for (const auto& [from, to] : pairs) {
      if (folder == from) return to;
    }
    return folder;
  };
  for (const auto& folder : scratch_->folders()) {
    for (templateType* node : templatesOf(*folder)) {
      for (ActionNodeBase* action : node->actions()) {
        // All links have to be turned before the folders are moved: a paired folder stays in
        // scratch_ and is destroyed with it, and a link still pointing there would dangle.
        for (const auto& [from, to] : pairs) action->replaceFolder(*from, *to);
      }
    }
    for (const auto& link : folder->virtualActions()) link->destination = paired(link->destination);
    for (FolderNode*& other : folder->synchronizeFolders) other = paired(other);
    folder->virtualSources.clear();
    folder->errorReceiver = nullptr;
  }

  for (auto row = folders_.rbegin(); row != folders_.rend(); ++row) {
    FolderNode& imported = *row->imported;
    if (!row->existing) continue;
    FolderNode& existing = *row->existing;
    for (templateType* node : templatesOf(imported)) {
      std::unique_ptr<FlowNode> owned = takeChild(imported, node);
      // Added at the end, so the existing folder's own templates keep their place before the
      // imported ones.
      insertChild(existing, node, std::move(owned), existing.children().size());
    }
    // Walks a copy of the list, since removeLink takes the entries out of the one it was made
    // from.
    for (virtualAction* link : [&] {
           std::vector<virtualAction*> links;
           for (const auto& l : imported.virtualActions()) links.push_back(l.get());
           return links;
         }()) {
      existing.addVirtualAction(imported.removeLink(link));
    }
    const auto& children = flow_->children();
    if (const auto at = std::find(children.begin(), children.end(), &imported); at != children.end()) {
      const std::size_t position = std::size_t(at - children.begin());
      takeChild(*flow_, &imported);
      FlowNode* owner = existing.parent;
      // The existing folder takes the imported one's place in the flow. A null owner is passed
      // because the model's folder list owns the folder; the flow merely shows it.
      insertChild(*flow_, &existing, nullptr, position);
      if (owner) {
        // Shown in a second flow: its position there is a flow point.
        existing.parent = owner;
        FlowPoint& point = existing.getFlowPoint(flow_.get());
        point.x = imported.flowx;
        point.y = imported.flowy;
      } else {
        existing.flowx = imported.flowx;
        existing.flowy = imported.flowy;
      }
    }
    // The existing folder's own settings win; the imported ones only fill a group that is empty
    // there, separately for alerts and for the rest.
    takeKeptGroup(existing, imported, true);
    takeKeptGroup(existing, imported, false);
    debugLog("flow import: folder %s of the flow is the existing folder %s", describe(imported), describe(existing));
  }

  for (const FlowImportFolder& row : folders_) {
    if (row.existing) continue;
    // Comes after all links are turned and the joined folders emptied, so what moves over no
    // longer refers to folders that stay behind.
    model.appendFolder(scratch_->takeFolder(*row.imported));
    debugLog("flow import: new folder %s", describe(*row.imported));
  }
  // What is left of the import's folders (the paired ones) goes with its model.

  if (options_.automatic) {
    const std::vector<FlowGroup*> flows = model.flows();
    // Removes an empty first flow called "new flow" during an automatic import. This is done
    // before the imported flow is added, which could otherwise be taken for it if it bears that
    // name and has no folders.
    if (!flows.empty() && flows.front()->name.compare(QStringLiteral("new flow"), Qt::CaseInsensitive) == 0 &&
        !flows.front()->hasChildren()) {
      removeFlowNode(model, *flows.front(), nullptr, false);
    }
  }
  FlowGroup& added = static_cast<FlowGroup&>(addFlowNode(model.root(), std::move(flow_)));
  // Also made current without the option when the model has no current flow.
  if (options_.makeCurrent || !model.currentFlow) model.currentFlow = &added;
  // The numbers given in the scratch model may be in use here already, so everything is numbered
  // anew once the flow and its folders are in place.
  renumberFlowObjects(model);
  finished_ = true;
}
