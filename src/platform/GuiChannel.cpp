#include "platform/GuiChannel.h"

#include <mutex>

namespace platform {
namespace {

// Replaced only at start-up (the main window) and in tests, before workers run.
std::mutex channelMutex;
std::unique_ptr<GuiChannel> currentChannel = std::make_unique<HeadlessGuiChannel>();

}  // namespace

GuiChannel& guiChannel() {
  std::lock_guard lock(channelMutex);
  return *currentChannel;
}

std::unique_ptr<GuiChannel> setGuiChannel(std::unique_ptr<GuiChannel> channel) {
  std::lock_guard lock(channelMutex);
  std::unique_ptr<GuiChannel> previous = std::move(currentChannel);
  currentChannel = channel ? std::move(channel) : std::make_unique<HeadlessGuiChannel>();
  return previous;
}

}  // namespace platform
