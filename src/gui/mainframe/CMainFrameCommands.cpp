// The main window's menu bar and its commands: what each handler of
// FrameCommands does.
#include "gui/mainframe/CMainFrame.h"

#include "app/Logs.h"
#include "dialogs/HelpPages.h"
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
        if (!mainCommand(id)) continue;  // a line
        const MainMenuItemState shown = mainMenuItemState({id, action->text(), {}}, state);
        action->setEnabled(shown.enabled);
        action->setCheckable(shown.checked);
        action->setChecked(shown.checked);
        action->setText(shown.text);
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
          [this](int id, FlowGroup* flow) { commands_.run(id, flow); },
          [this](const QString& text) { channel_->messageBox(text, 0, platform::MessageBoxResult::ok); }};
}

void CMainFrame::doCommand(int id, FlowGroup* flow) {
  menu_.command(id, flow);
}

FrameCommands::Handlers CMainFrame::commandHandlers() {
  using Call = MainCommandCall;
  FrameCommands::Handlers handlers;
  handlers.startStop = [this](const Call&) { startStop(); };
  handlers.checkErrors = [this](const Call&) { errorListCheck_.checkAsked(); };
  handlers.lockGui = [this](const Call&) { viewCommands_.lockGui(); };
  handlers.options = [this](const Call&) { optionsCommands_.openOptions(); };
  handlers.exit = [this](const Call&) { close(); };

  handlers.toggleSetting = [this](const Call& call) { viewCommands_.toggleSetting(call.argument); };
  handlers.simpleMode = [this](const Call& call) { viewCommands_.setSimpleMode(call.argument != 0); };
  handlers.autoLayout = [this](const Call&) { flowView_->autoLayout(); };
  handlers.autoLayoutOptions = [this](const Call&) { openAutoLayoutOptions(); };
  handlers.undoAutoLayout = [this](const Call&) { flowView_->undoAutoLayout(); };
  handlers.findFolder = [this](const Call&) { openFindFolder(); };
  handlers.switchView = [this](const Call& call) { views_.command(call.argument); };

  handlers.newFlow = [this](const Call&) { flowCommands_.newFlow(); };
  handlers.importFlow = [this](const Call&) { flowCommands_.importFlow(); };
  handlers.autoSwitch = [this](const Call&) { menu_.toggleAutoSwitch(); };
  handlers.supportInfo = [this](const Call&) { showSupportInfo(); };
  handlers.deleteFlow = [this](const Call& call) { flowCommands_.deleteFlow(*call.flow); };
  handlers.startStopFlow = [this](const Call& call) {
    flowCommands_.startStopFlow(*call.flow, lifecycle_.connected());
  };
  handlers.duplicateFlow = [this](const Call& call) { flowCommands_.duplicateFlow(*call.flow); };
  handlers.exportFlow = [this](const Call& call) { exportFlow(*call.flow); };
  handlers.describeFlow = [this](const Call& call) { flowCommands_.describeFlow(*call.flow); };
  handlers.setLink = [this](const Call& call) { viewCommands_.setLink(*call.flow); };
  handlers.gotoLink = [this](const Call& call) { viewCommands_.gotoLink(*call.flow); };
  handlers.insertBackground = [this](const Call& call) { viewCommands_.insertBackground(*call.flow); };
  handlers.saveFlowPicture = [this](const Call& call) { viewCommands_.saveFlowPicture(*call.flow); };
  handlers.selectFlow = [this](const Call& call) { flowCommands_.selectFlow(call.argument); };

  handlers.monitorView = [this](const Call& call) { monitor_->setView(call.argument); };
  handlers.clear = [this](const Call& call) { monitor_->OnClear(call.argument != 0); };
  handlers.toggleGrouping = [this](const Call&) { monitor_->setGrouping(!monitor_->rows().settings().grouping); };
  handlers.toggleFilterBySelection = [this](const Call&) {
    monitor_->setFilterBySelection(!monitor_->rows().settings().filterBySelection, flowView_->selectedFolders());
  };
  handlers.toggleSortByPosition = [this](const Call&) {
    monitor_->setSortByPosition(!monitor_->rows().settings().sortByPosition);
  };

  handlers.regExTest = [this](const Call&) { openRegExTest(); };
  handlers.monitorProcesses = [this](const Call&) { toolCommands_.monitorProcesses(); };
  handlers.monitorDialogs = [this](const Call&) { toolCommands_.monitorDialogs(); };
  handlers.activateFiles = [this](const Call&) { toolCommands_.activateFiles(); };
  handlers.uploadFiles = [this](const Call&) { openUploadFiles(); };
  handlers.upgrade = [this](const Call&) { runUpgrade(); };
  handlers.install = [this](const Call&) { runInstall(); };
  handlers.openHelp = [this](const Call&) {
    prompts_->openFolder(dialogs::helpPagePath(dialogs::programHelpFolder(), 0));
  };
  handlers.about = [this](const Call&) { showAbout(); };
  handlers.website = [this](const Call&) { prompts_->openUrl(makerWebsite); };
  return handlers;
}

}  // namespace gui
