/*
 * Runs the configuration check over the whole flow tree and decides whether any error stands.
 * Error resets the state, checks the general options, walks the tree with checkNode, then probes
 * the folders and reports the missing ones. The checker passes itself to each node's check, and
 * add turns a message into a line, marks the nodes concerned and counts it. The flow being walked
 * is shared state that add uses to name and mark the right flow, so nodes must be visited through
 * checkNode or recheckNode.
 */
#include "model/flow/CErrorCheck.h"

#include "app/Logs.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderRoles.h"
#include "platform/GuiChannel.h"

#include <algorithm>

CErrorCheck::CErrorCheck(FlowModel& model, CheckSettings settings, Hooks hooks)
    : model_(model), settings_(std::move(settings)), hooks_(std::move(hooks)) {}

bool CErrorCheck::isNetworkPath(const QString& path) { return path.startsWith(QStringLiteral("//")); }

void CErrorCheck::add(const QString& message, FlowNode* node, bool isError) {
  anyMessage_ = true;
  // The last field says whether the line counts towards the result. It starts equal to isError and
  // is taken back below for a stopped flow.
  CheckMessage line{message, node, isError, isError};
  if (node) {
    node->errorMark = true;
    if (node->type == nodeTypeAction) {
      // The marks climb from an action to its parent and the current flow, so the problem shows on
      // the levels above it.
      if (node->parent) node->parent->errorMark = true;
      if (currentFlow_) currentFlow_->errorMark = true;
    }
    const QString flowName = currentFlow_ ? currentFlow_->name : QString();
    line.text = platform::formatText(node->type == nodeTypeTemplate ? "%s. Template : %s. Group : %s."
                                                                     : "%s. Action : %s. Group : %s.",
                                     message, node->name, flowName);
    FlowGroup* flow = node->type == nodeTypeFlow ? static_cast<FlowGroup*>(node) : node->getFlow();
    if (flow && flow->type == nodeTypeFlow) {
      if (isError) flow->hasError = true;
      // Messages of a stopped flow are still kept and shown, but they are tallied apart and do not
      // make the check fail.
      if (flow->stopped) {
        ++stoppedCount_;
        line.counts = false;
      }
    }
  }
  if (line.counts) hasError_ = true;
  // Lines go either to the display hook or to the log, never both; the list of messages receives
  // them in each case.
  if (collect_) {
    if (hooks_.showLine) hooks_.showLine(line);
  } else if (logLines_) {
    writelog("%s", line.text);
  }
  messages_.push_back(std::move(line));
}

void CErrorCheck::checkIcon(FlowNode& node) {
  if (!node.iconpath.isEmpty() && hooks_.iconMissing && hooks_.iconMissing(node)) {
    warning(&node, false, "Could not load icon %s", node.iconpath);
  }
}

bool CErrorCheck::checkMailFetch(FolderNode& folder) {
  return hooks_.checkMailFetch && hooks_.checkMailFetch(folder, *this);
}

void CErrorCheck::checkNode(FlowNode& node) {
  // A folder placed in several flows is checked once, under the flow that
  // holds it, so that each problem is reported once and names that flow.
  if (node.type == nodeTypeFolder && currentFlow_ && node.parent && node.parent != currentFlow_) return;
  // The node's marks are cleared before its own check and before its children are visited, because
  // an error in a child action sets the parent's mark again.
  node.errorTime = 0;
  node.errorMark = false;
  if (node.type == nodeTypeFlow) currentFlow_ = static_cast<FlowGroup*>(&node);
  node.check(*this);
  for (FlowNode* child : node.children()) checkNode(*child);
}

// Checks a single node again without its children, replacing its earlier lines. True means it
// still has an error.
bool CErrorCheck::recheckNode(FlowNode& node) {
  node.errorMark = false;
  std::erase_if(messages_, [&](const CheckMessage& line) { return line.node == &node; });
  currentFlow_ = node.getFlow();
  // The old lines are already gone, so everything from this position on comes from the check that
  // follows.
  const std::size_t before = messages_.size();
  node.check(*this);
  // Any error counts here, also one of a stopped flow: the marks stay then.
  if (std::any_of(messages_.begin() + std::ptrdiff_t(before), messages_.end(),
                  [](const CheckMessage& line) { return line.isError; })) {
    return true;
  }
  if (node.type == nodeTypeAction && node.parent) node.parent->errorMark = false;
  if (currentFlow_) currentFlow_->errorMark = false;
  return false;
}

// The list of missing folders is not touched here; Error clears it itself just before it starts to
// gather them.
void CErrorCheck::reset() {
  indesignNeeded = false;
  monitoringUsed = false;
  actionFlags = {};
  errorSet = false;
  hasError_ = false;
  anyMessage_ = false;
  stoppedCount_ = 0;
  currentFlow_ = nullptr;
  messages_.clear();
}

