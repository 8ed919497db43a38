/*
 * Builds the main window and joins its panes, status bar and menus to a set of command objects,
 * which act on the window through the View functions handed to them. The constructor creates the
 * panes, opens the message channel and starts loading on a thread; the message posted at its end
 * leads to loadFinished and the startup steps. The handlers further down mostly pass a message on
 * to the monitor or the flow view. A close must pass the lifecycle before OnDestroy writes the
 * closing entries, and channel_ and destroyed_ decide what late reports and repeated closes still
 * do.
 */
#include "gui/mainframe/CMainFrame.h"

#include "app/Logs.h"
#include "controls/ST_SplitterWnd.h"
#include "dialogs/forms/DialogRunner.h"
#include "dialogs/forms/ModelessDialog.h"
#include "dialogs/forms/QtPrompts.h"
#include "dialogs/forms/ScreenFit.h"
#include "gui/monitor/CFileLogWnd.h"
#include "gui/flowview/CFlowView.h"
#include "gui/mainframe/CLoadingDlg.h"
#include "gui/mainframe/CStateStatusBar.h"
#include "gui/mainframe/ErrorListWindow.h"
#include "gui/mainframe/FlowTrees.h"
#include "gui/presenters/InstallPathCheck.h"
#include "gui/shared/FrameBackend.h"
#include "gui/shared/MainFrameProfile.h"
#include "model/files/File.h"
#include "model/flow/FlowNode.h"
#include "model/settings/RootSettings.h"
#include "platform/Clock.h"
#include "platform/IniProfile.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QTimerEvent>

namespace gui {
namespace {

constexpr int yesNoExclamation = 0x34;
constexpr int yesNoQuestion = 0x24;

std::uintptr_t address(const void* object) { return reinterpret_cast<std::uintptr_t>(object); }

}  // namespace

// Own prompts and an own dialog runner are made only when the start brings none, and prompts_ and
// dialogRunner_ then point at whichever exists. Members are initialised in the order of their
// declaration, so the owners must be declared before these pointers and start_ before everything
// that reads it; `start` itself has been moved from. The View functions capture `this` and use
// panes that exist only after OnCreateClient, so they must not be called while the members are
// being built.
CMainFrame::CMainFrame(FrameBackend& backend, platform::IniProfile& profile, CLoadingDlg* loading, FrameStart start)
    : backend_(backend), profile_(profile), loading_(loading), start_(std::move(start)),
      ownPrompts_(start_.prompts ? nullptr : std::make_unique<dialogs::QtPrompts>(this)),
      ownRunner_(start_.dialogRunner ? nullptr : std::make_unique<dialogs::ExecRunner>()),
      prompts_(start_.prompts ? start_.prompts : ownPrompts_.get()),
      dialogRunner_(start_.dialogRunner ? start_.dialogRunner : ownRunner_.get()),
      saver_(backend_),
      flowCommands_(backend_, *prompts_, flowCommandsView()),
      errorListCheck_(backend_, *prompts_, errorListView()),
      optionsCommands_(backend_, *prompts_, optionsView()),
      viewCommands_(backend_, *prompts_, viewCommandsView()),
      folderCommands_(backend_, *prompts_, profile_, folderCommandsView()),
      lifecycle_(backend_, saver_, lifecycleView(), start_.autoConnect, std::chrono::milliseconds(saveRetryMs)),
      toolCommands_(backend_, profile_, start_.programFolder, toolCommandsView()),
      views_(backend_, viewsView()),
      menu_(backend_, menuView()),
      folderMail_(backend_, *prompts_, folderMailView()),
      foundFolder_(backend_, foundFolderView()),
      startup_(backend_, lifecycle_, profile_, startupView()),
      optionsHost_(backend_, profile_, optionsCommands_,
                   {start_.programFolder, QCoreApplication::applicationFilePath(), start_.uploadToDll,
                    start_.inDesignStandin, start_.autostartEntry},
                   optionsHostView()),
      firstRunSamples_(*prompts_, start_.programFolder,
                       {start_.programFolder, QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("samples"))},
                       firstRunView()),
      loader_({{}, [this](bool succeeded) { loadSucceeded_ = succeeded; }}) {
  // Panes before OnCreate: that one starts the loading thread, whose end message leads to code
  // that uses them.
  OnCreateClient();
  OnCreate();
}

