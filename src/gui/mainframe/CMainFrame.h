// The program's one top-level window in window mode: the monitor list above,
// the flow view beside the trees below (nested splitters), the status bar;
// it starts the loader thread, finishes the start-up when loading is done,
// starts and stops processing, and closes in order (stop the workers, wait
// for them, save). Workers reach it only through the GUI channel it installs
// (the main-frame pointer of the protocol), which it detaches just before the
// final save.
//
// GUI thread only. The flags are the window's own; the workers poll the
// engine's run flag, which the engine's stop clears.
#pragma once

#include "dialogs/actionpages/ActionSheetHost.h"
#include "dialogs/workers/DialogWorker.h"
#include "gui/mainframe/QtGuiChannel.h"
#include "gui/presenters/ConnectionState.h"
#include "gui/presenters/ErrorListCheck.h"
#include "gui/presenters/FirstRunSamples.h"
#include "gui/presenters/FlowCommands.h"
#include "gui/presenters/FolderCommands.h"
#include "gui/presenters/FolderMailServices.h"
#include "gui/presenters/FoundFolder.h"
#include "gui/presenters/FrameCommands.h"
#include "gui/presenters/FrameLifecycle.h"
#include "gui/presenters/FrameMenu.h"
#include "gui/presenters/FrameStartup.h"
#include "gui/presenters/FrameViews.h"
#include "gui/presenters/GuiProtocol.h"
#include "gui/presenters/MainMenu.h"
#include "gui/presenters/OptionsCommands.h"
#include "gui/presenters/OptionsHostBuilder.h"
#include "gui/presenters/ToolCommands.h"
#include "gui/presenters/ViewCommands.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <optional>

namespace platform {
class IniProfile;
class WindowSystem;
}

namespace controls {
class ST_SplitterWnd;
}

namespace dialogs {
class CToolTipDlg;
class DialogRunner;
struct FolderDialogHooks;
class ModelessDialog;
class Prompts;
}  // namespace dialogs

class FlowGroup;
struct AffectedFiles;
struct FlowImportOptions;
class virtualAction;
class FolderNode;
class templateType;
class FlowNode;
class QDialog;
class QMenu;
class QTimer;

namespace gui {

class CFileLogWnd;
class CLoadingDlg;
class CStateStatusBar;
class CFlowView;
class CFolderView;
class CGroupView;
class ErrorListWindow;
class FrameBackend;

struct FrameStart {
  // The program folder, which the install-path check keeps in registry.ini.
  QString programFolder{};
  // Processing starts once loading is done (-regstart, service, crash restart).
  bool autoConnect = false;
  // -multivandrel: the install-path check always takes this folder.
  bool multivandrel = false;
  // Answers message boxes (none: real boxes).
  QtGuiChannel::BoxAnswerer answerBox{};
  // Timer 7: the stop of processing completes at the latest after this.
  int disconnectTimeoutMs = 60'000;
  // The status bar's counters are read this often.
  int counterPeriodMs = 1000;
  // The automatic switch to the next flow comes this often.
  int autoSwitchPeriodMs = 20'000;
  // Chooses a command of a flow menu (tree, tabs); 0: none (none: the menu pops up).
  std::function<int(const std::vector<MainMenuItem>&)> chooseFlowCommand{};
  // Run the dialogs and ask the operator (none: the toolkit's).
  dialogs::DialogRunner* dialogRunner = nullptr;
  dialogs::Prompts* prompts = nullptr;
  // The desktop's windows for the dialog monitor's Test and Search (none: a
  // desktop that shows no other program's windows).
  platform::WindowSystem* windowSystem = nullptr;
  // -uploadtodll: the Options sheet shows the External IIS page.
  bool uploadToDll = false;
  // The log-on autostart entry the Options sheet writes (empty: the user's own).
  QString autostartEntry{};
  // The InDesign stand-in the Options sheet's extraction test runs (empty: the one beside the program).
  QString inDesignStandin{};
  // Whether Ghostscript (its library and console program) is installed (none:
  // looked for); without it the start-up says where to fetch it.
  std::function<bool()> ghostscriptFound{};
  // The Photoshop stand-in the Photoshop settings start when the engine has
  // no Photoshop worker (empty: the one beside the program).
  QString photoshopStandin{};
};

class CMainFrame : public QMainWindow, public GuiMessageHandler, private MainCommandWindow {
 public:
  static constexpr int FT_DISCONNECT = 7;
  static constexpr int saveRetryMs = 2000;
  // View modes: the flow window (diagram) or the configuration window (trees).
  static constexpr int flowWindowMode = FrameViews::flowWindow;
  static constexpr int configurationWindowMode = FrameViews::configurationWindow;

