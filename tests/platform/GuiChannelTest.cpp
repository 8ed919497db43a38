#include "platform/GuiChannel.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

// A worker still calling through the channel it was handed keeps it alive
// while the channel of the process is replaced under it.
TEST(GuiChannel, AReplacedChannelLivesUntilItsLastHolderIsDone) {
  auto recorder = std::make_shared<testsupport::RecordingGuiChannel>();
  const std::weak_ptr<testsupport::RecordingGuiChannel> watch = recorder;
  const auto previous = platform::setGuiChannel(recorder);
  recorder.reset();
  {
    const platform::GuiChannelRef held = platform::guiChannel();
    platform::setGuiChannel(nullptr);  // back to headless, as a closing window does
    ASSERT_FALSE(watch.expired());
    held.post(platform::GuiMessage::showSocketRow, nullptr);
    EXPECT_EQ(watch.lock()->messages().size(), 1u);
    EXPECT_FALSE(platform::guiChannel().hasWindow()) << "new callers get the headless channel";
  }
  EXPECT_TRUE(watch.expired());
  platform::setGuiChannel(previous);
}
