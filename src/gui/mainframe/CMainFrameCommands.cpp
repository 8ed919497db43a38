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
  FrameCommands::Handlers h;
  h.startStop = [this] { startStop(); };
  h.checkErrors = [this] { errorListCheck_.checkAsked(); };
  h.lockGui = [this] { viewCommands_.lockGui(); };
  h.options = [this] { optionsCommands_.openOptions(); };
  h.exit = [this] { close(); };

  h.toggleSetting = [this](int id) { viewCommands_.toggleSetting(id); };
  h.simpleMode = [this](bool simple) { viewCommands_.setSimpleMode(simple); };
  h.autoLayout = [this] { flowView_->autoLayout(); };
  h.autoLayoutOptions = [this] { openAutoLayoutOptions(); };
  h.undoAutoLayout = [this] { flowView_->undoAutoLayout(); };
  h.findFolder = [this] { openFindFolder(); };
  h.switchView = [this](int id) { views_.command(id); };

  h.newFlow = [this] { flowCommands_.newFlow(); };
  h.importFlow = [this] { flowCommands_.importFlow(); };
  h.autoSwitch = [this] { menu_.toggleAutoSwitch(); };
  h.supportInfo = [this] { showSupportInfo(); };
  h.deleteFlow = [this](FlowGroup& flow) { flowCommands_.deleteFlow(flow); };
  h.startStopFlow = [this](FlowGroup& flow) { flowCommands_.startStopFlow(flow, lifecycle_.connected()); };
  h.duplicateFlow = [this](FlowGroup& flow) { flowCommands_.duplicateFlow(flow); };
  h.exportFlow = [this](FlowGroup& flow) { exportFlow(flow); };
  h.describeFlow = [this](FlowGroup& flow) { flowCommands_.describeFlow(flow); };
  h.setLink = [this](FlowGroup& flow) { viewCommands_.setLink(flow); };
  h.gotoLink = [this](FlowGroup& flow) { viewCommands_.gotoLink(flow); };
  h.insertBackground = [this](FlowGroup& flow) { viewCommands_.insertBackground(flow); };
  h.saveFlowPicture = [this](FlowGroup& flow) { viewCommands_.saveFlowPicture(flow); };
  h.selectFlow = [this](int index) { flowCommands_.selectFlow(index); };

  h.monitorView = [this](int view) { monitor_->setView(view); };
  h.clear = [this](bool all) { monitor_->OnClear(all); };
  h.toggleGrouping = [this] { monitor_->setGrouping(!monitor_->rows().settings().grouping); };
  h.toggleFilterBySelection = [this] {
    monitor_->setFilterBySelection(!monitor_->rows().settings().filterBySelection, flowView_->selectedFolders());
  };
  h.toggleSortByPosition = [this] { monitor_->setSortByPosition(!monitor_->rows().settings().sortByPosition); };

  h.regExTest = [this] { openRegExTest(); };
  h.monitorProcesses = [this] { toolCommands_.monitorProcesses(); };
  h.monitorDialogs = [this] { toolCommands_.monitorDialogs(); };
  h.activateFiles = [this] { toolCommands_.activateFiles(); };
  h.uploadFiles = [this] { openUploadFiles(); };
  h.upgrade = [this] { runUpgrade(); };
  h.install = [this] { runInstall(); };
  h.openHelp = [this] { prompts_->openFolder(dialogs::helpPagePath(dialogs::programHelpFolder(), 0)); };
  h.about = [this] { showAbout(); };
  h.website = [this] { prompts_->openUrl(makerWebsite); };
  return h;
}

}  // namespace gui
