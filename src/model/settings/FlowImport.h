// Import of a flow file into a configuration. The file is read, checked and
// held apart from the configuration (a model of its own) while the choices
// are made: for each of the file's folders an existing folder of the
// configuration or a new one, and for each of its status codes and project
// groups an existing one. Finishing creates the new folders on disk, points
// the flow's actions at the chosen records and adopts the flow, its new
// folders and its new filename templates into the configuration. Until then
// the configuration is not touched, and a failure leaves it as it was.
//
// A flow file is outside input: it is parsed without network access or
// entities, a "?basepath?" path must stay inside the import folder, folder
// paths must be absolute without "..", a prefix list's synchronize file lies
// inside the program's folders without a link leading elsewhere, and an
// existing folder keeps its own settings. A flow that runs a program or a
// script, or names a style sheet, file or folder outside the program's
// folders (reach()), is adopted stopped: it runs only once someone has
// looked at what it names and started it.
//
// Runs on the thread that may change the configuration, while processing is
// stopped.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class FlowGroup;
class FlowModel;
class FolderNode;
class MetaFieldList;
class SettingsFile;

struct FlowImportOptions {
  // Replaces "?basepath?" in the file's paths; an absolute folder. Empty: a
  // flow with relative paths is refused.
  QString importFolder;
  // The imported flow becomes the current flow.
  bool makeCurrent = true;
  // Finishing without an operator: an empty first flow named "new flow" gives
  // way to the imported one.
  bool automatic = true;
  // New local folders and the fail folders are created on disk.
  bool createFolders = true;
  // A source folder of the file may be paired with an existing folder, which
  // then takes its filename templates. Off, such a pairing is an error: an
  // existing folder must not start processing files unasked.
  bool joinSourceFolders = false;
};

// One folder of the file and what becomes of it.
struct FlowImportFolder {
  FolderNode* imported = nullptr;  // held by the import until it finishes
  FolderNode* existing = nullptr;  // the chosen folder of the configuration; null: a new folder
  QString error;                   // set by validate()
};

// One status code or project group of the file and the record chosen for it.
struct FlowImportChoice {
  int fileId = 0;
  QString fileName;
  int chosenId = 0;
  QString chosenName;
  bool sameName = false;  // the choice has the file's name (else the first record was taken)
  std::optional<std::pair<int, int>> fileColors;  // a status code's background and text in the file, 0x00BBGGRR
};

// The bytes of a flow file. Throws a CWException: "Could not open %s",
// "The flow file %s is too large" (past FlowImport::maxFileBytes),
// "Could not read from file %s".
QByteArray readFlowFile(const QString& path);

class FlowImport {
 public:
  // Upper bound of a flow file.
  static constexpr qsizetype maxFileBytes = 64 * 1024 * 1024;

  // Reads and checks the file; each folder gets the last existing folder of
  // the same path as its choice (else a new one), each status code and project
  // group the last existing one of the same name (else the first). Throws a
  // CWException with the reason; nothing of `target` changes.
  FlowImport(SettingsFile& target, const QByteArray& bytes, FlowImportOptions options);
  ~FlowImport();
  FlowImport(const FlowImport&) = delete;
  FlowImport& operator=(const FlowImport&) = delete;

  // The flow read from the file (after finish(): the adopted flow).
  const FlowGroup& flow() const { return *flowNode_; }
  std::vector<FlowImportFolder>& folders() { return folders_; }
  std::vector<FlowImportChoice>& statusCodes() { return statusCodes_; }
  std::vector<FlowImportChoice>& projectGroups() { return projectGroups_; }
  // True when every status code and project group found one of its name.
  bool allMatched() const;
  // What the flow reaches (FlowReach.h), judged on the actions as the
  // engine reads them: the programs and scripts it runs, the style sheets,
  // documents, files and folders it names outside the import folder and the
  // configuration's folders, and where its data leaves the machine, one line
  // each ("program /bin/sh -c ...", "folder /srv/in/"); folders as now chosen.
  QStringList reach() const;

  // Search and replace in the paths of the file's local folders: the first
  // occurrence of `search` (any case) becomes `replace`, in which ? < > * |
  // and " become "_"; the path keeps a final "/", and a description that
  // was the old path follows it. A path that would no longer be absolute
  // or would lead out with ".." is refused (CWException) and nothing changes.
  void replaceInFolderPaths(const QString& search, const QString& replace);
  // Sets each row's error; true when every row is valid.
  bool validate();
  // Adopts the flow into the configuration and returns it, stopped when
  // reach() names anything. Throws when a row
  // is invalid or a folder cannot be created; the configuration is unchanged then.
  FlowGroup& finish();

 private:
  void checkPaths() const;
  void judgeActions();
  void preselectFolders();
  void createFoldersOnDisk() const;
  void remapQuorvaneIds();
  void adopt();

  SettingsFile& target_;
  FlowImportOptions options_;
  std::unique_ptr<FlowModel> scratch_;
  std::unique_ptr<MetaFieldList> scratchFields_;
  std::unique_ptr<SettingsFile> scratchFile_;
  std::unique_ptr<FlowGroup> flow_;
  FlowGroup* flowNode_ = nullptr;
  std::vector<FlowImportFolder> folders_;
  std::vector<FlowImportChoice> statusCodes_;
  std::vector<FlowImportChoice> projectGroups_;
  QStringList failFolders_;
  QStringList programFolders_;
  // Where the paths of the flow are judged (see FlowReach.h).
  QString programFolder_;
  QStringList ownFolders_;
  QStringList actionReach_;
  bool finished_ = false;
};
