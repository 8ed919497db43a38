/*
 * Turns a numeric code and its payload into a call on the GuiMessageHandler. Codes with a
 * GuiObject go through dispatchGuiMessage and codes with a logEntryType through dispatchGuiRecord;
 * they are read as different enums, so a caller must pick the function that fits the payload.
 * QtGuiChannel calls both while it empties its queue, and the first also for a direct send. No
 * state is kept here.
 */
#include "gui/mainframe/GuiProtocol.h"

#include "model/flow/FlowNode.h"
#include "platform/GuiMessages.h"

#include <QImage>
#include <QWidget>

namespace gui {

using platform::GuiMessage;
using platform::GuiRecord;

namespace {

// The address a code carries, as the type that code names.
template <class T>
T* as(void* address) {
  // The cast checks nothing: the sender must have put in an object of the type that the code's
  // case names. Null stays null.
  return static_cast<T*>(address);
}

}  // namespace

std::intptr_t dispatchGuiMessage(GuiMessageHandler& handler, int code, const platform::GuiObject& object) {
  // A code above the range returns 0, and so does one within it that has no case.
  if (code > platform::lastGuiCode) return 0;
  void* const address = object.address();
  switch (static_cast<GuiMessage>(code)) {
    case GuiMessage::repaintState: handler.repaintState(); break;
    // The address is only a flag here and is not read through: non-null means on, null means off.
    case GuiMessage::enableLogTimer: handler.enableLogTimer(address != nullptr); break;
    case GuiMessage::addFile:
      // The cast pointer shares ownership, so the file lives for as long as the handler keeps its
      // copy.
      if (object.fileId() != 0 && object.published()) {
        handler.addFileRow(std::static_pointer_cast<const PublishedFile>(object.published()));
      }
      break;
    case GuiMessage::showSocketRow: handler.addSocketRow(as<const CSocketSendData>(address)); break;
    case GuiMessage::checkAndRefresh: handler.checkConfigurationAndRefresh(); break;
    case GuiMessage::removeRow:
      // Id 0 means the row is not a file's, and the address then tells which transfer it belongs
      // to.
      if (object.fileId() != 0) {
        handler.removeFileRows(object.fileId());
      } else {
        handler.removeTransferRows(as<const CSocketSendData>(address));
      }
      break;
    case GuiMessage::showList: handler.rebuildMonitorView(); break;
    case GuiMessage::stopFinished: handler.schedulerEnded(); break;
    case GuiMessage::startAlert: handler.startAlertAnimation(as<const FlowNode>(address)); break;
    case GuiMessage::stopAlert: handler.stopAlertAnimation(as<const FlowNode>(address)); break;
    case GuiMessage::clearActionError: handler.clearActionError(as<const FlowNode>(address)); break;
    case GuiMessage::redrawDiagram: handler.refreshFlowView(); break;
    case GuiMessage::redrawFolder: handler.redrawNode(as<FlowNode>(address)); break;
    case GuiMessage::saveSettings: handler.saveSettingsUnderLock(); break;
    case GuiMessage::freeTransferWorkers: handler.freeTransferWorkers(); break;
    case GuiMessage::destroyWindow: handler.destroyWindow(as<QWidget>(address)); break;
    // The one case with a result of its own; the others end at the return 0 below.
    case GuiMessage::screenshot: return handler.captureClientArea(as<QImage>(address));
    case GuiMessage::makeTopmost: handler.makeTopmost(); break;
    case GuiMessage::firstRunImport: handler.firstRunImport(); break;
    case GuiMessage::firstRunMoreImports: handler.firstRunMoreImports(); break;
    case GuiMessage::rebuildFlowsMenu: handler.rebuildFlowsMenu(); break;
    case GuiMessage::activateZipFile: handler.activateZipFile(object.fileId()); break;
    case GuiMessage::loadFinished: handler.loadFinished(); break;
    case GuiMessage::firstRunDialog: handler.showFirstRunDialog(); break;
  }
  return 0;
}

void dispatchGuiRecord(GuiMessageHandler& handler, int code, std::unique_ptr<logEntryType> record) {
  if (!record || code > platform::lastGuiCode) return;
  // The record is destroyed when this function returns, so a handler must not keep a reference
  // into it.
  const logEntryType& r = *record;
  switch (static_cast<GuiRecord>(code)) {
    case GuiRecord::statusText: handler.setStatusText(r.text); break;
    case GuiRecord::actionError:
      // The data is the file's id.
      handler.showActionError(as<const FlowNode>(r.object), r.value, FileId(r.data), r.text);
      break;
    case GuiRecord::nodeCaption: handler.setNodeCaption(as<const FlowNode>(r.object), r.text); break;
    case GuiRecord::animateIcon: handler.startBusyAnimation(as<FlowNode>(r.object), r.value); break;
    case GuiRecord::createPopupStatic: handler.createPopupStatic(as<QWidget>(r.object), r.value, static_cast<int>(r.data)); break;
  }
}

}  // namespace gui
