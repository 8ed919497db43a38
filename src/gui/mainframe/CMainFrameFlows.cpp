// The main window's flows: what the Flow popup's commands (new, delete,
// start or stop, duplicate, export, import) need of the window, the Window
// menu of flows, the flow menus of the flow tree and of the tab strip, the
// automatic switch between flows, the error list of the configuration check
// and Support Info. Every dialog runs through the window's runner and prompts;
// the commands' logic on the model is FlowCommands'.
#include "gui/mainframe/CMainFrame.h"

#include "app/Logs.h"
#include "dialogs/description/CDescriptionPage.h"
#include "dialogs/flows/CDuplicateFlowDlg.h"
#include "dialogs/flows/CEditActionNameDlg.h"
#include "dialogs/flows/CImportFlowDlg.h"
#include "dialogs/flows/CSaveFlowDlg.h"
#include "dialogs/flows/CSearchReplaceDlg.h"
#include "dialogs/folders/CFolderSettingsDlg.h"
#include "dialogs/folders/FolderDialogHooks.h"
#include "dialogs/forms/DialogForm.h"
#include "dialogs/forms/SheetForm.h"
#include "dialogs/messages/CWaitDlg.h"
#include "dialogs/presenters/Prompts.h"
#include "dialogs/tools/CSupportInfoDlg.h"
#include "gui/flowview/CFlowView.h"
#include "gui/mainframe/CStateStatusBar.h"
#include "gui/mainframe/ErrorListWindow.h"
#include "gui/mainframe/FlowTrees.h"
#include "gui/presenters/FlowMenu.h"
#include "gui/shared/FrameBackend.h"
#include "model/flow/AffectedFiles.h"
#include "model/flow/FlowGroup.h"
#include "model/flow/FlowModel.h"
#include "model/settings/FlowImport.h"
#include "model/settings/RootSettings.h"
#include "model/settings/SettingsFile.h"

#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTimer>

namespace gui {

// Connects the flow menus and the timer to the commands, and gives FlowCommands and ErrorListCheck
// closures through which they open dialogs and redraw the window. A menu entry carries its command
// id in the action's data: rebuildFlowsMenu writes it, the check marks read it back, and a choice
// ends in doCommand. The Window menu is found by its title, so a menu bar without that title gives
// null, which the callers test.
QMenu* CMainFrame::windowMenu() const {
  for (QAction* action : menuBar()->actions()) {
    if (action->menu() && action->menu()->title() == windowPopupTitle) return action->menu();
  }
  return nullptr;
}

// Meant to run once per window: a second call would connect the handlers again and make a second
// timer. The timer only gets its interval here and is not started.
void CMainFrame::installFlowMenus() {
  autoSwitchTimer_ = new QTimer(this);
  autoSwitchTimer_->setInterval(start_.autoSwitchPeriodMs);
  connect(autoSwitchTimer_, &QTimer::timeout, this, [this] { autoSwitchStep(); });
  groupView_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(groupView_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    const QTreeWidgetItem* item = groupView_->itemAt(at);
    // A click beside the items passes a null element on, and the menu is still asked for.
    FlowGroup* flow = flowOfTreeElement(backend_.flowModel(), item ? CFolderView::elementOf(item) : nullptr);
    showFlowMenu(groupView_->viewport()->mapToGlobal(at), flow, false);
  });
  QTabBar& tabs = flowView_->tabs();
  tabs.setContextMenuPolicy(Qt::CustomContextMenu);
  connect(&tabs, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // tabAt gives -1 beside the tabs, so flowOfTab has to accept that index.
    FlowGroup* flow = flowOfTab(backend_.flowModel(), flowView_->tabs().tabAt(at));
    showFlowMenu(flowView_->tabs().mapToGlobal(at), flow, true);
  });
  if (QMenu* menu = windowMenu()) {
    // The marks are worked out each time the menu opens, from the actions it holds then, so
    // entries made later by rebuildFlowsMenu need no connection of their own.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
      const MainMenuState state = menuState();
      for (QAction* action : menu->actions()) {
        const MainMenuItemState shown = mainMenuItemState({action->data().toInt(), action->text(), {}}, state);
        action->setCheckable(true);
        // setChecked emits toggled, not triggered, so setting a mark runs no command. A mark that
        // a click has toggled is put right at the next opening.
        action->setChecked(shown.checked);
      }
    });
  }
}

