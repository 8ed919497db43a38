/*
 * Holds the texts and rules of the main window's menus without touching a widget. mainMenu gives
 * the fixed popups, windowMenuItems the entries that depend on the flows, and mainMenuItemState
 * works out from the window's state how one item looks at that moment. The ids tie them together:
 * those windowMenuItems hands out are the range mainMenuItemState tests first. Only the popup
 * table is kept between calls, so a change of state shows when an item's state is asked for again.
 * The remaining functions name a flow's picture file, settle its format and decide which command a
 * locked GUI accepts.
 */
#include "gui/mainframe/MainMenu.h"

namespace gui {

// The table is built on the first call and lives until the program ends, so callers may hold the
// reference. It is const: a text that changes, such as Start and Stop, comes from
// mainMenuItemState. The Window popup stands here without items because its entries depend on the
// flows; windowMenuItems makes them.
const std::vector<MainMenuPopup>& mainMenu() {
  const MainMenuItem separator{menuSeparator, {}, {}};
  static const std::vector<MainMenuPopup> menu = {
      // Exit comes last in File, below a line, as in every desktop program.
      {QStringLiteral("&File"),
       {{mainStartStop, QStringLiteral("&Start"), QStringLiteral("Start or stop Vandrel")},
        {mainOptions, QStringLiteral("&Options"), QStringLiteral("Show options dialog"), QStringLiteral("Ctrl+,")},
        {mainCheckErrors, QStringLiteral("Check for errors"),
         QStringLiteral("Checks actions and folders for errors and highlights items with errors"), QStringLiteral("F7")},
        separator,
        {mainImportFlow, QStringLiteral("Import flow"), QStringLiteral("Import a new flow"), QStringLiteral("Ctrl+I")},
        {mainExportFlow, QStringLiteral("Export current flow"), QStringLiteral("Exports current flow"),
         QStringLiteral("Ctrl+E")},
        separator,
        {mainExit, QStringLiteral("E&xit"), QStringLiteral("Exit Vandrel and save settings"), QStringLiteral("Ctrl+Q")}}},
      {QStringLiteral("&View"),
       {{mainLockGui, QStringLiteral("Lock GUI"),
         QStringLiteral("Locks Vandrel, you have to enter a password to make any changes")},
        separator,
        {mainSimpleMode, QStringLiteral("Simple mode"),
         QStringLiteral("Switch to simple mode where only the most basic functionality is available")},
        {mainAdvancedMode, QStringLiteral("Advanced mode"),
         QStringLiteral("Switch to advanced mode (default) where the full functionality is available")}}},
      {QStringLiteral("&Monitor"),
       {{mainShowActive, QStringLiteral("Show &Active Files"), QStringLiteral("Show active files in monitor list")},
        {mainShowFinished, QStringLiteral("Show F&inished Actions"),
         QStringLiteral("Show successfully finished actions in monitor log")},
        {mainShowFailed, QStringLiteral("Show &Failed Files"), QStringLiteral("Show failed files in monitor list")},
        {mainShowWaiting, QStringLiteral("Show Files &Waiting for Statucode"),
         QStringLiteral("Show files waiting for statuscode change in vandrel.example in monitor list")},
        separator,
        {mainFilterBySelection, QStringLiteral("Filter by &selection"),
         QStringLiteral("Only show files from selected folders in the current flow")},
        {mainGroupByProject, QStringLiteral("&Group files by project code"), QStringLiteral("Group items by projectcode")},
        separator,
        {mainSearch, QStringLiteral("Search"), QStringLiteral("Search all logs for a given text"), QStringLiteral("Ctrl+F")},
        separator,
        {mainClear, QStringLiteral("&Clear"), QStringLiteral("Clear currently shown list")},
        {mainClearAll, QStringLiteral("Clear all lists"), QStringLiteral("Clear all lists")},
        separator,
        {mainSortByPosition, QStringLiteral("Sort by position in active list"),
         QStringLiteral("Show files in the order they will be processed")}}},
      {QStringLiteral("Flo&w"),
       {{mainNewFlow, QStringLiteral("&New"), QStringLiteral("Create a new flow"), QStringLiteral("Ctrl+N")},
        {mainDeleteFlow, QStringLiteral("&Delete"), QStringLiteral("Delete current flow")},
        {mainStopFlow, QStringLiteral("&Stop"), QStringLiteral("Start or stop current flow")},
        separator,
        {mainSetDescription, QStringLiteral("Set description"), QStringLiteral("Set description for this item")},
        {mainSetLink, QStringLiteral("Set link"), QStringLiteral("Set link associated with this flow")},
        {mainGotoLink, QStringLiteral("Goto link"), QStringLiteral("Goto link associated with this flow")},
        {mainInsertBackground, QStringLiteral("Insert background picture"), {}},
        separator,
        {mainAutoLayout, QStringLiteral("Auto Layout"), QStringLiteral("Rearrange nodes in current flow")},
        {mainAutoLayoutOptions, QStringLiteral("Auto Layout options"), QStringLiteral("Options for automatic layout")},
        {mainUndoAutoLayout, QStringLiteral("Undo Auto Layout"), QStringLiteral("Undo last auto layout")},
        separator,
        {mainSaveFlowPicture, QStringLiteral("Save picture of flow"),
         QStringLiteral("Saves bitmap of current flow, png format saves with alpha blend information")},
        separator,
        {mainShowActionNames, QStringLiteral("S&how action names"), QStringLiteral("Show action names graphically in flow")},
        {mainShowTemplatesWhenStarted, QStringLiteral("Show filename templates when started"),
         QStringLiteral("Filename templates can be hidden when a flow is running")},
        {mainUseAnimation, QStringLiteral("Use &animation"), QStringLiteral("Use animation in flow")},
        {mainShowItemDescriptions, QStringLiteral("Show item descriptions"),
         QStringLiteral("Display item description when mouse hovers over an item in flow")},
        separator,
        {mainAutoSwitch, QStringLiteral("Auto switch between all flows"),
         QStringLiteral("Automatically jump to next flow every 20 seconds")}}},
      {QStringLiteral("&Tools"),
       {{mainRegExTest, QStringLiteral("&Test regular expression"), QStringLiteral("Test regular expression")},
        {mainMonitorDialogs, QStringLiteral("Monitor dialog boxes"),
         QStringLiteral("Options for simulating mouse clicks in selected dialog boxes")},
        {mainMonitorProcesses, QStringLiteral("Monitor processes"), QStringLiteral("Monitor running programs on this computer")},
        separator,
        {mainFindFolder, QStringLiteral("&Find Folder"), QStringLiteral("Search all flows to find a folder"),
         QStringLiteral("Ctrl+Shift+F")},
        {mainActivateFiles, QStringLiteral("&Activate Files"),
         QStringLiteral("Create xml files that are read in Import action with type Activation XML")}}},
      {windowPopupTitle, {}},
      {QStringLiteral("&Help"),
       {{mainOpenHelp, QStringLiteral("Open &Help"), QStringLiteral("Open Vandrel help"), QStringLiteral("F1")},
        {mainAbout, QStringLiteral("About"), QStringLiteral("Display About box")},
        separator,
        {mainWebsite, QStringLiteral("Quorvane website..."), QStringLiteral("Open vandrel.example in a browser")},
        {mainSupportInfo, QStringLiteral("Support info..."),
         QStringLiteral("Information for Quorvane support staff and list of recent changes")},
        {mainInstall, QStringLiteral("Install..."), QStringLiteral("Enter and check the Quorvane accounts")},
        {mainUpgrade, QStringLiteral("Update"),
         QStringLiteral("Checks for new version and downloads if upgrade is found, even after upgrade is downloaded you "
                        "can still cancel upgrade")},
        {mainUploadFiles, QStringLiteral("&Upload files to Quorvane FTP"),
         QStringLiteral("Opens dialog box that helps you to upload files to Quorvane ftp for help with support")}}},
  };
  return menu;
}

std::vector<MainMenuItem> windowMenuItems(const QStringList& flowNames) {
  std::vector<MainMenuItem> items;
  // Ends with the names or with the id range, whichever comes first: a flow past mainLastFlow gets
  // no entry, since its id would not be taken for a flow elsewhere. Three names get the ids
  // mainFirstFlow to mainFirstFlow + 2.
  for (qsizetype i = 0; i < flowNames.size() && mainFirstFlow + i <= mainLastFlow; ++i) {
    items.push_back({mainFirstFlow + int(i), flowNames[i], {}});
  }
  return items;
}

MainMenuItemState mainMenuItemState(const MainMenuItem& item, const MainMenuState& state) {
  // The starting point is enabled, unchecked and the item's own text; a case below changes only
  // what differs from that.
  MainMenuItemState shown{true, false, item.text};
  const bool stopped = !state.schedulerRunning;
  // Flow ids are a range, not single cases, so they are settled before the switch. With
  // currentFlowIndex 2 only mainFirstFlow + 2 is checked; a negative index checks none.
  if (item.id >= mainFirstFlow && item.id <= mainLastFlow) {
    shown.checked = item.id - mainFirstFlow == state.currentFlowIndex;
    return shown;
  }
  switch (item.id) {
    // The scheduler decides only whether the item can be chosen. The check mark still tells the
    // setting while the item is greyed.
    case mainMonitorProcesses:
      shown.enabled = stopped;
      shown.checked = state.processWatchdogEnabled;
      break;
    case mainMonitorDialogs:
      shown.enabled = stopped;
      shown.checked = state.dialogMonitorEnabled;
      break;
    // These are greyed for as long as the scheduler runs, even when the current flow is itself
    // stopped.
    case mainOptions:
    case mainInstall:
    case mainImportFlow:
    case mainExportFlow:
    case mainActivateFiles:
    case mainCheckErrors:
    case mainClear:
    case mainClearAll:
      shown.enabled = stopped;
      break;
    case mainShowActive:
    case mainShowFinished:
    case mainShowFailed:
    case mainShowWaiting:
      // The view's number is the id's distance from mainShowActive, so renumbering these ids would
      // check the wrong item. With monitorView 0, mainShowActive is checked and, by the next line,
      // greyed, as choosing the shown view again would change nothing.
      shown.checked = state.monitorView == item.id - mainShowActive;
      shown.enabled = !shown.checked;
      break;
    // Unlike the four views above, search stays enabled while it is shown, so another search can
    // be started from it.
    case mainSearch:
      shown.checked = state.monitorView == 4;
      break;
    case mainStartStop:
      // The text offers the opposite of the present state. It follows connected, not
      // schedulerRunning, which the enabling rules read.
      shown.text = state.connected ? QStringLiteral("&Stop") : QStringLiteral("&Start");
      break;
    case mainGroupByProject:
      shown.checked = state.grouping;
      break;
    case mainFilterBySelection:
      shown.enabled = state.flowWindow;
      shown.checked = state.filterBySelection;
      break;
    case mainSortByPosition:
      // The order applies to the active list, which is view 0; in another view the item is greyed
      // but keeps its check mark.
      shown.enabled = state.monitorView == 0;
      shown.checked = state.sortByPosition;
      break;
    case mainLockGui:
      shown.checked = state.guiLocked;
      break;
    case mainGotoLink:
      shown.enabled = state.currentFlowHasLink;
      break;
    case mainNewFlow:
    case mainDeleteFlow:
      // Greyed only when the scheduler and the current flow both run. One stopped flow is enough
      // to allow both commands during a scheduler run.
      shown.enabled = stopped || state.currentFlowStopped;
      break;
    case mainStopFlow:
      // Reads the current flow's own state, so it can say Start while the scheduler runs.
      shown.text = state.currentFlowStopped ? QStringLiteral("Start") : QStringLiteral("Stop");
      break;
    case mainAutoSwitch:
      // With one flow or none there is nothing to switch to.
      shown.enabled = state.flowCount > 1;
      shown.checked = state.autoSwitch;
      break;
    case mainAutoLayout:
    case mainAutoLayoutOptions:
    case mainSaveFlowPicture:
      shown.enabled = state.flowWindow;
      break;
    case mainUndoAutoLayout:
      // Needs the diagram on show as well as a layout to go back to; either one missing greys the
      // item.
      shown.enabled = state.flowWindow && state.layoutUndoable;
      break;
    case mainShowActionNames:
      shown.enabled = state.flowWindow;
      shown.checked = state.showActionNames;
      break;
    case mainUseAnimation:
      shown.checked = state.useAnimation;
      break;
    case mainShowTemplatesWhenStarted:
      shown.checked = state.showTemplatesWhenStarted;
      break;
    case mainShowItemDescriptions:
      shown.checked = state.showItemDescriptions;
      break;
    // This case and the next mirror each other: the mode in force is checked and greyed, and the
    // other is the one that can be chosen.
    case mainSimpleMode:
      shown.enabled = !state.simpleMode;
      shown.checked = state.simpleMode;
      break;
    case mainAdvancedMode:
      shown.enabled = state.simpleMode;
      shown.checked = !state.simpleMode;
      break;
    // Ids without a rule, such as mainExit and mainAbout, keep the defaults set at the top.
    default:
      break;
  }
  return shown;
}

QString flowPictureName(const QString& flowName) {
  QString name = flowName;
  // Replaces the characters that Windows forbids in file names, path separators among them, so a
  // flow's name cannot point into another folder. "In/Out: A" becomes "In_Out_ A.png".
  for (const QChar bad : QStringLiteral("\\/:*?<>|\"")) name.replace(bad, QLatin1Char('_'));
  return name + QStringLiteral(".png");
}

// Changes the caller's path as well as returning the format, so the file must be saved under the
// path as it stands after the call. "a.SVG" and "a.PNG" stay as they are, while "a.jpg" becomes
// "a.jpg.png" and is saved as png.
FlowPictureFormat flowPictureFormat(QString& path) {
  if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) return FlowPictureFormat::svg;
  if (!path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) path += QStringLiteral(".png");
  return FlowPictureFormat::png;
}

// The lock command stays allowed, or a locked GUI would accept no command to release it.
// mainMenuItemState does not grey items for the lock, so a caller has to ask here before running a
// command.
bool mainCommandAllowed(int id, bool guiLocked) { return !guiLocked || id == mainLockGui; }

}  // namespace gui