CMainFrame::~CMainFrame() {
  debugLog("~CMainFrame() ");
  // The icon check captures this frame and the backend outlives the call, so it is taken back
  // first. The loader's work uses backend_ and channel_, so it is stopped before the channel is
  // detached.
  backend_.setIconCheck({});
  loader_.stop();
  // A frame destroyed without closing (a test's) still leaves the channel.
  channel_->detach();
  platform::setGuiChannel(nullptr);
}

void CMainFrame::OnCreateClient() {
  debugLog("CMainFrame::OnCreateClient");
  outer_ = new controls::ST_SplitterWnd(0, profile_, false, this);
  monitor_ = new CFileLogWnd(backend_, *prompts_);
  // The monitor's command results ("%u files copied") go to the text pane.
  monitor_->showStatusWith([this](const QString& text) { setStatusText(text); });
  outer_->addView(0, monitor_);
  middle_ = outer_->addSubDivision(1, true);
  // These functions are matched to the view's fields by position, and an empty pair of braces
  // leaves a field unset, so an entry added or moved here must follow the declaration. They read
  // channel_ when they run, not when they are made, so they also use a channel that has replaced
  // this one.
  flowView_ = new CFlowView(backend_, {[this](const QString& text) { setStatusText(text); },
                                        [this](const QString& text) {
                                          channel_->messageBox(text, 0, platform::MessageBoxResult::ok);
                                        },
                                        [this](const QString& question) {
                                          return channel_->messageBox(question, yesNoQuestion,
                                                                      platform::MessageBoxResult::no) ==
                                                 platform::MessageBoxResult::yes;
                                        },
                                        {},
                                        [this] { monitor_->setSelectedFolders(flowView_->selectedFolders()); },
                                        [this](const QString& question, const AffectedFiles& files, bool keepPossible) {
                                          return runFileList(question, files, keepPossible);
                                        },
                                        [this](FolderNode& source, virtualAction* edited, FolderNode* destination) {
                                          return editVirtualAction(source, edited, destination);
                                        },
                                        [this](FolderNode* current) { return chooseFolder(current); },
                                        {},
                                        {},
                                        [this](FolderNode* folder) { return folderCommands_.folderOptions(folder); },
                                        [this] { return nodeDialogHost(); },
                                        [this] { saver_.save(); }});

  middle_->addView(0, flowView_);
  // The window's checks report an icon the diagram cannot read.
  backend_.setIconCheck([this](const FlowNode& node) { return flowView_->iconMissing(node); });
  connectTemplateDialogs();
  inner_ = middle_->addSubDivision(1, true);
  // The function uses folderView_, which is created a few lines further down, so it must not run
  // before then.
  groupView_ = new CGroupView(backend_, [this](FlowGroup*) {
    flowView_->Refresh(CFlowView::clearOrdinary);
    folderView_->refreshFolderTree(true);
  });
  inner_->addView(0, groupView_);
  folderView_ = new CFolderView(backend_, *flowView_);
  inner_->addView(1, folderView_);
  setCentralWidget(outer_);
}

void CMainFrame::OnCreate() {
  debugLog("CMainFrame::OnCreate");
  // The channel has to exist before the loader starts, as the loader's thread posts its end
  // through it.
  channel_ = std::make_shared<QtGuiChannel>(*this, start_.answerBox);
  platform::setGuiChannel(channel_);
  statusBar_ = new CStateStatusBar(this);
  setStatusBar(statusBar_);
  statusBar_->showState(connection_.shown());
  buildMenu();
  installFlowMenus();
  // The function runs on the loader's thread, so it touches no widget: it loads, posts the message
  // and returns the result, which reaches loadSucceeded_ through the report function given in the
  // constructor.
  loader_.start([this](const dialogs::DialogWork&) {
    const bool succeeded = backend_.load();
    channel_->post(platform::GuiMessage::loadFinished, nullptr);
    return succeeded;
  });
  debugLog("main oninit finish");
}

void CMainFrame::loadFinished() {
  // The loader's thread ends right after its post; its report sets loadSucceeded_.
  loader_.wait();
  startup_.loadFinished(loadSucceeded_);
}