  CMainFrame(FrameBackend& backend, platform::IniProfile& profile, CLoadingDlg* loading, FrameStart start);
  ~CMainFrame() override;

  // The Start/Stop command: starts processing when it is off, else stops it.
  void startStop() override;
  // The Install dialog (Help > Install); true when Quorvane accepted the
  // account. An accepted dialog with "Install basic sample flow" checked
  // posts the first-run import (code 26).
  bool runInstall() { return optionsCommands_.install(); }
  // A command of the menu for `flow` (none: the current flow); while the GUI
  // is locked only the lock command runs. A command's failure is shown in a
  // message box.
  void doCommand(int id, FlowGroup* flow = nullptr);
  // What the menu's update rules look at.
  MainMenuState menuState() const { return menu_.state(); }
  // The whole configuration check; its lines (if any) replace the error
  // list once its folders have answered, and the diagram shows its marks.
  void showConfigurationCheck();
  // The configuration check waits for its folders; the window answers.
  ErrorListCheck& configurationCheck() { return errorListCheck_; }
  // The open error list; null when none.
  QDialog* errorList() const;
  QTimer& autoSwitchTimer() const { return *autoSwitchTimer_; }
  bool GUIConnect();
  void OnTimer(int timerId);
  // The session ends (SIGTERM): the close goes through even with the GUI locked.
  void OnEndSession();
  void setConnectionState(int state, bool timeout);

  bool connected() const override { return lifecycle_.connected(); }
  // A save of the window is under way or waiting.
  bool saving() const { return saver_.busy(); }
  bool closing() const { return lifecycle_.closing(); }
  bool stopPending() const { return lifecycle_.stopPending(); }
  CStateStatusBar& stateStatusBar() const { return *statusBar_; }
  CFileLogWnd& monitorList() const { return *monitor_; }
  controls::ST_SplitterWnd& middleSplitter() const { return *middle_; }
  QtGuiChannel& channel() const { return *channel_; }
  bool loaded() const { return loaded_; }
  CFlowView& flowView() const { return *flowView_; }
  CGroupView& groupView() const { return *groupView_; }
  CFolderView& folderView() const { return *folderView_; }