// Several sources can name the same folder, so paths differing only in case are listed once.
void CErrorCheck::addMissingFolder(const QString& path) {
  if (!missingFolders_.contains(path, Qt::CaseInsensitive)) missingFolders_.append(path);
}

bool CErrorCheck::Error(bool showDialog) {
  reset();
  if (settings_.photoshopEnabled) *settings_.photoshopEnabled = false;
  // Without a window the lines are not sent to the display hook, even when a dialog was asked for.
  collect_ = showDialog && platform::guiChannel().hasWindow();
  {
    std::lock_guard lock(model_.pathsToTestLock);
    // Emptied before the tree walk and read back after it, so paths from an earlier pass are not
    // tested again.
    model_.pathsToTest.clear();
  }
  for (FlowGroup* flow : model_.flows()) {
    flow->errorMark = false;
    flow->hasError = false;
  }

  if (settings_.defaultFailFolder.isEmpty()) {
    error(nullptr, "Please choose a default fail folder under Options->Fail");
  }
  if (settings_.enableBackup) {
    if (settings_.backupFolder.isEmpty()) {
      error(nullptr, "Please disable backup (under options) or choose a backup folder");
    } else if (!probes_.isAccessibleFolder(settings_.backupFolder)) {
      warning(nullptr, false, "Cannot access backup folder %s", settings_.backupFolder);
    }
  }

  checkNode(model_.root());
  currentFlow_ = nullptr;

  if (indesignNeeded) {
    if (settings_.indesignFontsFolder.isEmpty()) {
      error(nullptr, "Please choose a fonts folder for InDesign under Options->Edit");
    }
    if (!probes_.isAccessibleFolder(settings_.adobeFontsFolder)) {
      warning(nullptr, false, "Cannot find indesign/adobe common files font folder");
    }
  }

  missingFolders_.clear();
  QStringList paths;
  {
    std::lock_guard lock(model_.pathsToTestLock);
    // Copied so that the folder probes below run without holding the lock.
    paths = model_.pathsToTest;
  }
  for (auto it = paths.crbegin(); it != paths.crend(); ++it) {
    // Network paths are left out of this probe and are not reported as missing by it.
    if (!isNetworkPath(*it) && !probes_.isAccessibleFolder(*it)) addMissingFolder(*it);
  }
  MissingFailFolders missingFailFolders{[this](const QString& path) { return probes_.exists(path); }, {}};
  updateFolderRoles(model_, model_.root(), &missingFailFolders, false);
  for (const QString& path : missingFailFolders.paths) addMissingFolder(path);

  {
    std::lock_guard lock(model_.foldersLock);
    for (const auto& folder : model_.folders()) {
      const FlowGroup* flow = folder->getFlow();
      // Folders outside a flow, in a stopped flow, not in use or remote cannot make the check fail
      // by being absent.
      if (!flow || flow->stopped || folder->inUse == 0 || folder->settings.remote) continue;
      if (!isNetworkPath(folder->name) && !probes_.isAccessibleFolder(folder->name)) addMissingFolder(folder->name);
    }
  }

  if (settings_.tempFolder.isEmpty()) {
    error(nullptr, "You must define a temporary folder");
  } else if (!probes_.isAccessibleFolder(settings_.tempFolder)) {
    // The branches are ordered: the temporary subfolder is renewed only when its base folder is
    // set and accessible.
    addMissingFolder(settings_.tempFolder);
  } else if (!probes_.isAccessibleFolder(settings_.currentTempFolder) && settings_.renewTempSubFolder &&
             probes_.complete()) {
    // Not while answers are missing: this pass is asked again once they are there.
    settings_.renewTempSubFolder();
  }

  // With superdebug on, missing folders are still listed below but as warnings, so they do not
  // change the result.
  if (!missingFolders_.isEmpty() && !settings_.superdebug) hasError_ = true;
  // Warnings alone pass this point as well, so that the steps below still run; the function then
  // returns false at its end.
  if (!hasError_ && !anyMessage_ && missingFolders_.isEmpty()) {
    debugLog("CErrorCheck::Error returning %i", 0);
    return false;
  }
  // The redraw waits for complete probe answers, as the marks could otherwise rest on a partial
  // pass.
  if (collect_ && probes_.complete()) platform::guiChannel().post(platform::GuiMessage::redrawDiagram, nullptr);
  for (const QString& path : missingFolders_) {
    add(platform::formatText("Missing Folder : %s", path), nullptr, !settings_.superdebug);
  }
  debugLog("CErrorCheck::Error returning %i", int(hasError_));
  return hasError_;
}