// The steps of the startup, matched to the fields of FrameStartup::View by position.
FrameStartup::View CMainFrame::startupView() {
  return {[this] {
            // Set before close(), so that closeEvent takes its short way: the lifecycle is not
            // asked and no closing entries are written.
            destroyed_ = true;
            channel_->detach();
            close();
          },
          [this](const MainFrameProfile& frameProfile) {
            monitor_->applyMonitorSettings(frameProfile.monitorSettings(),
                                           frameProfile.columnWidths(monitor_->fittedDefaultWidths()));
          },
          [this](int state) { setConnectionState(state, false); },
          [this](const char* text) { setSplashText(loading_, text); },
          [this](const WindowRect& rect) {
            refreshFlowView();
            outer_->restorePaneSizes();
            rebuildFlowsMenu();
            middle_->togglePane(1);
            // A window saved on a larger screen (or at a smaller scale) opens whole on this one.
            setGeometry(dialogs::fittedInto(rect.toQRect(), dialogs::availableArea(*this)));
            // Shown only after the panes and the geometry are set, so the window comes up at its
            // final place and size.
            show();
          },
          [this](const QString& question) { return prompts_->askYesNo(question); },
          [this] { checkInstallPath(); },
          [this](bool simpleMode) {
            if (loading_) loading_->hide();
            raise();
            setWindowTitle(frameTitle(simpleMode));
          },
          [this] {
            counterTimerId_ = startTimer(start_.counterPeriodMs);
            // Fills the status bar at once instead of after the first timer period.
            updateCounters();
          },
          [this] { reportMissingComponents(); },
          [this] { loaded_ = true; },
          [this] { channel_->post(platform::GuiMessage::firstRunDialog, nullptr); },
          [this] { QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection); }};
}

void CMainFrame::checkInstallPath() {
  // The qualifier is needed: inside the class the plain name means this member function, which
  // hides the free one.
  const bool start = gui::checkInstallPath(start_.programFolder, start_.multivandrel, [this](const QString& question) {
    return channel_->messageBox(question, yesNoExclamation, platform::MessageBoxResult::yes) ==
           platform::MessageBoxResult::yes;
  });
  // Queued, so the startup steps still on the stack return before the window closes.
  if (!start) QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

bool CMainFrame::GUIConnect() { return lifecycle_.start(); }

void CMainFrame::startStop() { lifecycle_.startStop(); }

// What the lifecycle may do to the window, again matched by position. Two pairs belong together:
// the function that starts the disconnect timer and the one that kills it, and the function that
// detaches the channel and disables the window and the one that enables it with a new channel.
FrameLifecycle::View CMainFrame::lifecycleView() {
  return {[this](const QString& text) { setStatusText(text); },
          [this](const char* text) { setSplashText(loading_, text); },
          [this] {
            // A frame made without a loading window closes without this display.
            if (!loading_) return;
            loading_->setWindowTitle(QStringLiteral("Vandrel closing"));
            loading_->show();
          },
          [this] { flowView_->storePositions(); },
          [this](std::function<void(bool)> checked) { errorListCheck_.check(true, std::move(checked)); },
          [this](bool on) { monitor_->enableTimer(on); },
          [this](int state) { setConnectionState(state, false); },
          [this] { disconnectTimerId_ = startTimer(start_.disconnectTimeoutMs); },
          [this] {
            killTimer(disconnectTimerId_);
            // Qt may give a killed timer's id to a new timer, so the old value must not stay
            // behind for timerEvent to match.
            disconnectTimerId_ = 0;
          },
          [this] { QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection); },
          [this] {
            if (views_.diagramShown()) refreshFlowView();
          },
          [this] { refreshFlowView(); },
          [this] {
            refreshFlowView();
            // A check waiting for its folders would walk the model the save writes.
            errorListCheck_.drop();
            // The main-frame pointer goes null: workers' codes are dropped from here on.
            channel_->detach();
            // The save writes the model on its worker: what the operator types
            // or clicks waits, and the views do not read the model meanwhile.
            setEnabled(false);
            centralWidget()->setUpdatesEnabled(false);
          },
          [this] {
            centralWidget()->setUpdatesEnabled(true);
            setEnabled(true);
            // A new channel takes the place of the detached one, and it is registered as well, so
            // that workers' messages reach the window again.
            channel_ = std::make_shared<QtGuiChannel>(*this, start_.answerBox);
            platform::setGuiChannel(channel_);
            // Files and transfers freed while the channel was detached could not take
            // their rows away: the rows are built again from what is still in work,
            // before the message box's event loop lets the monitor's timer read them.
            // Search results hold copies of their texts and stay.
            if (monitor_->view() != viewSearch) monitor_->refreshRows();
          },
          [this](const QString& text) { channel_->messageBox(text, 0, platform::MessageBoxResult::ok); }};
}

