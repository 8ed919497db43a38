// The window side of the GUI message protocol: one plain function routes
// every code of WM_USER+1 and WM_USER+2 to the handler's operation, so the
// routing is tested without a window. Runs on the GUI thread only.
//
// Codes above the protocol's last and codes without an entry are ignored;
// a record is freed after every code, an unknown one too. Files in work
// travel by id and published side (model/files/FileStatus.h), never by address.
#pragma once

#include "model/files/FileStatus.h"
#include "platform/GuiChannel.h"

#include <cstdint>
#include <memory>

class CSocketSendData;
class FlowNode;
class QImage;
class QWidget;

namespace gui {

class GuiMessageHandler {
 public:
  virtual ~GuiMessageHandler() = default;

  // WM_USER+1
  virtual void repaintState() = 0;                                // 2
  virtual void addFileRow(std::shared_ptr<const PublishedFile> file) = 0;  // 4
  virtual void addSocketRow(const CSocketSendData* transfer) = 0;          // 5
  virtual void checkConfigurationAndRefresh() = 0;                         // 6
  virtual void removeFileRows(FileId file) = 0;                            // 7, a file
  virtual void removeTransferRows(const CSocketSendData* transfer) = 0;    // 7, a socket request
  virtual void rebuildMonitorView() = 0;                          // 8
  virtual void schedulerEnded() = 0;                              // 9
  virtual void startAlertAnimation(const FlowNode* folder) = 0;   // 10
  virtual void stopAlertAnimation(const FlowNode* folder) = 0;    // 12
  virtual void clearActionError(const FlowNode* action) = 0;      // 13
  virtual void refreshFlowView() = 0;                             // 16
  virtual void redrawNode(FlowNode* folder) = 0;                  // 17
  virtual void saveSettingsUnderLock() = 0;                       // 19
  virtual void freeTransferWorkers() = 0;                         // 20
  virtual void destroyWindow(QWidget* window) = 0;                // 22
  virtual std::intptr_t captureClientArea(QImage* image) = 0;     // 24
  virtual void makeTopmost() = 0;                                 // 25
  virtual void firstRunImport() = 0;                              // 26
  virtual void firstRunMoreImports() = 0;                         // 27
  virtual void rebuildFlowsMenu() = 0;                            // 29
  virtual void loadFinished() = 0;                                // 32
  virtual void showFirstRunDialog() = 0;                          // 34

  // WM_USER+2; the record is the dispatcher's and freed after the call.
  virtual void setStatusText(const QString& text) = 0;                                 // 1
  virtual void showActionError(const FlowNode* action, int errorType, FileId file, const QString& format) = 0;  // 11
  virtual void setNodeCaption(const FlowNode* node, const QString& text) = 0;          // 14
  virtual void startBusyAnimation(FlowNode* node, int imageIndex) = 0;                 // 18
  virtual void createPopupStatic(QWidget* window, int width, int height) = 0;          // 21
};

// WM_USER+1: the handler's answer for sent codes (0 for all but 24). Each
// code hands on the object of the kind it names (null when the message
// carries another); a file comes by its id.
std::intptr_t dispatchGuiMessage(GuiMessageHandler& handler, int code, const platform::GuiObject& object);
// WM_USER+2: the record is freed when this returns, whatever the code.
void dispatchGuiRecord(GuiMessageHandler& handler, int code, std::unique_ptr<logEntryType> record);

}  // namespace gui
