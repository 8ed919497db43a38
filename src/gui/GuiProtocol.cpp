/*
 * Turns numbered messages into direct calls on a GuiMessageHandler, made on the caller's thread.
 * Codes that carry at most a bare pointer go through dispatchGuiMessage, codes that carry a record
 * through dispatchGuiRecord. Both ignore codes above platform::lastGuiCode.
 */
#include "gui/GuiProtocol.h"

#include "platform/GuiMessages.h"

namespace gui {

using platform::GuiMessage;
using platform::GuiRecord;

std::intptr_t dispatchGuiMessage(GuiMessageHandler& handler, int code, void* object) {
  if (code > platform::lastGuiCode) return 0;
  switch (static_cast<GuiMessage>(code)) {
    case GuiMessage::repaintState: handler.repaintState(); break;
    // Only whether the pointer is null counts here: it is a flag, not an object.
    case GuiMessage::enableLogTimer: handler.enableLogTimer(object != nullptr); break;
    case GuiMessage::addFile: handler.addFileRow(object); break;
    case GuiMessage::showSocketRow: handler.addSocketRow(object); break;
    case GuiMessage::checkAndRefresh: handler.checkConfigurationAndRefresh(); break;
    case GuiMessage::removeRow: handler.removeRows(object); break;
    case GuiMessage::showList: handler.rebuildMonitorView(); break;
    case GuiMessage::stopFinished: handler.schedulerEnded(); break;
    case GuiMessage::startAlert: handler.startAlertAnimation(object); break;
    case GuiMessage::stopAlert: handler.stopAlertAnimation(object); break;
    case GuiMessage::clearActionError: handler.clearActionError(object); break;
    case GuiMessage::redrawDiagram: handler.refreshFlowView(); break;
    case GuiMessage::redrawFolder: handler.redrawNode(object); break;
    case GuiMessage::saveSettings: handler.saveSettingsUnderLock(); break;
    case GuiMessage::freeTransferWorkers: handler.freeTransferWorkers(); break;
    case GuiMessage::destroyWindow: handler.destroyWindow(object); break;
    // The one code with an answer: the handler's result goes back to the sender, where the others
    // yield 0.
    case GuiMessage::screenshot: return handler.captureClientArea(object);
    case GuiMessage::makeTopmost: handler.makeTopmost(); break;
    case GuiMessage::firstRunImport: handler.firstRunImport(); break;
    case GuiMessage::firstRunMoreImports: handler.firstRunMoreImports(); break;
    case GuiMessage::rebuildFlowsMenu: handler.rebuildFlowsMenu(); break;
    case GuiMessage::activateZipFile: handler.activateZipFile(object); break;
    case GuiMessage::loadFinished: handler.loadFinished(); break;
    case GuiMessage::firstRunDialog: handler.showFirstRunDialog(); break;
  }
  // A code within the limit but without a case above also ends here, with nothing called.
  return 0;
}

// Takes over the record and frees it on return, so a handler that needs the text later has to keep
// its own copy.
void dispatchGuiRecord(GuiMessageHandler& handler, int code, std::unique_ptr<logEntryType> record) {
  if (!record || code > platform::lastGuiCode) return;
  const logEntryType& r = *record;
  switch (static_cast<GuiRecord>(code)) {
    case GuiRecord::statusText: handler.setStatusText(r.text); break;
    case GuiRecord::actionError:
      // `data` changes its meaning with the code: a pointer here, a whole number for
      // createPopupStatic.
      handler.showActionError(r.object, r.value, reinterpret_cast<void*>(r.data), r.text);
      break;
    case GuiRecord::nodeCaption: handler.setNodeCaption(r.object, r.text); break;
    case GuiRecord::animateIcon: handler.startBusyAnimation(r.object, r.value); break;
    case GuiRecord::createPopupStatic: handler.createPopupStatic(r.object, r.value, static_cast<int>(r.data)); break;
  }
}

}  // namespace gui