// Timers from startTimer repeat, so the disconnect timer fires again after each timeout until the
// lifecycle has it killed. Alerts are shown at the pace of the counter timer.
void CMainFrame::timerEvent(QTimerEvent* event) {
  if (event->timerId() == disconnectTimerId_) {
    OnTimer(FT_DISCONNECT);
  } else if (event->timerId() == counterTimerId_) {
    updateCounters();
    groupView_->showAlerts();
  } else {
    QMainWindow::timerEvent(event);
  }
}

// Both the timeout and schedulerEnded come through here, so a stop is completed by the scheduler's
// report or, when that does not come in time, by the timer.
void CMainFrame::OnTimer(int timerId) {
  debugLog("CMainFrame::OnTimer nIDEvent %lu", static_cast<unsigned long>(timerId));
  if (timerId != FT_DISCONNECT) return;
  debugLog("CMainFrame::OnTimer(FT_DISCONNECT), %lu", static_cast<unsigned long>(disconnectTimerId_));
  lifecycle_.completeStop();
}

void CMainFrame::OnEndSession() {
  debugLog("EndSession logoff %s", QStringLiteral("False"));
  // The lifecycle is told first, because close() runs closeEvent directly and that asks the
  // lifecycle.
  lifecycle_.endSession();
  close();
}

// Three outcomes: a frame already marked destroyed is accepted at once, a close the lifecycle
// turns down is ignored, and any other runs OnDestroy and is accepted. Both accepted ways quit the
// event loop.
void CMainFrame::closeEvent(QCloseEvent* event) {
  if (destroyed_) {
    event->accept();
    QCoreApplication::quit();
    return;
  }
  // The lifecycle also holds a function that queues another close, so an ignored close can be
  // followed by one that passes.
  if (!lifecycle_.closeAsked(loaded_)) {
    event->ignore();
    return;
  }
  OnDestroy();
  event->accept();
  // The frame is the main window: its close ends the event loop (also when
  // loading failed and it was never shown).
  QCoreApplication::quit();
}

// Takes the geometry, the monitor settings and the column widths from the live widgets, so it has
// to run before the window is torn down. destroyed_ is set last and makes a second close skip all
// of this, so the entries are not written twice.
void CMainFrame::OnDestroy() {
  debugLog("main window, destroy");
  setSplashText(loading_, "Closing window");
  lifecycle_.writeClosingEntries(
      profile_, {WindowRect::fromQRect(geometry()), monitor_->monitorSettings(), monitor_->columnWidths()});
  outer_->savePaneSizes();
  // Only the registration goes. channel_ itself stays, because setConnectionState still asks it
  // for a window and the destructor detaches it.
  platform::setGuiChannel(nullptr);
  if (loading_) loading_->hide();
  destroyed_ = true;
}

// Dropped once the channel has no window. The repaint is posted instead of done here, and
// repaintState reads the state when the message is handled, so several quick changes end with the
// latest one shown.
void CMainFrame::setConnectionState(int state, bool timeout) {
  if (!channel_->hasWindow()) return;
  if (connection_.set(state, timeout, platform::tickCount())) channel_->post(platform::GuiMessage::repaintState, nullptr);
}

void CMainFrame::updateCounters() {
  // Without counts the bar keeps the numbers it shows.
  if (const auto counts = backend_.counts()) {
    statusBar_->updateCounters(counts->active, counts->waiting, counts->secondsToNextPoll);
  }
  // The backend's state is taken over only while connected, so at other times the state set by the
  // startup or the lifecycle stays.
  if (lifecycle_.connected()) setConnectionState(backend_.connectionState(), false);
}

// --- the GUI message protocol ---

void CMainFrame::repaintState() { statusBar_->showState(connection_.shown()); }

