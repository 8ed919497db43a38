/*
 * Keeps a hot folder's settings, flow links, error state and recent files, and builds its info
 * text from them. An error goes to the errorReceiver if another folder is set there; otherwise it
 * is stored here, marks the flow, raises the alerts and tells the window, and clearing takes the
 * same way back. The error text has its own lock, and the poll and mail check times are read
 * atomically when the info text is made. Copying takes over what the operator set, not the state
 * of a running folder.
 */
#include "model/flow/FolderNode.h"

#include "app/Logs.h"
#include "model/flow/FlowGroup.h"
#include "model/flow/FlowModel.h"
#include "model/flow/MailTargetFolders.h"
#include "model/flow/VirtualAction.h"
#include "platform/Clock.h"
#include "platform/GuiChannel.h"
#include "platform/Paths.h"

FolderNode::FolderNode() : FlowNode(nodeTypeFolder) {
  stats.feedsReadTotals = true;
  // The index is the kind, which lets other methods pick a record as alerts[alertEmail].
  for (int kind = 0; kind < int(alerts.size()); ++kind) alerts[std::size_t(kind)].init(kind);
}

FolderNode::~FolderNode() {
  // The target-folder monitor keeps folders with an alert in progress.
  if (const std::shared_ptr<FolderAlertServices> services = FolderAlertServices::of(this)) {
    services->forgetFolder(*this);
  }
}

// Flow points, links, error state and last files are not taken over; the copy starts without them
// and belongs to no model.
std::unique_ptr<FolderNode> FolderNode::copySettings() const {
  auto copy = std::make_unique<FolderNode>();
  copy->text = text;
  copy->name = name;
  copy->itemdescription = itemdescription;
  copy->iconpath = iconpath;
  copy->flowx = flowx;
  copy->flowy = flowy;
  copy->settings = settings;
  for (std::size_t i = 0; i < alerts.size(); ++i) {
    folderAlertStruct& alert = copy->alerts[i];
    // Just the operator's fields are copied: kind and prefix were set by the constructor, and
    // raised and lastSent must start at 0 for the new folder.
    alert.options = alerts[i].options;
    alert.text = alerts[i].text;
    alert.to = alerts[i].to;
    alert.delay = alerts[i].delay;
  }
  return copy;
}

// `owned` is null in every result, because the folder belongs to the model's list and the flow
// merely refers to it. With clearFolders the model's noFolder takes the place of a copy.
NodeCopy FolderNode::duplicate(FlowModel& model, const DuplicateOptions& options) const {
  if (options.clearFolders) return {nullptr, &model.noFolder()};
  std::unique_ptr<FolderNode> copy = copySettings();
  auto replaced = [&](QString text) {
    if (!options.search.isEmpty()) text.replace(options.search, options.replace, Qt::CaseSensitive);
    return text;
  };
  // An FTP folder has its path in ftpfolder, so the replacement goes there. Searching "jobA" and
  // replacing it by "jobB" turns "/in/jobA" into "/in/jobB".
  if (isFtp()) {
    copy->settings.ftpfolder = replaced(settings.ftpfolder);
  } else {
    copy->name = replaced(name);
  }
  // Looked up after the replacement, as the new path decides. If the model already has that folder
  // it is used unchanged and the copy is dropped.
  if (FolderNode* existing = model.findFolderByPath(*copy)) return {nullptr, existing};
  copy->settings.description = replaced(settings.description);
  FolderNode& added = model.appendFolder(std::move(copy));
  return {nullptr, &added};
}

// The level can only rise; a call with the same or a lower level changes nothing, not even
// flowLink.
void FolderNode::setStatusLevel(int level, FlowGroup* flow) {
  if (level <= roleLevel) return;
  // Needs the old roleLevel, so it comes before the assignment: going from 2 to 5 gives true, from
  // 3 to 5 false.
  pureSource = level == 5 && roleLevel < 3;
  roleLevel = level;
  if (flow) flowLink = flow;
}

void FolderNode::updateSeparator() {
  settings.separator = settings.ftpServer && settings.ftpfolder.contains(QLatin1Char('\\')) ? QLatin1Char('\\')
                                                                                         : QLatin1Char('/');
}

