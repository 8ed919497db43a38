#include "platform/GuiChannel.h"

#include <mutex>
#include <utility>

namespace platform {
namespace {

// Guards the pointer only; calls go through a shared copy, outside the lock.
std::mutex channelMutex;
std::shared_ptr<GuiChannel> currentChannel = std::make_shared<HeadlessGuiChannel>();

}  // namespace

GuiChannelRef guiChannel() {
  std::lock_guard lock(channelMutex);
  return GuiChannelRef(currentChannel);
}

std::shared_ptr<GuiChannel> setGuiChannel(std::shared_ptr<GuiChannel> channel) {
  std::shared_ptr<GuiChannel> previous;
  {
    std::lock_guard lock(channelMutex);
    previous = std::exchange(currentChannel, channel ? std::move(channel) : std::make_shared<HeadlessGuiChannel>());
  }
  return previous;
}

}  // namespace platform