// Clearing the menu deletes the actions it owns together with their connections, so repeated
// rebuilds leave no stale entries.
void CMainFrame::rebuildFlowsMenu() {
  QMenu* menu = windowMenu();
  FlowModel* model = backend_.flowModel();
  if (!menu || !model) return;
  menu->clear();
  QStringList names;
  for (const FlowGroup* flow : model->flows()) names << flow->name;
  for (const MainMenuItem& item : windowMenuItems(names)) {
    QAction* action = menu->addAction(item.text);
    action->setData(item.id);
    // The id is copied into the closure because the item belongs to a temporary list that is gone
    // when the entry is clicked.
    connect(action, &QAction::triggered, this, [this, id = item.id] { doCommand(id); });
  }
}

// Zero stands for "nothing chosen", as after a dismissed popup, so no entry may use 0 as its
// command id.
void CMainFrame::showFlowMenu(const QPoint& at, FlowGroup* flow, bool fromTabs) {
  const std::vector<MainMenuItem> items = menu_.flowMenu(flow, fromTabs);
  if (items.empty()) return;
  int chosen = 0;
  // When set, this hook takes the place of the popup and returns the command id itself.
  if (start_.chooseFlowCommand) {
    chosen = start_.chooseFlowCommand(items);
  } else {
    QMenu menu(this);
    for (const MainMenuItem& item : items) menu.addAction(item.text)->setData(item.id);
    // The action belongs to the local menu, so its id is read before the menu is destroyed.
    if (const QAction* action = menu.exec(at)) chosen = action->data().toInt();
  }
  if (chosen != 0) doCommand(chosen, flow);
}

FlowCommands::View CMainFrame::flowCommandsView() {
  return {[this](FlowCommands::Change change) {
            // A switch of flow clears the tab whichever view is shown. Any other change clears the
            // diagram if that is shown; with the trees shown, only removeFlow does something here,
            // refreshing the folder tree.
            if (change == FlowCommands::Change::switchFlow) {
              flowView_->Clear(CFlowView::clearTab, true);
            } else if (views_.diagramShown()) {
              flowView_->Clear(CFlowView::clearOrdinary, true);
            } else if (change == FlowCommands::Change::removeFlow) {
              folderView_->refreshFolderTree(false);
            }
          },
          [this] { rebuildFlowsMenu(); }, [this] { refreshFlowView(); },
          [this](FlowGroup& flow) {
            dialogs::CEditActionNameDlg dialog(dialogs::CEditActionNameDlg::renameNode, &flow,
                                               QStringLiteral("New flow name"), {});
            return dialogs::runDialog(dialog, *dialogRunner_, *prompts_, this) == dialogs::IDOK;
          },
          [this](const QString& question, const AffectedFiles& files) { return runFileList(question, files, false); },
          [this](const QString& path, const FlowImportOptions& options) { return runImportWizard(path, options); },
          [this] {
            channel_->post(platform::GuiMessage::rebuildFlowsMenu, nullptr);
            showConfigurationCheck();
            refreshFlowView();
          },
          [this](FlowModel& model, FlowGroup& flow) {
            dialogs::CDuplicateFlowDlg dialog(model, flow);
            return dialogs::runDialog(dialog, *dialogRunner_, *prompts_, this) == dialogs::IDOK;
          },
          [this](FlowGroup& flow) {
            // Without a loaded model or settings file there is no host, and the caller gets false,
            // as after a cancelled sheet.
            std::optional<dialogs::ActionSheetHost> host = nodeDialogHost();
            return host && dialogs::describeElement(flow, *host);
          },
          [this] { flowView_->Refresh(CFlowView::clearOrdinary); }};
}

void CMainFrame::autoSwitchStep() {
  QTabBar& tabs = flowView_->tabs();
  // A negative answer means stay. With tab 0 current, an answer of 1 selects tab 1, while an
  // answer of 0 changes nothing, as Qt reports no change for the tab already current.
  const int next = flowCommands_.nextAutoSwitchFlow(tabs.currentIndex(), menu_.autoSwitch());
  // The tab's own selection handler makes its flow the current one.
  if (next >= 0) tabs.setCurrentIndex(next);
}

void CMainFrame::exportFlow(FlowGroup& flow) {
  SettingsFile* settings = backend_.settingsFile();
  if (!settings) return;
  // The closure lets the dialog have the diagram's positions stored when it needs them.
  dialogs::CSaveFlowDlg dialog(*settings, flow, backend_.flowsFolder(), *prompts_,
                              [this] { flowView_->storePositions(); });
  dialogs::runDialog(dialog, *dialogRunner_, *prompts_, this);
}