void CMainFrame::addFileRow(std::shared_ptr<const PublishedFile> file) {
  // Keeps the status alive while its texts are logged. The file pointer is moved into the
  // monitor's queue last, since it is empty afterwards.
  const std::shared_ptr<const FileStatus> status = file->status();
  debugLog("add file to logwindow %x %s%s", static_cast<std::uintptr_t>(file->id()), status->folder, status->name);
  monitor_->queueFile(std::move(file));
}

void CMainFrame::addSocketRow(const CSocketSendData* transfer) {
  // Only the address is logged, with empty texts for folder and name; the transfer is not read
  // here.
  debugLog("add socketfile to logwindow %x %s%s", address(transfer), QString(), QString());
  monitor_->insertSocketFile(transfer);
}

void CMainFrame::checkConfigurationAndRefresh() {
  errorListCheck_.checkAgain([this](bool startNow) {
    refreshFlowView();
    // The check may end much later than it began, so the connection is looked at now: a start made
    // in the meantime is not followed by a second call.
    if (startNow && !lifecycle_.connected()) lifecycle_.startStop();
  });
}

// Files are queued for removal just as they are queued for adding, while transfers are inserted
// and deleted directly.
void CMainFrame::removeFileRows(FileId file) { monitor_->queueRemoval(file); }

void CMainFrame::removeTransferRows(const CSocketSendData* transfer) { monitor_->deleteTransfer(transfer); }

void CMainFrame::rebuildMonitorView() {
  debugLog("GUI Message regresh file list ");
  monitor_->refreshRows();
}

void CMainFrame::schedulerEnded() { OnTimer(FT_DISCONNECT); }

// Codes 10 to 18 act on the diagram boxes of nodes.
void CMainFrame::startAlertAnimation(const FlowNode* folder) { flowView_->startAlertAnimation(folder); }
void CMainFrame::stopAlertAnimation(const FlowNode* folder) { flowView_->stopAlertAnimation(folder); }
void CMainFrame::clearActionError(const FlowNode* action) { flowView_->clearActionError(action); }
void CMainFrame::redrawNode(FlowNode* folder) { flowView_->refreshNode(folder); }
void CMainFrame::showActionError(const FlowNode* action, int errorType, FileId, const QString& text) {
  flowView_->showActionError(action, errorType, text);
}
void CMainFrame::setNodeCaption(const FlowNode* node, const QString& text) {
  flowView_->setNodeCaption(node, text, platform::tickCount());
}
void CMainFrame::startBusyAnimation(FlowNode* node, int imageIndex) { flowView_->startBusyAnimation(node, imageIndex); }

// Rebuilds the diagram, the group view and the folder tree together, so that they do not show
// different states of the flows.
void CMainFrame::refreshFlowView() {
  flowView_->Refresh(CFlowView::clearOrdinary);
  groupView_->refresh();
  folderView_->refreshFolderTree(true);
}

void CMainFrame::saveSettingsUnderLock() {
  debugLog("G_SAVESETTINGS");
  // The positions of the boxes go into the model first, otherwise the save would write the old
  // ones.
  flowView_->storePositions();
  saver_.saveUnderLock();
}

void CMainFrame::freeTransferWorkers() {
  debugLog("G_DELETEPROGRESSFILES");
  backend_.freeTransferWorkers();
}

// Deleting a null window does nothing.
void CMainFrame::destroyWindow(QWidget* window) { delete window; }

// Returns 1 when the picture was taken and 0 without an image to fill. The image stays the
// caller's.
std::intptr_t CMainFrame::captureClientArea(QImage* image) {
  if (!image) return 0;
  *image = grab().toImage();
  return 1;
}

void CMainFrame::makeTopmost() {
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  // Qt hides a window when its flags change, so it has to be shown again.
  show();
}

void CMainFrame::setStatusText(const QString& text) { statusBar_->setPaneText(StatusBarPresenter::textPane, text); }

void CMainFrame::createPopupStatic(QWidget* window, int width, int height) {
  QWidget* popup = window;
  if (!popup) return;
  popup->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  // Adds two pixels each way, so 200 by 50 becomes 202 by 52, placed at the origin. The change of
  // flags above hides the popup, hence the show() that follows.
  popup->setGeometry(0, 0, width + 2, height + 2);
  popup->show();
}

}  // namespace gui
