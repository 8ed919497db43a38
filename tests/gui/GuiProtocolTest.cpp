// Every code of the GUI message protocol reaches its operation through the
// one dispatch function; codes without an entry and codes above the last are
// ignored.
#include "gui/GuiProtocol.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Records each operation as "name" (with its object's address when it has one).
class RecordingHandler : public gui::GuiMessageHandler {
 public:
  std::vector<std::string> calls;

  void repaintState() override { calls.push_back("repaintState"); }
  void enableLogTimer(bool on) override { calls.push_back(on ? "enableLogTimer on" : "enableLogTimer off"); }
  void addFileRow(void*) override { calls.push_back("addFileRow"); }
  void addSocketRow(void*) override { calls.push_back("addSocketRow"); }
  void checkConfigurationAndRefresh() override { calls.push_back("checkConfigurationAndRefresh"); }
  void removeRows(void*) override { calls.push_back("removeRows"); }
  void rebuildMonitorView() override { calls.push_back("rebuildMonitorView"); }
  void schedulerEnded() override { calls.push_back("schedulerEnded"); }
  void startAlertAnimation(void*) override { calls.push_back("startAlertAnimation"); }
  void stopAlertAnimation(void*) override { calls.push_back("stopAlertAnimation"); }
  void clearActionError(void*) override { calls.push_back("clearActionError"); }
  void refreshFlowView() override { calls.push_back("refreshFlowView"); }
  void redrawNode(void*) override { calls.push_back("redrawNode"); }
  void saveSettingsUnderLock() override { calls.push_back("saveSettingsUnderLock"); }
  void freeTransferWorkers() override { calls.push_back("freeTransferWorkers"); }
  void destroyWindow(void*) override { calls.push_back("destroyWindow"); }
  std::intptr_t captureClientArea(void*) override {
    calls.push_back("captureClientArea");
    return 1;
  }
  void makeTopmost() override { calls.push_back("makeTopmost"); }
  void firstRunImport() override { calls.push_back("firstRunImport"); }
  void firstRunMoreImports() override { calls.push_back("firstRunMoreImports"); }
  void rebuildFlowsMenu() override { calls.push_back("rebuildFlowsMenu"); }
  void activateZipFile(void*) override { calls.push_back("activateZipFile"); }
  void loadFinished() override { calls.push_back("loadFinished"); }
  void showFirstRunDialog() override { calls.push_back("showFirstRunDialog"); }
  void setStatusText(const QString& text) override { calls.push_back("setStatusText " + text.toStdString()); }
  void showActionError(void*, int value, void*, const QString&) override {
    calls.push_back("showActionError " + std::to_string(value));
  }
  void setNodeCaption(void*, const QString& text) override { calls.push_back("setNodeCaption " + text.toStdString()); }
  void startBusyAnimation(void*, int value) override { calls.push_back("startBusyAnimation " + std::to_string(value)); }
  void createPopupStatic(void*, int width, int height) override {
    calls.push_back("createPopupStatic " + std::to_string(width) + "x" + std::to_string(height));
  }
};

struct MessageCase {
  int code;
  const char* call;  // empty: ignored
};

const MessageCase messageCases[] = {
    {0, ""},  {1, ""}, {2, "repaintState"}, {3, "enableLogTimer on"}, {4, "addFileRow"}, {5, "addSocketRow"},
    {6, "checkConfigurationAndRefresh"}, {7, "removeRows"}, {8, "rebuildMonitorView"}, {9, "schedulerEnded"},
    {10, "startAlertAnimation"}, {11, ""}, {12, "stopAlertAnimation"}, {13, "clearActionError"}, {14, ""},
    {15, ""}, {16, "refreshFlowView"}, {17, "redrawNode"}, {18, ""}, {19, "saveSettingsUnderLock"},
    {20, "freeTransferWorkers"}, {21, ""}, {22, "destroyWindow"}, {23, ""}, {24, "captureClientArea"},
    {25, "makeTopmost"}, {26, "firstRunImport"}, {27, "firstRunMoreImports"}, {28, ""}, {29, "rebuildFlowsMenu"},
    {30, "activateZipFile"}, {31, ""}, {32, "loadFinished"}, {33, ""}, {34, "showFirstRunDialog"}, {35, ""},
    {1025, ""}, {-1, ""}};

TEST(GuiProtocol, EveryMessageCodeReachesItsOperationAndOthersAreIgnored) {
  int object = 0;
  for (const MessageCase& c : messageCases) {
    RecordingHandler handler;
    const std::intptr_t result = gui::dispatchGuiMessage(handler, c.code, &object);
    const std::vector<std::string> expected =
        *c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{};
    EXPECT_EQ(handler.calls, expected) << "code " << c.code;
    EXPECT_EQ(result, c.code == 24 ? 1 : 0) << "code " << c.code;
  }
  RecordingHandler handler;
  gui::dispatchGuiMessage(handler, 3, nullptr);
  EXPECT_EQ(handler.calls, std::vector<std::string>{"enableLogTimer off"}) << "code 3 with 0 stops the timer";
}

TEST(GuiProtocol, EveryRecordCodeReachesItsOperationAndUnknownRecordsAreDropped) {
  const auto record = [](int value, std::int64_t data, const char* text) {
    auto entry = std::make_unique<logEntryType>();
    entry->value = value;
    entry->data = data;
    entry->text = QString::fromLatin1(text);
    return entry;
  };
  const std::pair<int, const char*> cases[] = {{1, "setStatusText Ready"},       {11, "showActionError 4"},
                                               {14, "setNodeCaption Ready"},     {18, "startBusyAnimation 4"},
                                               {21, "createPopupStatic 4x30"},   {2, ""},
                                               {7, ""},                          {35, ""}};
  for (const auto& [code, call] : cases) {
    RecordingHandler handler;
    gui::dispatchGuiRecord(handler, code, record(4, 30, "Ready"));
    const std::vector<std::string> expected = *call ? std::vector<std::string>{call} : std::vector<std::string>{};
    EXPECT_EQ(handler.calls, expected) << "code " << code;
  }
}

}  // namespace
