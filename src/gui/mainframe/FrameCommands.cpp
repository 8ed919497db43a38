#include "gui/mainframe/FrameCommands.h"

#include "gui/mainframe/FrameViews.h"
#include "gui/mainframe/MainMenu.h"

namespace gui {

FrameCommands::FrameCommands(Handlers handlers) : handlers_(std::move(handlers)) {}

void FrameCommands::run(int id, FlowGroup* flow) {
  if (id >= mainFirstFlow && id <= mainLastFlow) {
    handlers_.selectFlow(id - mainFirstFlow);
    return;
  }
  const auto onFlow = [flow](const FlowAction& action) {
    if (flow) action(*flow);
  };
  switch (id) {
    case mainStartStop: handlers_.startStop(); break;
    case mainCheckErrors: handlers_.checkErrors(); break;
    case mainLockGui: handlers_.lockGui(); break;
    case mainOptions: handlers_.options(); break;
    case mainExit: handlers_.exit(); break;
    case mainShowActionNames:
    case mainUseAnimation:
    case mainShowTemplatesWhenStarted:
    case mainShowItemDescriptions: handlers_.toggleSetting(id); break;
    case mainSimpleMode:
    case mainAdvancedMode: handlers_.simpleMode(id == mainSimpleMode); break;
    case mainAutoLayout: handlers_.autoLayout(); break;
    case mainAutoLayoutOptions: handlers_.autoLayoutOptions(); break;
    case mainUndoAutoLayout: handlers_.undoAutoLayout(); break;
    case mainFindFolder: handlers_.findFolder(); break;
    case FrameViews::flowWindow:
    case FrameViews::configurationWindow: handlers_.switchView(id); break;
    case mainNewFlow: handlers_.newFlow(); break;
    case mainImportFlow: handlers_.importFlow(); break;
    case mainAutoSwitch: handlers_.autoSwitch(); break;
    case mainSupportInfo: handlers_.supportInfo(); break;
    case mainDeleteFlow: onFlow(handlers_.deleteFlow); break;
    case mainStopFlow: onFlow(handlers_.startStopFlow); break;
    case mainDuplicateFlow: onFlow(handlers_.duplicateFlow); break;
    case mainExportFlow: onFlow(handlers_.exportFlow); break;
    case mainSetDescription: onFlow(handlers_.describeFlow); break;
    case mainSetLink: onFlow(handlers_.setLink); break;
    case mainGotoLink: onFlow(handlers_.gotoLink); break;
    case mainInsertBackground: onFlow(handlers_.insertBackground); break;
    case mainSaveFlowPicture: onFlow(handlers_.saveFlowPicture); break;
    case mainShowActive:
    case mainShowFinished:
    case mainShowFailed:
    case mainShowWaiting:
    case mainSearch: handlers_.monitorView(id - mainShowActive); break;
    case mainClear:
    case mainClearAll: handlers_.clear(id == mainClearAll); break;
    case mainGroupByProject: handlers_.toggleGrouping(); break;
    case mainFilterBySelection: handlers_.toggleFilterBySelection(); break;
    case mainSortByPosition: handlers_.toggleSortByPosition(); break;
    case mainRegExTest: handlers_.regExTest(); break;
    case mainMonitorProcesses: handlers_.monitorProcesses(); break;
    case mainMonitorDialogs: handlers_.monitorDialogs(); break;
    case mainActivateFiles: handlers_.activateFiles(); break;
    case mainUploadFiles: handlers_.uploadFiles(); break;
    case mainUpgrade: handlers_.upgrade(); break;
    case mainInstall: handlers_.install(); break;
    case mainOpenHelp: handlers_.openHelp(); break;
    case mainAbout: handlers_.about(); break;
    case mainWebsite: handlers_.website(); break;
    default: break;
  }
}

}  // namespace gui
