// The main window's menu, as data: its popups with the items of the command
// table (MainCommands.h) in order, parted by lines, and the state the
// table's rules enable, check and name each item by. The frame builds the
// menu bar from it, updates the items before a popup opens and carries the
// chosen command out (CMainFrame::doCommand). GUI thread only.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace gui {

enum MainCommand : int {
  // The Window menu: flow n of the root's list is 32700 + n.
  mainFirstFlow = 32700,
  mainLastFlow = 32774,
  mainAbout = 32864,
  mainExit = 32865,
  mainWebsite = 32866,
  mainSupportInfo = 32867,
  mainOptions = 32868,
  mainShowActive = 32873,
  mainShowFinished = 32874,
  mainShowFailed = 32875,
  mainShowWaiting = 32876,
  mainSearch = 32877,
  mainClear = 32878,
  mainStartStop = 32879,
  mainNewFlow = 32880,
  mainDeleteFlow = 32881,
  mainAutoLayout = 32882,
  mainAutoLayoutOptions = 32883,
  mainSaveFlowPicture = 32884,
  mainShowActionNames = 32885,
  mainUseAnimation = 32886,
  mainGroupByProject = 32887,
  mainUndoAutoLayout = 32899,
  mainShowTemplatesWhenStarted = 32900,
  mainCheckErrors = 32901,
  mainStopFlow = 32902,
  mainDuplicateFlow = 32903,
  mainFilterBySelection = 32904,
  mainOpenHelp = 32907,
  mainAutoSwitch = 32909,
  mainLockGui = 32912,
  mainSimpleMode = 32933,
  mainAdvancedMode = 32934,
  mainShowItemDescriptions = 32940,
  mainClearAll = 32922,
  mainExportFlow = 32926,
  mainImportFlow = 32929,
  mainSortByPosition = 32955,
  mainSetLink = 32956,
  mainGotoLink = 32957,
  mainFindFolder = 32947,
  mainRegExTest = 32913,
  mainMonitorProcesses = 32944,
  mainMonitorDialogs = 32943,
  mainActivateFiles = 32948,
  mainSetDescription = 32936,
  // Ours: the Install dialog from the Help menu.
  mainInstall = 32990,
  mainInsertBackground = 32958,
  mainUpgrade = 32952,
  mainUploadFiles = 32953,
};

struct MainMenuItem {
  int id = 0;  // menuSeparator: a line between groups, no command
  QString text;
  QString prompt;    // the status bar's text while the item is highlighted
  QString shortcut = {};  // in QKeySequence's portable text ("Ctrl+Q"), empty for none
};
inline constexpr int menuSeparator = 0;

struct MainMenuPopup {
  QString title;
  std::vector<MainMenuItem> items;
};

// The popups in menu-bar order. The Window popup's items are the flows,
// made at run time (windowMenuItems).
const std::vector<MainMenuPopup>& mainMenu();
inline const QString windowPopupTitle = QStringLiteral("&Window");
// One item per flow name, in list order: 32700 + index.
std::vector<MainMenuItem> windowMenuItems(const QStringList& flowNames);

// The maker's web site (Help > "Quorvane website...").
inline const QString makerWebsite = QStringLiteral("https://vandrel.example/");

// What the update rules look at.
struct MainMenuState {
  bool schedulerRunning = false;  // "stopped" is its opposite
  bool connected = false;         // processing was started by the operator
  bool flowWindow = true;         // the diagram is shown (not the trees)
  int monitorView = 0;
  bool grouping = false;
  bool filterBySelection = false;
  bool sortByPosition = false;
  bool guiLocked = false;
  bool currentFlowHasLink = false;
  bool layoutUndoable = false;  // the diagram keeps places of its last automatic layout
  // The diagram's switches of the settings.
  bool showActionNames = false;
  bool useAnimation = false;
  bool showTemplatesWhenStarted = false;
  bool showItemDescriptions = false;
  // The flows: how many, which is current (-1: none), whether it is stopped.
  int flowCount = 0;
  int currentFlowIndex = -1;
  bool currentFlowStopped = false;
  bool autoSwitch = false;
  bool simpleMode = false;
  // The Tools popup's watchers: the dialog monitor, the process watchdog.
  bool dialogMonitorEnabled = false;
  bool processWatchdogEnabled = false;
};

struct MainMenuItemState {
  bool enabled = true;
  bool checked = false;
  QString text;
};

// "Save picture of flow": the file name proposed for a flow's picture
// (characters a file name cannot hold become underscores, ".png" added),
// and the format a chosen path is written in (a path without a known
// suffix gets ".png").
QString flowPictureName(const QString& flowName);
enum class FlowPictureFormat { png, svg };
FlowPictureFormat flowPictureFormat(QString& path);

MainMenuItemState mainMenuItemState(const MainMenuItem& item, const MainMenuState& state);
// While the GUI is locked only the lock command runs.
bool mainCommandAllowed(int id, bool guiLocked);

}  // namespace gui
