// A folder error marks its flow and tells the window: the begin and every
// repetition ask for the box's alert, the end stops it and recomputes the
// flow's alert flag; a folder that shows another's errors clears them too.
#include "model/SampleFlow.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using platform::GuiMessage;

struct WindowRecorder {
  WindowRecorder() : previous(platform::setGuiChannel(channel)) {}
  ~WindowRecorder() { platform::setGuiChannel(previous); }
  std::vector<GuiMessage> codesFor(const FlowNode* node) const {
    std::vector<GuiMessage> codes;
    for (const auto& message : channel->messages()) {
      if (message.object.node() == node) codes.push_back(message.code);
    }
    return codes;
  }
  std::shared_ptr<testsupport::RecordingGuiChannel> channel = std::make_shared<testsupport::RecordingGuiChannel>();
  std::shared_ptr<platform::GuiChannel> previous;
};

TEST(FolderError, MarksTheFlowAndAsksTheWindowForTheAlert) {
  SampleFlow s;
  FlowGroup& prepress = s.flow(QStringLiteral("Prepress"));
  FlowGroup& other = s.flow(QStringLiteral("Other"));
  FolderNode& in = s.folder(QStringLiteral("/hot/in/"));
  FolderNode& out = s.folder(QStringLiteral("/hot/out/"));
  addFlowNode(prepress, in);
  addFlowNode(other, out);
  WindowRecorder window;

  in.setFolderError(QStringLiteral("Could not access folder"), 1);
  const std::uint64_t firstTick = in.errorStartTick;
  in.setFolderError(QStringLiteral("Still not there"), 3);
  EXPECT_EQ(in.errorStartTick, firstTick) << "a second error keeps the first tick";
  EXPECT_EQ(in.errorType, 3);
  EXPECT_EQ(in.errorText(), QStringLiteral("Still not there"));
  EXPECT_TRUE(prepress.alert);
  EXPECT_TRUE(prepress.hasAlert());
  EXPECT_FALSE(other.hasAlert());
  EXPECT_EQ(window.codesFor(&in), (std::vector<GuiMessage>{GuiMessage::startAlert, GuiMessage::startAlert}));

  // Only what is in error clears: nothing is posted for a folder without one.
  out.clearFolderError();
  EXPECT_TRUE(window.codesFor(&out).empty());
  in.clearFolderError();
  EXPECT_EQ(in.errorType, 0);
  EXPECT_EQ(in.errorStartTick, 0u);
  EXPECT_FALSE(prepress.alert);
  EXPECT_FALSE(prepress.hasAlert());
  EXPECT_EQ(window.codesFor(&in).back(), GuiMessage::stopAlert);
  in.clearFolderError();
  EXPECT_EQ(window.codesFor(&in).size(), 3u) << "a second clear posts nothing";

  // A node of the flow marked by the configuration check shows as an alert too.
  in.errorMark = true;
  EXPECT_TRUE(prepress.hasAlert());
  EXPECT_FALSE(prepress.updateAlertFlag());
}

TEST(FolderError, AFolderThatShowsAnothersErrorsIsClearedThroughIt) {
  SampleFlow s;
  FlowGroup& prepress = s.flow(QStringLiteral("Prepress"));
  FolderNode& in = s.folder(QStringLiteral("/hot/in/"));
  FolderNode& part = s.folder(QStringLiteral("/hot/in/part/"));
  addFlowNode(prepress, in);
  part.errorReceiver = &in;
  part.setFolderError(QStringLiteral("Could not access folder"), 1);
  EXPECT_EQ(in.errorType, 1);
  EXPECT_EQ(part.errorType, 0);
  EXPECT_TRUE(prepress.alert);
  part.clearFolderError();
  EXPECT_EQ(in.errorType, 0) << "the clear goes where the error went";
  EXPECT_FALSE(prepress.alert);
}

}  // namespace