bool CMainFrame::runImportWizard(const QString& path, const FlowImportOptions& options) {
  // Read (and refused) before the wizard shows; the configuration is
  // touched only when it finishes.
  const auto askSearchReplace = [this](const QString& caption) -> std::optional<std::pair<QString, QString>> {
    dialogs::CSearchReplaceDlg dialog(caption);
    // Cancel is nullopt; OK with both fields empty is still a pair of empty strings.
    if (dialogs::runDialog(dialog, *dialogRunner_, *prompts_, this) != dialogs::IDOK) return std::nullopt;
    return std::pair(dialog.search(), dialog.replace());
  };
  auto wizard =
      std::make_unique<dialogs::CImportFlowDlg>(*backend_.settingsFile(), path, options, *prompts_, askSearchReplace);
  // A folder of the file is edited where it stands; the import creates it later.
  wizard->setEditFolder([this](FolderNode& folder) {
    // The hooks are filled anew for each folder edited and live only as long as its dialog.
    dialogs::FolderDialogHooks hooks;
    fillFolderHooks(hooks);
    dialogs::CFolderSettingsDlg dialog(hooks, &folder, false, backend_.simpleMode());
    return runFrameDialog(dialog) == dialogs::IDOK;
  });
  return dialogs::runSheet(*wizard, *dialogRunner_, *prompts_, this) == dialogs::IDOK;
}

void CMainFrame::showSupportInfo() {
  // The components' versions come from their programs, under a wait window.
  QString info;
  // The work hands its result over in info and returns an empty string; what counts afterwards is
  // only whether runWait gave a value. Nullopt ends the command with no dialog shown.
  const std::optional<QString> asked = dialogs::runWait(
      QStringLiteral("Support Info"), QStringLiteral("Asking the components for their versions"),
      [this, &info](const dialogs::DialogWork& work) {
        info = backend_.supportInfo(work.stopToken());
        return QString();
      },
      *dialogRunner_, *prompts_, this);
  if (!asked) return;
  dialogs::CSupportInfoDlg dialog(info, windowTitle(), start_.programFolder, *prompts_);
  dialogs::runDialog(dialog, *dialogRunner_, *prompts_, this);
}

// Null while no list exists, as after the first closure of errorListView has dropped it.
QDialog* CMainFrame::errorList() const { return errorList_ ? &errorList_->form() : nullptr; }

// The outcome of the check is ignored here; the view is refreshed once the check reports back.
void CMainFrame::showConfigurationCheck() {
  errorListCheck_.check(false, [this](bool) { refreshFlowView(); });
}

ErrorListCheck::View CMainFrame::errorListView() {
  return {[this] { errorList_.reset(); },
          [this](ErrorListCheck::List list) {
            dialogs::CErrorListDlg::Requests requests;
            requests.showNode = [this](FlowNode* node) { showErrorNode(node); };
            // Posted: the list is replaced by the check, not from its own button.
            requests.checkAgain = [this, stoppedStart = list.stoppedStart] {
              errorListCheck_.againAsked(stoppedStart);
              channel_->post(platform::GuiMessage::checkAndRefresh, nullptr);
            };
            requests.exitWithoutSaving = [this] {
              // This must come before close(), which delivers the close event at once; the handler
              // would otherwise run before the exit is marked.
              lifecycle_.exitWithoutSaving();
              close();
            };
            // The new window is built before the assignment destroys the one held so far.
            errorList_ = std::make_unique<ErrorListWindow>(std::move(list.lines), list.missingFolders, *prompts_,
                                                           std::move(requests), this);
          },
          [this, before = std::make_shared<QString>()](bool waiting) {
            // Not modal: the operator sees why a Start or the list waits.
            const QString checkingText = ErrorListCheck::waitingText();
            // The saved text lives as long as the closure and so spans its calls. If the pane
            // shows "Ready", the first true saves it; a second true finds the checking text and
            // keeps "Ready"; false then restores it. Without the comparison the second call would
            // save the checking text itself.
            if (waiting) {
              if (statusBar_->paneText(StatusBarPresenter::textPane) != checkingText) {
                *before = statusBar_->paneText(StatusBarPresenter::textPane);
              }
              setStatusText(checkingText);
            } else if (statusBar_->paneText(StatusBarPresenter::textPane) == checkingText) {
              // Restored only while the checking text still stands, so a message set in the
              // meantime is kept.
              setStatusText(*before);
            }
          }};
}

void CMainFrame::showErrorNode(FlowNode* node) {
  // The node's flow is fetched first, and the element is shown within it; a node for which no flow
  // comes back shows nothing.
  if (FlowGroup* flow = flowCommands_.showFlowOf(node)) views_.showElement(*flow, *node);
}

}  // namespace gui
