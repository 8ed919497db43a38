// The main window's menu bar and its commands.
#include "gui/mainframe/CMainFrame.h"

#include "app/Logs.h"
#include "dialogs/Prompts.h"
#include "gui/monitor/CFileLogWnd.h"
#include "gui/flowview/CFlowView.h"
#include "gui/mainframe/CStateStatusBar.h"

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
        if (menu_.shortcutRuns(item)) doCommand(item.id);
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

FrameMenu::View CMainFrame::menuView() {
  return {[this] {
            const MonitorList::Settings& monitor = monitor_->rows().settings();
            return FrameMenu::Shown{lifecycle_.connected(), views_.diagramShown(),    monitor_->view(),
                                    monitor.grouping,       monitor.filterBySelection, monitor.sortByPosition,
                                    flowView_->layoutUndoable()};
          },
          [this](bool on) {
            if (on) {
              autoSwitchTimer_->start();
            } else {
              autoSwitchTimer_->stop();
            }
          },
          [this](int id, FlowGroup* flow) { runCommand(id, flow); },
          [this](const QString& text) { channel_->messageBox(text, 0, platform::MessageBoxResult::ok); }};
}

void CMainFrame::doCommand(int id, FlowGroup* flow) {
  menu_.command(id, flow);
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