namespace {

// The server part of a local path: the host of a "//host/share" path, else
// nothing (the file system decides, see isSameRemoteServer).
QString uncServer(const QString& path) {
  if (!path.startsWith(QStringLiteral("//"))) return {};
  // The search starts behind the two leading slashes, so "//host/share" gives "//host", and
  // "//host" alone is returned whole.
  const qsizetype end = path.indexOf(QLatin1Char('/'), 2);
  return end == -1 ? path : path.left(end);
}

}  // namespace

// FTP folders match by host, user, password and port, and also by folder unless serverOnly is set.
// Other folders match by their whole name or, with serverOnly, by server or volume.
bool FolderNode::isSameRemoteServer(const FolderNode& other, bool serverOnly) const {
  if (settings.remote != other.settings.remote || settings.ftpServer != other.settings.ftpServer) return false;
  if (settings.ftpServer) {
    return settings.ftphostname == other.settings.ftphostname && settings.ftpusername == other.settings.ftpusername &&
           settings.ftppassword == other.settings.ftppassword && settings.ftpport == other.settings.ftpport &&
           (serverOnly || settings.ftpfolder == other.settings.ftpfolder);
  }
  if (!serverOnly) return name == other.name;
  const QString server = uncServer(name);
  const QString otherServer = uncServer(other.name);
  // If just one side is a "//host" path, the other server is empty and the two differ. The volume
  // test is reached when neither has a host.
  if (!server.isEmpty() || !otherServer.isEmpty()) return server == otherServer;
  // A mount point is the Linux form of a drive.
  return platform::sameVolume(name, other.name);
}

// Also writes: the folder's present position is stored for this flow, in a new entry if it has
// none. The reference holds until flowPoints changes.
FlowPoint& FolderNode::getFlowPoint(FlowGroup* currentFlow) {
  auto it = std::find_if(flowPoints.begin(), flowPoints.end(), [&](const FlowPoint& p) { return p.flow == currentFlow; });
  if (it == flowPoints.end()) {
    flowPoints.push_back({currentFlow, 0, 0});
    // push_back may have moved the entries, so the iterator is taken anew.
    it = flowPoints.end() - 1;
  }
  it->x = flowx;
  it->y = flowy;
  return *it;
}

// The folder owns the link from here on. The reference stays good when the list grows, because the
// list moves the pointers and not the links.
virtualAction& FolderNode::addVirtualAction(std::unique_ptr<virtualAction> link) {
  link->parent = this;
  virtualActions_.push_back(std::move(link));
  return *virtualActions_.back();
}

// Hands ownership to the caller, who deletes the link by dropping the result; null when the link
// is not in this folder's list.
std::unique_ptr<virtualAction> FolderNode::removeLink(virtualAction* link) {
  for (auto it = virtualActions_.begin(); it != virtualActions_.end(); ++it) {
    if (it->get() == link) {
      std::unique_ptr<virtualAction> taken = std::move(*it);
      virtualActions_.erase(it);
      return taken;
    }
  }
  return nullptr;
}

void FolderNode::deleteVirtualActions(const FlowGroup* flow) {
  std::erase_if(virtualActions_, [&](const std::unique_ptr<virtualAction>& link) {
    return !flow || link->flow == flow;
  });
}

void FolderNode::addLastFile(const QString& fileName) {
  // A ring: with four slots, the fifth name would overwrite slot 0. The count keeps growing and
  // getInfoText finds the oldest name from it.
  lastFiles_[lastFileCount_ % lastFiles_.size()] = fileName;
  ++lastFileCount_;
}

void FolderNode::setFolderError(const QString& message, int type, FlowNode* concerning) {
  if (errorReceiver && errorReceiver != this) {
    // A null `concerning` is passed on as null, so the receiver's own flow gets the alert mark
    // then.
    errorReceiver->setFolderError(message, type, concerning);
    return;
  }
  {
    // Stored before the alerts are raised, since their message reads it through errorText, which
    // takes this lock itself.
    std::lock_guard lock(errorLock_);
    errorText_ = message.left(maxErrorText);
  }
  // Only the change from no error to error starts the clock and makes the records unsent. Further
  // errors keep the first start time, so the mail and SMS delay is not pushed back.
  if (errorType == 0) {
    errorStartTick = platform::tickCount();
    for (folderAlertStruct& alert : alerts) alert.lastSent = 0;
  }
  errorType = type;
  FlowGroup* flow = (concerning ? concerning : this)->getFlow();
  if (flow) flow->alert = true;
  // Each record decides for itself whether to send. With a wait of 10 minutes, mail and SMS send
  // nothing at the first error, as the clock has just started.
  for (folderAlertStruct& alert : alerts) alert.raise(this);
  // The window animates the folder's box (it ignores folders it does not show).
  if (const auto channel = platform::guiChannel(); channel.hasWindow()) {
    channel.post(platform::GuiMessage::startAlert, this);
  }
}

