/*
 * Turns message codes into calls of the handler, with one switch for messages that carry an object
 * and one for those that carry a record. Both refuse codes above the last one first, and a code
 * below it without a case falls through without a call. The handler does the work; nothing is kept
 * here between messages.
 */
#include "gui/presenters/GuiProtocol.h"

#include "platform/GuiMessages.h"

namespace gui {

using platform::GuiMessage;
using platform::GuiRecord;

std::intptr_t dispatchGuiMessage(GuiMessageHandler& handler, int code, const platform::GuiObject& object) {
  if (code > platform::lastGuiCode) return 0;
  switch (static_cast<GuiMessage>(code)) {
    case GuiMessage::repaintState: handler.repaintState(); break;
    case GuiMessage::addFile:
      // A row needs both the id and the published side; with either one missing the message is
      // dropped.
      if (object.fileId() != 0 && object.published()) {
        handler.addFileRow(object.published());
      }
      break;
    case GuiMessage::showSocketRow: handler.addSocketRow(object.socketRequest()); break;
    case GuiMessage::checkAndRefresh: handler.checkConfigurationAndRefresh(); break;
    case GuiMessage::removeRow:
      // One code serves two kinds of row: an id other than 0 means a file, and 0 means the rows of
      // a socket request.
      if (object.fileId() != 0) {
        handler.removeFileRows(object.fileId());
      } else {
        handler.removeTransferRows(object.socketRequest());
      }
      break;
    case GuiMessage::showList: handler.rebuildMonitorView(); break;
    case GuiMessage::stopFinished: handler.schedulerEnded(); break;
    case GuiMessage::startAlert: handler.startAlertAnimation(object.node()); break;
    case GuiMessage::stopAlert: handler.stopAlertAnimation(object.node()); break;
    case GuiMessage::clearActionError: handler.clearActionError(object.node()); break;
    case GuiMessage::redrawDiagram: handler.refreshFlowView(); break;
    case GuiMessage::redrawFolder: handler.redrawNode(object.node()); break;
    case GuiMessage::saveSettings: handler.saveSettingsUnderLock(); break;
    case GuiMessage::freeTransferWorkers: handler.freeTransferWorkers(); break;
    case GuiMessage::destroyWindow: handler.destroyWindow(object.window()); break;
    // The sender waits for this answer, so it is returned at once instead of the 0 below.
    case GuiMessage::screenshot: return handler.captureClientArea(object.image());
    case GuiMessage::makeTopmost: handler.makeTopmost(); break;
    case GuiMessage::firstRunImport: handler.firstRunImport(); break;
    case GuiMessage::firstRunMoreImports: handler.firstRunMoreImports(); break;
    case GuiMessage::rebuildFlowsMenu: handler.rebuildFlowsMenu(); break;
    case GuiMessage::loadFinished: handler.loadFinished(); break;
    case GuiMessage::firstRunDialog: handler.showFirstRunDialog(); break;
  }
  return 0;
}

// The record is taken by value, so it is freed on each way out, the early return included. A
// handler that needs the text later has to copy it.
void dispatchGuiRecord(GuiMessageHandler& handler, int code, std::unique_ptr<logEntryType> record) {
  if (!record || code > platform::lastGuiCode) return;
  const logEntryType& r = *record;
  switch (static_cast<GuiRecord>(code)) {
    case GuiRecord::statusText: handler.setStatusText(r.text); break;
    case GuiRecord::actionError:
      // The data is the file's id.
      handler.showActionError(r.node, r.value, FileId(r.data), r.text);
      break;
    case GuiRecord::nodeCaption: handler.setNodeCaption(r.node, r.text); break;
    case GuiRecord::animateIcon: handler.startBusyAnimation(r.node, r.value); break;
    // For this code the record's value is the width and its data the height.
    case GuiRecord::createPopupStatic: handler.createPopupStatic(r.window, r.value, static_cast<int>(r.data)); break;
  }
}

}  // namespace gui
