// Every code of the GUI message protocol reaches its operation through the
// one dispatch function; codes without an entry and codes above the last are
// ignored.
#include "gui/presenters/GuiProtocol.h"

#include "model/flow/FolderNode.h"
#include "support/TestSupport.h"

#include <QImage>

#include <type_traits>

#include <gtest/gtest.h>

namespace {

// Records each operation as "name" (with its values), and the image and
// node it was handed.
class RecordingHandler : public gui::GuiMessageHandler {
 public:
  // In call order. The tests compare the whole list, so a second, unexpected operation fails a
  // case just as a missing one does.
  std::vector<std::string> calls;
  // Set by captureClientArea alone, as node is by startAlertAnimation; each keeps the pointer of
  // the latest such call, which may be null.
  QImage* image = nullptr;
  const FlowNode* node = nullptr;

  void repaintState() override { calls.push_back("repaintState"); }
  // Reads the file without a null check, so the dispatcher must drop a row that has no published
  // side before it gets here.
  void addFileRow(std::shared_ptr<const PublishedFile> file) override {
    calls.push_back("addFileRow " + std::to_string(file->id()));
  }
  void addSocketRow(const CSocketSendData*) override { calls.push_back("addSocketRow"); }
  void checkConfigurationAndRefresh() override { calls.push_back("checkConfigurationAndRefresh"); }
  // Shares code 7 with removeTransferRows: an object that carries a file id ends here, an empty
  // one there.
  void removeFileRows(FileId file) override { calls.push_back("removeFileRows " + std::to_string(file)); }
  void removeTransferRows(const CSocketSendData*) override { calls.push_back("removeTransferRows"); }
  void rebuildMonitorView() override { calls.push_back("rebuildMonitorView"); }
  void schedulerEnded() override { calls.push_back("schedulerEnded"); }
  void startAlertAnimation(const FlowNode* folder) override {
    calls.push_back("startAlertAnimation");
    node = folder;
  }
  void stopAlertAnimation(const FlowNode*) override { calls.push_back("stopAlertAnimation"); }
  void clearActionError(const FlowNode*) override { calls.push_back("clearActionError"); }
  void refreshFlowView() override { calls.push_back("refreshFlowView"); }
  void redrawNode(FlowNode*) override { calls.push_back("redrawNode"); }
  void saveSettingsUnderLock() override { calls.push_back("saveSettingsUnderLock"); }
  void freeTransferWorkers() override { calls.push_back("freeTransferWorkers"); }
  void destroyWindow(QWidget*) override { calls.push_back("destroyWindow"); }
  // The 1 is what dispatchGuiMessage must hand back for code 24; with 0 the result could not be
  // told from that of an ignored code.
  std::intptr_t captureClientArea(QImage* picture) override {
    calls.push_back("captureClientArea");
    image = picture;
    return 1;
  }
  void makeTopmost() override { calls.push_back("makeTopmost"); }
  void firstRunImport() override { calls.push_back("firstRunImport"); }
  void firstRunMoreImports() override { calls.push_back("firstRunMoreImports"); }
  void rebuildFlowsMenu() override { calls.push_back("rebuildFlowsMenu"); }
  void loadFinished() override { calls.push_back("loadFinished"); }
  void showFirstRunDialog() override { calls.push_back("showFirstRunDialog"); }
  void setStatusText(const QString& text) override { calls.push_back("setStatusText " + text.toStdString()); }
  void showActionError(const FlowNode*, int value, FileId file, const QString&) override {
    calls.push_back("showActionError " + std::to_string(value) + " file " + std::to_string(file));
  }
  void setNodeCaption(const FlowNode*, const QString& text) override { calls.push_back("setNodeCaption " + text.toStdString()); }
  void startBusyAnimation(FlowNode*, int value) override { calls.push_back("startBusyAnimation " + std::to_string(value)); }
  // Records both numbers, since they come from different fields of the record: value 4 and data 30
  // give "4x30".
  void createPopupStatic(QWidget*, int width, int height) override {
    calls.push_back("createPopupStatic " + std::to_string(width) + "x" + std::to_string(height));
  }
};

struct MessageCase {
  int code;
  // Must not be null, as the test reads the first character to tell an ignored code from a handled
  // one.
  const char* call;  // empty: ignored
};

// Codes 11, 14, 18 and 21 are ignored here because their operations are reached through
// dispatchGuiRecord, tested at the end. 1025 and -1 lie outside the table's run of 0 to 35.
const MessageCase messageCases[] = {
    {0, ""},  {1, ""}, {2, "repaintState"}, {3, ""}, {4, "addFileRow 9"}, {5, "addSocketRow"},
    {6, "checkConfigurationAndRefresh"}, {7, "removeTransferRows"}, {8, "rebuildMonitorView"}, {9, "schedulerEnded"},
    {10, "startAlertAnimation"}, {11, ""}, {12, "stopAlertAnimation"}, {13, "clearActionError"}, {14, ""},
    {15, ""}, {16, "refreshFlowView"}, {17, "redrawNode"}, {18, ""}, {19, "saveSettingsUnderLock"},
    {20, "freeTransferWorkers"}, {21, ""}, {22, "destroyWindow"}, {23, ""}, {24, "captureClientArea"},
    {25, "makeTopmost"}, {26, "firstRunImport"}, {27, "firstRunMoreImports"}, {28, ""}, {29, "rebuildFlowsMenu"},
    {30, ""}, {31, ""}, {32, "loadFinished"}, {33, ""}, {34, "showFirstRunDialog"}, {35, ""},
    {1025, ""}, {-1, ""}};

TEST(GuiProtocol, EveryMessageCodeReachesItsOperationAndOthersAreIgnored) {
  // The id 9 comes back in the expected "addFileRow 9".
  const auto file = std::make_shared<const PublishedFile>(9);
  for (const MessageCase& c : messageCases) {
    // A new handler for each code, so that no call is carried over into the next comparison.
    RecordingHandler handler;
    // Files travel by id (and, for a new row, with their published side).
    // Codes 3 and 30 come with what the Part sent, and are ignored.
    const platform::GuiObject sent = c.code == 4 || c.code == 30 ? platform::GuiObject::file(9, file) : platform::GuiObject();
    const std::intptr_t result = gui::dispatchGuiMessage(handler, c.code, sent);
    // An ignored code expects an empty list, not a list holding one empty name.
    const std::vector<std::string> expected =
        *c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{};
    EXPECT_EQ(handler.calls, expected) << "code " << c.code;
    // Ignored codes and the other operations all give 0.
    EXPECT_EQ(result, c.code == 24 ? 1 : 0) << "code " << c.code;
  }
}

// Nothing travels as an untyped address: each code hands on the object of
// its own kind, and an object of another kind arrives as none.
TEST(GuiProtocol, EachObjectTravelsAsItsOwnKind) {
  // Checked while compiling: is_constructible also rules out explicit construction from a raw
  // address, while is_convertible rules out only the silent conversion from bool.
  static_assert(!std::is_constructible_v<platform::GuiObject, void*>);
  static_assert(!std::is_constructible_v<platform::GuiObject, int*>);
  static_assert(!std::is_convertible_v<bool, platform::GuiObject>);
  QImage image;
  const platform::GuiObject picture(&image);
  EXPECT_EQ(picture.image(), &image);
  EXPECT_EQ(picture.node(), nullptr);
  EXPECT_EQ(picture.window(), nullptr);
  EXPECT_EQ(picture.socketRequest(), nullptr);
  RecordingHandler handler;
  EXPECT_EQ(gui::dispatchGuiMessage(handler, 24, picture), 1);
  EXPECT_EQ(handler.image, &image);
  FolderNode folder;
  gui::dispatchGuiMessage(handler, 10, &folder);
  EXPECT_EQ(handler.node, &folder);
  // The same handler is used again on purpose: node still holds the folder from the call before,
  // so a null afterwards shows that the operation ran and was handed no node.
  gui::dispatchGuiMessage(handler, 10, picture);
  EXPECT_EQ(handler.node, nullptr) << "an image is no folder";
}

// Both messages carry the bare id 12. Code 7 needs no more than that, while code 4 needs the
// published file too, so the one expected entry checks the removal and the dropped row together.
TEST(GuiProtocol, AFileTravelsByItsIdAndAFileRowWithoutItsPublishedSideIsDropped) {
  RecordingHandler handler;
  gui::dispatchGuiMessage(handler, 7, platform::GuiObject::file(12));
  gui::dispatchGuiMessage(handler, 4, platform::GuiObject::file(12));
  EXPECT_EQ(handler.calls, std::vector<std::string>{"removeFileRows 12"});
}

TEST(GuiProtocol, EveryRecordCodeReachesItsOperationAndUnknownRecordsAreDropped) {
  // Makes a new entry for each call, because the dispatcher takes it over as a unique_ptr.
  const auto record = [](int value, std::int64_t data, const char* text) {
    auto entry = std::make_unique<logEntryType>();
    entry->value = value;
    entry->data = data;
    entry->text = QString::fromLatin1(text);
    return entry;
  };
  // Every case sends value 4, data 30 and text "Ready", and the expected call shows which fields
  // the operation takes: code 11 reads value and data (as the file id), code 14 only the text.
  // Codes 2 and 7 do have operations, but as messages, so as records they do nothing.
  const std::pair<int, const char*> cases[] = {{1, "setStatusText Ready"},       {11, "showActionError 4 file 30"},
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
