// The configuration check: walks every flow and collects what would stop
// files from being processed, each message with the node it concerns. With a
// window the messages go to the error list; without one (service, headless)
// every message is a line of the user log. The collector always keeps the
// messages too, so callers and tests can read them back.
//
// Threads: runs on the main thread, or, in service mode, on the scheduler's
// thread before any worker was started (ConfigurationGate). It never changes
// the process's current folder: folders are tested by their full paths, so
// workers that use relative paths are not disturbed.
#pragma once

#include "model/flow/PathProbes.h"
#include "platform/Format.h"

#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class FlowGroup;
class FlowModel;
class FlowNode;
class FolderNode;
struct PitstopResources;

// The root settings the check looks at.
namespace platform::standin {
class DistillerProfiles;
}

struct CheckSettings {
  QString defaultFailFolder;
  bool enableBackup = false;
  QString backupFolder;
  QString indesignFontsFolder;
  // The fonts folder shared by the Adobe applications.
  QString adobeFontsFolder;
  QString tempFolder;
  // The current temporary sub folder and the intake's choice of a new one.
  QString currentTempFolder;
  std::function<void()> renewTempSubFolder;
  // Command-line switch -superdebug: missing folders are only warnings.
  bool superdebug = false;
  // Global options the action checks read.
  bool itemCodeUnique = false;          // Options->XML
  QString indesignActivationFolder;     // Options->Edit
  bool smsAccountSet = false;           // alert SMS user name and password both set
  bool ghostscriptInstalled = false;
  // Distiller's job-options list (null: none).
  std::shared_ptr<const platform::standin::DistillerProfiles> distillerProfiles;
  // The PitStop installation's profiles and Action Lists; none when not set.
  std::shared_ptr<const PitstopResources> pitstop;
  // The Photoshop worker's enabled flag: cleared when a check starts, set by
  // the check of a Convert action that Photoshop performs.
  std::shared_ptr<std::atomic<bool>> photoshopEnabled;
};

// One collected message.
struct CheckMessage {
  QString text;
  FlowNode* node = nullptr;
  bool isError = false;
  bool counts = false;  // an error outside stopped flows
};

class CErrorCheck {
 public:
  static constexpr qsizetype maxMessage = 10000;
  // GUI message code: redraw the flow diagram with the error marks.

  // What belongs to other parts of the program.
  struct Hooks {
    // The Fetch Mail settings' own check (it creates the folder's mail-fetch
    // worker); returns whether the folder has Fetch Mail settings.
    std::function<bool(FolderNode&, CErrorCheck&)> checkMailFetch;
    // True when the node has an icon path whose icon could not be loaded
    // (asked only while a flow view exists).
    std::function<bool(const FlowNode&)> iconMissing;
    // Each message as it is added while collecting (the error list).
    std::function<void(const CheckMessage&)> showLine;
  };

  CErrorCheck(FlowModel& model, CheckSettings settings = {}, Hooks hooks = {});

  // The whole check; true when it found an error that counts (outside
  // stopped flows). `showDialog` collects into the error list when a window
  // exists; otherwise the messages go to the user log.
  bool Error(bool showDialog);
  // Runs the node's own check, then its children's, in order.
  void checkNode(FlowNode& node);
  // Checks one node again after it was edited (an action's sheet closed):
  // its mark is cleared and its own check runs. True when that reported an
  // error (the caller then checks everything again); otherwise the marks of
  // its template and flow are cleared too, so its red mark goes at once.
  bool recheckNode(FlowNode& node);

  void add(const QString& text, FlowNode* node, bool isError);
  template <class... Args>
  void warning(FlowNode* node, bool isError, const char* format, const Args&... args) {
    add(platform::formatText(format, args...).left(maxMessage), node, isError);
  }
  template <class... Args>
  void error(FlowNode* node, const char* format, const Args&... args) {
    errorSet = true;
    add(platform::formatText(format, args...).left(maxMessage), node, true);
  }

  // "Could not load icon %s" when the node's icon is missing.
  void checkIcon(FlowNode& node);
  // The folder's Fetch Mail settings checked; false when it has none.
  bool checkMailFetch(FolderNode& folder);

  // Without a window the messages are user-log lines; a caller that repeats
  // the check (the service's gate) turns that off and logs what changed.
  void setLogLines(bool logLines) { logLines_ = logLines; }

  // The file-system questions of this check (PathProbes), and the answers
  // a worker probed before.
  PathProbes& probes() { return probes_; }
  void setProbes(PathProbes probes) { probes_ = std::move(probes); }

  FlowModel& model() { return model_; }
  const CheckSettings& settings() const { return settings_; }
  void setSettings(CheckSettings settings) { settings_ = std::move(settings); }
  const std::vector<CheckMessage>& messages() const { return messages_; }
  const QStringList& missingFolders() const { return missingFolders_; }
  bool hasError() const { return hasError_; }
  int stoppedCount() const { return stoppedCount_; }
  FlowGroup* currentFlow() const { return currentFlow_; }

  // Network paths ("//host/...") are not tested: the network may be down
  // while the program starts.
  static bool isNetworkPath(const QString& path);

  // Flags of a pass, set by the node checks.
  bool indesignNeeded = false;
  bool monitoringUsed = false;
  std::array<bool, 4> actionFlags{};
  bool errorSet = false;

 private:
  void reset();
  void addMissingFolder(const QString& path);

  FlowModel& model_;
  CheckSettings settings_;
  Hooks hooks_;
  PathProbes probes_;
  bool collect_ = false;
  bool logLines_ = true;
  bool hasError_ = false;
  bool anyMessage_ = false;
  int stoppedCount_ = 0;
  FlowGroup* currentFlow_ = nullptr;
  std::vector<CheckMessage> messages_;
  QStringList missingFolders_;
};