  // GuiMessageHandler
  void repaintState() override;
  void addFileRow(std::shared_ptr<const PublishedFile> file) override;
  void addSocketRow(const CSocketSendData* transfer) override;
  void checkConfigurationAndRefresh() override;
  void removeFileRows(FileId file) override;
  void removeTransferRows(const CSocketSendData* transfer) override;
  void rebuildMonitorView() override;
  void schedulerEnded() override;
  void startAlertAnimation(const FlowNode* folder) override;
  void stopAlertAnimation(const FlowNode* folder) override;
  void clearActionError(const FlowNode* action) override;
  void refreshFlowView() override;
  void redrawNode(FlowNode* folder) override;
  void saveSettingsUnderLock() override;
  void freeTransferWorkers() override;
  void destroyWindow(QWidget* window) override;
  std::intptr_t captureClientArea(QImage* image) override;
  void makeTopmost() override;
  void firstRunImport() override;
  void firstRunMoreImports() override;
  void rebuildFlowsMenu() override;
  void loadFinished() override;
  void showFirstRunDialog() override;
  void setStatusText(const QString& text) override;
  void showActionError(const FlowNode* action, int errorType, FileId file, const QString& format) override;
  void setNodeCaption(const FlowNode* node, const QString& text) override;
  void startBusyAnimation(FlowNode* node, int imageIndex) override;
  void createPopupStatic(QWidget* window, int width, int height) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  void OnCreateClient();
  void OnCreate();
  void buildMenu();
  // What the menu needs of the window's views and of its switch's timer.
  FrameMenu::View menuView();
  // A command the menu let through: its row's handler runs on the window.
  void runCommand(int id, FlowGroup* flow);
  // What the command table's handlers act on (CMainFrameCommands.cpp).
  ViewCommands& viewCommands() override { return viewCommands_; }
  FlowCommands& flowCommands() override { return flowCommands_; }
  ToolCommands& toolCommands() override { return toolCommands_; }
  OptionsCommands& optionsCommands() override { return optionsCommands_; }
  ErrorListCheck& errorListCheck() override { return errorListCheck_; }
  FrameViews& views() override { return views_; }
  FrameMenu& menu() override { return menu_; }
  dialogs::Prompts& prompts() override { return *prompts_; }
  void exit() override;
  void autoLayout(bool undo) override;
  void showMonitorView(int view) override;
  void clearMonitor(bool all) override;
  void toggleGrouping() override;
  void toggleFilterBySelection() override;
  void toggleSortByPosition() override;
  void install() override { optionsCommands_.install(); }
  // The automatic layout's options (CMainFrameDialogs.cpp).
  void openAutoLayoutOptions() override;
  // The switch between the flow and the configuration window, and what it
  // needs of the window (CMainFrameViews.cpp).
  FrameViews::View viewsView();
  // Help > About (CMainFrameHelp.cpp).
  void showAbout() override;
  // At start-up: the link message for a missing component the operator has to fetch.
  void reportMissingComponents();
  // Runs a modal dialog through the window's runner and prompts, with the
  // tooltip setting of the configuration.
  int runFrameDialog(dialogs::CToolTipDlg& dialog);
  // File > Options and the Install dialog (CMainFrameOptions.cpp).
  OptionsHostBuilder::View optionsHostView();
  OptionsCommands::View optionsView();
  // The folder options sheet of a folder box (none: a new box) and what its
  // dialogs need of the window (CMainFrameFolders.cpp).
  FolderCommands::View folderCommandsView();
  void fillFolderHooks(dialogs::FolderDialogHooks& hooks);
  // What the Alert and Fetch Mail pages need of the window (CMainFrameFolderMail.cpp).
  FolderMailServices::View folderMailView();
  // What the View and Flow popups' commands need of the window (CMainFrameDialogs.cpp).
  ViewCommands::View viewCommandsView();
  // The Tools commands: the regular-expression test, the watchdog and the
  // dialog monitor; the support upload and the upgrade (CMainFrameTools.cpp).
  void openRegExTest() override;
  void openUploadFiles() override;
  void runUpgrade() override;
  ToolCommands::View toolCommandsView();
  // The find-folder window (modeless, one at a time) and what showing a
  // result needs of the window (CMainFrameFindFolder.cpp).
  void openFindFolder() override;
  FoundFolder::View foundFolderView();
  // The filename-template dialogs the diagram opens (CMainFrameTemplates.cpp).
  void connectTemplateDialogs();
  bool selectFilenameTemplate(FolderNode& folder, templateType* node);
  bool orderFilenameTemplates(FolderNode& folder);
  // The Window menu and the flow menus (CMainFrameFlows.cpp).
  void installFlowMenus();
  QMenu* windowMenu() const;
  void showFlowMenu(const QPoint& at, FlowGroup* flow, bool fromTabs);
  // What the flow commands need of the window's views and dialogs.
  FlowCommands::View flowCommandsView();
  // What the configuration check needs of the window: its error list.
  ErrorListCheck::View errorListView();
  void autoSwitchStep();
  // The file list dialog (CMainFrameFileList.cpp); its answer.
  int runFileList(const QString& question, const AffectedFiles& files, bool keepPossible);
  // The folder list and the virtual-action dialog (CMainFrameFolderList.cpp).
  // The folder list in a selection mode (`CSelectFolderDlg::SelectionMode`).
  // `keepFolders`: a working copy of the caller may hold folders (no Delete).
  FolderNode* chooseFolder(FolderNode* current, int mode = 0, bool keepFolders = false);
  bool editVirtualAction(FolderNode& source, virtualAction* edited, FolderNode* destination);
  void exportFlow(FlowGroup& flow) override;
  void showSupportInfo() override;
  void showErrorNode(FlowNode* node);
  // What the node commands' dialogs need of the window; none before loading
  // (CMainFrameNodeDialogs.cpp).
  std::optional<dialogs::ActionSheetHost> nodeDialogHost();
  void checkInstallPath();
  // What the start, the stop and the close, and the end of loading, need of
  // the window (CMainFrame.cpp).
  FrameLifecycle::View lifecycleView();
  FrameStartup::View startupView();
  void OnDestroy();
  void updateCounters();

