// The codes of what workers tell the main window, in one place. GuiMessage
// travels as WM_USER+1 (posted or sent, with an object); GuiRecord as
// WM_USER+2 (with a logEntryType record the window frees). The numbers are
// the system's own and never change; whether a code is sent (the sender
// waits for the window) or posted is part of the protocol (isSentCode).
#pragma once

namespace platform {

enum class GuiMessage : int {
  repaintState = 2,          // posted: the status bar's state image changed
  addFile = 4,               // sent, a file (id and published side): a new row in the files view
  showSocketRow = 5,         // sent, socket request: its row appears
  checkAndRefresh = 6,       // posted: the project list changed, check the settings and refresh
  removeRow = 7,             // a file's id (posted) or a socket request (sent, before it is freed): its rows go
  showList = 8,              // posted: the visible monitor view is rebuilt
  stopFinished = 9,          // posted: the scheduler has stopped
  startAlert = 10,           // posted, folder node: its alert animation starts
  stopAlert = 12,            // posted, folder node: its alert animation stops
  clearActionError = 13,     // posted, action node: its error mark goes
  redrawDiagram = 16,        // posted: the flow diagram is drawn again
  redrawFolder = 17,         // posted, FolderNode*: the folder's counters changed
  saveSettings = 19,         // sent: the window hands a save to its saver's worker
  freeTransferWorkers = 20,  // sent: the window frees the transfer workers
  destroyWindow = 22,        // sent, window: destroyed on the GUI thread
  screenshot = 24,           // sent, QImage*: filled with the window's client area
  makeTopmost = 25,          // sent: the main window stays on top
  firstRunImport = 26,       // posted: first run, step 1
  firstRunMoreImports = 27,  // posted: first run, step 2
  rebuildFlowsMenu = 29,     // posted: the Window menu of flows is rebuilt
  loadFinished = 32,         // posted: the loader is done
  firstRunDialog = 34,       // posted: the first-run dialog opens
};

enum class GuiRecord : int {
  statusText = 1,          // posted: status pane 0 shows the text
  actionError = 11,        // posted: an action's error mark, with its text
  nodeCaption = 14,        // posted: a node's temporary caption
  animateIcon = 18,        // posted: a finished file's icon travels along the flow
  createPopupStatic = 21,  // sent: a popup window is created on the GUI thread
};

// The highest code of the protocol; the window ignores codes above it.
inline constexpr int lastGuiCode = 34;

// True for the codes whose sender waits until the window has handled them.
// Code 7 is posted for a file (its row holds no pointer to it) and sent for
// a socket request: callers choose by the object.
constexpr bool isSentCode(GuiMessage code) {
  switch (code) {
    case GuiMessage::addFile:
    case GuiMessage::showSocketRow:
    case GuiMessage::saveSettings:
    case GuiMessage::freeTransferWorkers:
    case GuiMessage::destroyWindow:
    case GuiMessage::screenshot:
    case GuiMessage::makeTopmost:
      return true;
    default:
      return false;
  }
}

constexpr bool isSentCode(GuiRecord code) { return code == GuiRecord::createPopupStatic; }

}  // namespace platform
