// The codes of what workers tell the main window, in one place. GuiMessage
// travels as WM_USER+1 (posted or sent, with an object); GuiRecord as
// WM_USER+2 (with a logEntryType record the window frees). The numbers are
// the system's own and never change.
#pragma once

namespace platform {

enum class GuiMessage : int {
  addFile = 4,               // sent, File*: a new row in the files view
  showSocketRow = 5,         // sent, socket request: its row appears
  checkAndRefresh = 6,       // sent: the project list changed, check the settings and refresh
  removeRow = 7,             // sent, File* or socket request: its row goes
  showList = 8,              // sent: the project list view shows again
  stopFinished = 9,          // posted, CPolling*: the scheduler has stopped
  clearActionError = 13,     // posted, action node: its error mark goes
  redrawDiagram = 16,        // posted or sent: the flow diagram is drawn again
  redrawFolder = 17,         // posted, FolderNode*: the folder's counters changed
  saveSettings = 19,         // sent, CPolling*: the window saves the settings
  freeTransferWorkers = 20,  // sent, CPolling*: the window frees the transfer workers
};

enum class GuiRecord : int {
  statusText = 1,    // the socket link's status line
  actionError = 11,  // an action's error mark, with its text
  animateIcon = 18,  // a finished file's icon travels along the flow
};

}  // namespace platform
