// The main window's menu bar and its commands.
#include "gui/mainframe/CMainFrame.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "dialogs/Prompts.h"
#include "gui/monitor/CFileLogWnd.h"
#include "gui/flowview/CFlowView.h"
#include "gui/mainframe/CStateStatusBar.h"
#include "gui/mainframe/FrameBackend.h"
#include "model/flow/FlowGroup.h"
#include "model/flow/FlowModel.h"
#include "model/settings/RootSettings.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace gui {

void CMainFrame::buildMenu() {
  for (const MainMenuPopup& popup : mainMenu()) {
    QMenu* menu = menuBar()->addMenu(popup.title);
    for (const MainMenuItem& item : popup.items) {
      if (item.id == menuSeparator) {
        menu->addSeparator();
        continue;
      }
      QAction* action = menu->addAction(item.text);
      action->setData(item.id);
      action->setStatusTip(item.prompt);
      action->setShortcut(QKeySequence(item.shortcut));
      // A shortcut reaches the command without the popup's update: the same rule decides.
      connect(action, &QAction::triggered, this, [this, item] {
        if (mainMenuItemState(item, menuState()).enabled) doCommand(item.id);
      });
    }
    // The update rules run each time the popup opens.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
      const MainMenuState state = menuState();
      for (QAction* action : menu->actions()) {
        const int id = action->data().toInt();
        for (const MainMenuPopup& known : mainMenu()) {
          for (const MainMenuItem& item : known.items) {
            if (item.id != id) continue;
            const MainMenuItemState shown = mainMenuItemState(item, state);
            action->setEnabled(shown.enabled);
            action->setCheckable(shown.checked);
            action->setChecked(shown.checked);
            action->setText(shown.text);
          }
        }
      }
    });
  }
}

MainMenuState CMainFrame::menuState() const {
  const MonitorList::Settings& monitor = monitor_->rows().settings();
  const FlowModel* model = backend_.flowModel();
  const FlowGroup* flow = model ? model->currentFlow : nullptr;
  MainMenuState state{backend_.schedulerRunning(), lifecycle_.connected(), viewMode_ == flowWindowMode,
                      monitor_->view(),            monitor.grouping, monitor.filterBySelection,
                      monitor.sortByPosition,      backend_.guiLocked(), flow && !flow->link.isEmpty(),
                      flowView_->layoutUndoable()};
  if (const RootSettings* settings = backend_.rootSettings()) {
    state.showActionNames = settings->showactionnames;
    state.useAnimation = settings->flowanimation;
    state.showTemplatesWhenStarted = settings->flowshowtemplates;
    state.showItemDescriptions = settings->showitemdescription;
    state.simpleMode = settings->simplemode;
  }
  addFlowState(state);
  return state;
}

void CMainFrame::doCommand(int id, FlowGroup* flow) {
  if (!mainCommandAllowed(id, backend_.guiLocked())) return;
  if (!flow && backend_.flowModel()) flow = backend_.flowModel()->currentFlow;
  try {
    runCommand(id, flow);
  } catch (const CWException& error) {
    channel_->messageBox(error.message(), 0, platform::MessageBoxResult::ok);
  }
}

void CMainFrame::runCommand(int id, FlowGroup* flow) {
  if (runDialogCommand(id, flow) || runViewCommand(id) || runFlowCommand(id, flow) || runToolCommand(id) ||
      runHelpCommand(id)) {
    return;
  }
  const MonitorList::Settings& monitor = monitor_->rows().settings();
  switch (id) {
    case mainStartStop:
      startStop();
      break;
    case mainCheckErrors:
      errorListCheck_.checkAsked();
      break;
    case mainExit:
      close();
      break;
    case mainShowActive:
    case mainShowFinished:
    case mainShowFailed:
    case mainShowWaiting:
    case mainSearch:
      monitor_->setView(id - mainShowActive);
      break;
    case mainClear:
      monitor_->OnClear(false);
      break;
    case mainClearAll:
      monitor_->OnClear(true);
      break;
    case mainGroupByProject:
      monitor_->setGrouping(!monitor.grouping);
      break;
    case mainFilterBySelection:
      monitor_->setFilterBySelection(!monitor.filterBySelection, flowView_->selectedFolders());
      break;
    case mainSortByPosition:
      monitor_->setSortByPosition(!monitor.sortByPosition);
      break;
    default:
      break;
  }
}

}  // namespace gui
