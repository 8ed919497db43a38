// The main window's menu bar and its commands: what the command table's
// handlers ask of the window itself.
#include "gui/mainframe/CMainFrame.h"

#include "app/Logs.h"
#include "gui/monitor/CFileLogWnd.h"
#include "gui/flowview/CFlowView.h"
#include "gui/mainframe/CStateStatusBar.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace gui {

// Each action carries its command id as its data, and the handler run when a popup opens finds the
// command again through that id. A separator gets no data, so its id reads as 0 there.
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
      // Taken once per opening, so every item of the popup is judged against the same state.
      const MainMenuState state = menuState();
      for (QAction* action : menu->actions()) {
        const int id = action->data().toInt();
        if (!mainCommand(id)) continue;  // a line
        const MainMenuItemState shown = mainMenuItemState({id, action->text(), {}}, state);
        action->setEnabled(shown.enabled);
        // An item is checkable only while it shows a mark; otherwise Qt would toggle a mark of its
        // own on a click, before the command has changed anything.
        action->setCheckable(shown.checked);
        action->setChecked(shown.checked);
        action->setText(shown.text);
      }
    });
  }
}

// The callbacks read the window when they are called, not when this view is built. The first one
// dereferences the monitor list and the flow view, so both must exist by the time the menu asks
// for its state.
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

// Goes through the menu object, which hands a command it lets through back to runCommand by the
// view's third callback. Calling runCommand directly would skip that check.
void CMainFrame::doCommand(int id, FlowGroup* flow) {
  menu_.command(id, flow);
}

// An id without a route does nothing.
void CMainFrame::runCommand(int id, FlowGroup* flow) {
  if (const auto route = routeMainCommand(id, flow)) route->row->handler(*this, route->call);
}

// Takes the same path as closing the window by its frame: Qt delivers a close event to closeEvent.
void CMainFrame::exit() { close(); }

void CMainFrame::autoLayout(bool undo) {
  if (undo) {
    flowView_->undoAutoLayout();
  } else {
    flowView_->autoLayout();
  }
}

void CMainFrame::showMonitorView(int view) { monitor_->setView(view); }

void CMainFrame::clearMonitor(bool all) { monitor_->OnClear(all); }

// The monitor list holds the only copy of the setting; the toggle inverts what it reports.
void CMainFrame::toggleGrouping() { monitor_->setGrouping(!monitor_->rows().settings().grouping); }

void CMainFrame::toggleFilterBySelection() {
  // The folders selected at this moment go along, whether the filter is turned on or off.
  monitor_->setFilterBySelection(!monitor_->rows().settings().filterBySelection, flowView_->selectedFolders());
}

void CMainFrame::toggleSortByPosition() { monitor_->setSortByPosition(!monitor_->rows().settings().sortByPosition); }

}  // namespace gui