  FrameBackend& backend_;
  platform::IniProfile& profile_;
  CLoadingDlg* loading_;
  FrameStart start_;
  std::shared_ptr<QtGuiChannel> channel_;
  CStateStatusBar* statusBar_ = nullptr;
  CFileLogWnd* monitor_ = nullptr;
  CFlowView* flowView_ = nullptr;
  CGroupView* groupView_ = nullptr;
  CFolderView* folderView_ = nullptr;
  controls::ST_SplitterWnd* outer_ = nullptr;
  controls::ST_SplitterWnd* middle_ = nullptr;
  controls::ST_SplitterWnd* inner_ = nullptr;
  std::unique_ptr<dialogs::Prompts> ownPrompts_;
  std::unique_ptr<dialogs::DialogRunner> ownRunner_;
  dialogs::Prompts* prompts_;
  dialogs::DialogRunner* dialogRunner_;
  std::unique_ptr<dialogs::ModelessDialog> findFolder_;
  std::unique_ptr<dialogs::ModelessDialog> regExTest_;
  ConnectionState connection_;
  bool loadSucceeded_ = false;  // the loader's report, taken in loadFinished
  bool loaded_ = false;
  bool destroyed_ = false;
  int disconnectTimerId_ = 0;
  int counterTimerId_ = 0;
  QTimer* autoSwitchTimer_ = nullptr;
  std::unique_ptr<ErrorListWindow> errorList_;
  // Every save the window makes; before the commands that save.
  SettingsSaver saver_;
  FlowCommands flowCommands_;
  ErrorListCheck errorListCheck_;
  OptionsCommands optionsCommands_;
  ViewCommands viewCommands_;
  FolderCommands folderCommands_;
  FrameLifecycle lifecycle_;
  ToolCommands toolCommands_;
  FrameViews views_;
  FrameMenu menu_;
  FolderMailServices folderMail_;
  FoundFolder foundFolder_;
  FrameStartup startup_;
  OptionsHostBuilder optionsHost_;

  // The first start (CMainFrameFirstRun.cpp): the guide, whose button runs
  // the Install dialog when the operator wants Quorvane, and the sample flows.
  void openFirstRunGuide();
  FirstRunSamples::View firstRunView();
  // The import wizard on the flow file at `path`; false when refused or cancelled.
  bool runImportWizard(const QString& path, const FlowImportOptions& options);
  std::unique_ptr<dialogs::ModelessDialog> firstRun_;
  FirstRunSamples firstRunSamples_;
  std::unique_ptr<dialogs::ModelessDialog> uploadFiles_;
  // The loader: reads the configuration on the dialogs' worker and posts
  // loadFinished, as the workers post their messages. Last: stopped first.
  dialogs::DialogWorker<bool> loader_;
};

}  // namespace gui
