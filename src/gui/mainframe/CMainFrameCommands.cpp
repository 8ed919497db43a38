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
          [this](int id, FlowGroup* flow) { commands_.run(id, flow); },
          [this](const QString& text) { channel_->messageBox(text, 0, platform::MessageBoxResult::ok); }};
}

void CMainFrame::doCommand(int id, FlowGroup* flow) {
  menu_.command(id, flow);
}

FrameCommands::Handlers CMainFrame::commandHandlers() {
  FrameCommands::Handlers handlers;
  handlers.startStop = [this] { startStop(); };
  handlers.checkErrors = [this] { errorListCheck_.checkAsked(); };
  handlers.lockGui = [this] { viewCommands_.lockGui(); };
  handlers.options = [this] { optionsCommands_.openOptions(); };
  handlers.exit = [this] { close(); };

  handlers.toggleSetting = [this](int id) { viewCommands_.toggleSetting(id); };
  handlers.simpleMode = [this](bool simple) { viewCommands_.setSimpleMode(simple); };
  handlers.autoLayout = [this] { flowView_->autoLayout(); };
  handlers.autoLayoutOptions = [this] { openAutoLayoutOptions(); };
  handlers.undoAutoLayout = [this] { flowView_->undoAutoLayout(); };
  handlers.findFolder = [this] { openFindFolder(); };
  handlers.switchView = [this](int id) { views_.command(id); };

  handlers.newFlow = [this] { flowCommands_.newFlow(); };
  handlers.importFlow = [this] { flowCommands_.importFlow(); };
  handlers.autoSwitch = [this] { menu_.toggleAutoSwitch(); };
  handlers.supportInfo = [this] { showSupportInfo(); };
  handlers.deleteFlow = [this](FlowGroup& flow) { flowCommands_.deleteFlow(flow); };
  handlers.startStopFlow = [this](FlowGroup& flow) { flowCommands_.startStopFlow(flow, lifecycle_.connected()); };
  handlers.duplicateFlow = [this](FlowGroup& flow) { flowCommands_.duplicateFlow(flow); };
  handlers.exportFlow = [this](FlowGroup& flow) { exportFlow(flow); };
  handlers.describeFlow = [this](FlowGroup& flow) { flowCommands_.describeFlow(flow); };
  handlers.setLink = [this](FlowGroup& flow) { viewCommands_.setLink(flow); };
  handlers.gotoLink = [this](FlowGroup& flow) { viewCommands_.gotoLink(flow); };
  handlers.insertBackground = [this](FlowGroup& flow) { viewCommands_.insertBackground(flow); };
  handlers.saveFlowPicture = [this](FlowGroup& flow) { viewCommands_.saveFlowPicture(flow); };
  handlers.selectFlow = [this](int index) { flowCommands_.selectFlow(index); };

  handlers.monitorView = [this](int view) { monitor_->setView(view); };
  handlers.clear = [this](bool all) { monitor_->OnClear(all); };
  handlers.toggleGrouping = [this] { monitor_->setGrouping(!monitor_->rows().settings().grouping); };
  handlers.toggleFilterBySelection = [this] {
    monitor_->setFilterBySelection(!monitor_->rows().settings().filterBySelection, flowView_->selectedFolders());
  };
  handlers.toggleSortByPosition = [this] { monitor_->setSortByPosition(!monitor_->rows().settings().sortByPosition); };

  handlers.regExTest = [this] { openRegExTest(); };
  handlers.monitorProcesses = [this] { toolCommands_.monitorProcesses(); };
  handlers.monitorDialogs = [this] { toolCommands_.monitorDialogs(); };
  handlers.activateFiles = [this] { toolCommands_.activateFiles(); };
  handlers.uploadFiles = [this] { openUploadFiles(); };
  handlers.upgrade = [this] { runUpgrade(); };
  handlers.install = [this] { runInstall(); };
  handlers.openHelp = [this] { prompts_->openFolder(dialogs::helpPagePath(dialogs::programHelpFolder(), 0)); };
  handlers.about = [this] { showAbout(); };
  handlers.website = [this] { prompts_->openUrl(makerWebsite); };
  return handlers;
}

}  // namespace gui