void FolderNode::clearFolderError() {
  // The folder that shows this one's errors clears them too.
  if (errorReceiver && errorReceiver != this) {
    errorReceiver->clearFolderError();
    return;
  }
  const bool wasInError = errorType != 0;
  // Mail and SMS clearing is queued, while the URL call is made at once. A folder that was not in
  // error reports nothing.
  if (wasInError) {
    alerts[alertEmail].queueClear(*this);
    alerts[alertSms].queueClear(*this);
    alerts[alertUrl].clear(*this);
  }
  errorType = 0;
  {
    std::lock_guard lock(errorLock_);
    errorText_.clear();
  }
  if (!wasInError) return;
  // Comes after errorType is reset, so that this folder no longer reads as in error.
  if (FlowGroup* flow = getFlow()) flow->updateAlertFlag();
  // With 0 here, raiseAlertWith drops a mail or SMS alert that comes too late.
  errorStartTick = 0;
  if (const auto channel = platform::guiChannel(); channel.hasWindow()) {
    channel.post(platform::GuiMessage::stopAlert, this);
  }
}

QString FolderNode::errorText() const {
  // The copy returned is made under the lock, as another thread may be setting the text.
  std::lock_guard lock(errorLock_);
  return errorText_;
}

// The first reason that applies is the one told; an empty text means that a poll is due now.
QString FolderNode::pollStateText() const {
  if (!scanned.load()) return QStringLiteral("this folder has not yet been scanned comcpletely\n");
  // Local folders are always polled, so every source folder tells its poll state.
  if (settings.deactivated) return QStringLiteral("this folder has been deactivated\n");
  if (isFtp() && downloadThread == -1) return QStringLiteral("this folder has been disabled\n");
  if (const FlowGroup* flow = getFlow(); flow && flow->stopped.load()) return QStringLiteral("Flow is stopped\n");
  const std::uint64_t next = nextPollTick.load();
  const std::uint64_t now = platform::tickCount();
  // Tested before subtracting, since the unsigned difference would wrap round. 2500 ms left are
  // shown as 2 seconds.
  if (next <= now) return {};
  return platform::formatText("next folder poll in %lu seconds\n", (next - now) / 1000);
}

QString FolderNode::getNextCheckText() const {
  const std::uint64_t next = nextMailCheckTick.load();
  const std::uint64_t now = platform::tickCount();
  if (next <= now) return QStringLiteral("Checking mail now");
  // 150,000 ms left give 150 seconds, shown as "2:30".
  const std::uint64_t seconds = (next - now) / 1000;
  return platform::formatText("%lu:%lu", static_cast<unsigned long>(seconds / 60), static_cast<unsigned long>(seconds % 60));
}

QString FolderNode::getInfoText() const {
  QString info = name + QLatin1Char('\n');
  // False for a folder without a model, which leaves out the poll, mail check and passed-file
  // lines.
  const bool processing = listModel && listModel->runState().processingRunning.load();
  if (processing && isSourceFolder()) info += pollStateText();
  if (processing && fetchesMail(keptAttributes)) {
    const FlowGroup* flow = getFlow();
    info += platform::formatText("Mail check in: %s\n", flow && flow->stopped.load() ? QStringLiteral("Flow is stopped")
                                                                                         : getNextCheckText());
  }
  if (isSourceFolder()) info += platform::formatText("Read from folder: %s\n", CStatistics::summaryText(stats));
  if (errorType != 0) info += errorText() + QLatin1Char('\n');
  // The count since the start of processing means something only while it runs.
  if (processing) {
    info += platform::formatText("%i files have passed through since flow was started\n", filesPassed.load());
  }
  const std::size_t shown = std::min(lastFileCount_, lastFiles_.size());
  for (std::size_t i = 0; i < shown; ++i) {
    // Oldest first: with four slots and six names added, the slots are read in the order 2, 3, 0,
    // 1.
    const QString& file = lastFiles_[(lastFileCount_ - shown + i) % lastFiles_.size()];
    info += platform::formatText(i == 0 ? "\nLast files processed : %s" : " , %s", file);
  }
  return info;
}

