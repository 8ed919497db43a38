#include "gui/mainframe/FrameCommands.h"

#include "gui/mainframe/FrameViews.h"
#include "gui/mainframe/MainMenu.h"

namespace gui {

FrameCommands::FrameCommands(Handlers handlers) : handlers_(std::move(handlers)) {}

void FrameCommands::run(int id, FlowGroup* flow) {
  Handlers& h = handlers_;
  if (id >= mainFirstFlow && id <= mainLastFlow) {
    h.selectFlow(id - mainFirstFlow);
    return;
  }
  const auto onFlow = [flow](const FlowAction& action) {
    if (flow) action(*flow);
  };
  switch (id) {
    case mainStartStop: h.startStop(); break;
    case mainCheckErrors: h.checkErrors(); break;
    case mainLockGui: h.lockGui(); break;
    case mainOptions: h.options(); break;
    case mainExit: h.exit(); break;
    case mainShowActionNames:
    case mainUseAnimation:
    case mainShowTemplatesWhenStarted:
    case mainShowItemDescriptions: h.toggleSetting(id); break;
    case mainSimpleMode:
    case mainAdvancedMode: h.simpleMode(id == mainSimpleMode); break;
    case mainAutoLayout: h.autoLayout(); break;
    case mainAutoLayoutOptions: h.autoLayoutOptions(); break;
    case mainUndoAutoLayout: h.undoAutoLayout(); break;
    case mainFindFolder: h.findFolder(); break;
    case FrameViews::flowWindow:
    case FrameViews::configurationWindow: h.switchView(id); break;
    case mainNewFlow: h.newFlow(); break;
    case mainImportFlow: h.importFlow(); break;
    case mainAutoSwitch: h.autoSwitch(); break;
    case mainSupportInfo: h.supportInfo(); break;
    case mainDeleteFlow: onFlow(h.deleteFlow); break;
    case mainStopFlow: onFlow(h.startStopFlow); break;
    case mainDuplicateFlow: onFlow(h.duplicateFlow); break;
    case mainExportFlow: onFlow(h.exportFlow); break;
    case mainSetDescription: onFlow(h.describeFlow); break;
    case mainSetLink: onFlow(h.setLink); break;
    case mainGotoLink: onFlow(h.gotoLink); break;
    case mainInsertBackground: onFlow(h.insertBackground); break;
    case mainSaveFlowPicture: onFlow(h.saveFlowPicture); break;
    case mainShowActive:
    case mainShowFinished:
    case mainShowFailed:
    case mainShowWaiting:
    case mainSearch: h.monitorView(id - mainShowActive); break;
    case mainClear:
    case mainClearAll: h.clear(id == mainClearAll); break;
    case mainGroupByProject: h.toggleGrouping(); break;
    case mainFilterBySelection: h.toggleFilterBySelection(); break;
    case mainSortByPosition: h.toggleSortByPosition(); break;
    case mainRegExTest: h.regExTest(); break;
    case mainMonitorProcesses: h.monitorProcesses(); break;
    case mainMonitorDialogs: h.monitorDialogs(); break;
    case mainActivateFiles: h.activateFiles(); break;
    case mainUploadFiles: h.uploadFiles(); break;
    case mainUpgrade: h.upgrade(); break;
    case mainInstall: h.install(); break;
    case mainOpenHelp: h.openHelp(); break;
    case mainAbout: h.about(); break;
    case mainWebsite: h.website(); break;
    default: break;
  }
}

}  // namespace gui
